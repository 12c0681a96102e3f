/*
 * Shows a fixed table of keys in a popup and waits for one key. F1 opens the main help topic and
 * returns to the wait; another key closes the popup and, unless it is Esc or kNone, stays behind
 * in PendingKey to run as a command.
 */
#include <iterator>

#include "base/program.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/help_topics.h"
#include "view/viewer.h"

namespace view {

namespace {

// Display text only: the key loop never looks a key up here, so changing a row changes no command.
// The 21 entries follow one blank line and so take 22 rows.
constexpr std::string_view kCommandScreenLines[] = {
    "|    ^Z|Mark File         |CTRL^Z|Mark All Files        |Tab|FKey Help",
    "|    ^[|Clear File        |CTRL^[|Clear All Files        |F1 More Help",
    "                                                      |F2|AutoRun",
    "|    C|Copy File             |D|Delete File            |F3|AutoRun + Text",
    "|    M|Move File             |A|Change Attribute       |F4|Dos Command",
    "|    R|Rename File           |T|Change Date & Time     |F5|Change Disk",
    "|    L|Re-Read Directory     |W|Wildcard Mark          |F6|Change Path",
    "|    S|Sort Order            |G|Goto FileName          |F7|Tree Mode",
    "|    F|FreeSpace             |O|Other Select Options   |F8|Directory Stack",
    "|    V|View File             |E|Edit File              |F9|Fernwalk",
    "|    P|Patch File            |\\|Jump to Root Dir      |F10|PullDown Menu",
    "|    Y|Compare Directories   |-|Jump to Prev Dir",
    "|    Z|Show Time             |Q|Quit BV9            |Alt-S|Setup BV9",
    "",
    "|    For All Marked Files          Press TAB key for FKey Definitions",
    "",
    "|    Alt-C|Copy Files              Programmable     Alt-F1|..|Alt-F10",
    "|    Alt-M|Move Files                Function      Ctrl-F1|..|Ctrl-F10",
    "|    Alt-D|Delete Files                Keys       Shift-F1|..|Shift-F10",
    "|    Alt-A|Change Attributes",
    "|    Alt-T|Change Time       |Alt-P|Print Manual     |Esc|Abort Command",
};

}  // namespace

void CommandScreen(Program& p) {
  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 1, 1, t.Cols() - 1, t.Rows() - 1, "");
  t.WriteLn();
  const size_t last = std::size(kCommandScreenLines) - 1;
  for (size_t i = 0; i <= last; ++i) {
    // The last row is written without a line end, which would move the cursor to a further row and
    // could scroll the top of the table away.
    if (i == last) {
      ui::HiWrite(p, kCommandScreenLines[i]);
    } else {
      ui::HiWriteLn(p, kCommandScreenLines[i]);
    }
  }
  core::KeyCode key = ui::ReadCommandKey(p);
  // ShowHelpTopic selects this window again and puts colours and cursor back, so the table is not
  // rewritten between two presses of F1.
  while (key == core::key::kF1) {
    ShowHelpTopic(p, HelpTopic::kMain);
    key = ui::ReadCommandKey(p);
  }
  // The key runs as a command once the screen is gone; Esc only closes it.
  if (key != core::key::kEsc && key != core::key::kNone) p.state.keys.PendingKey = key;
  ui::ClosePopup(p);
}

}  // namespace view
