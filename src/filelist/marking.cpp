// Marking many entries at once, pruning the displayed list, and the "Goto File:" search.
#include "filelist/marking.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/program.h"
#include "base/redraw.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/viewer.h"

namespace filelist {

namespace {

// Hidden, system, volume label and directory entries are left out of every bulk mark.
constexpr uint8_t kUnmarkableAttributes =
    sys::attr::kHidden | sys::attr::kSystem | sys::attr::kVolume | sys::attr::kDirectory;

// The blanks after the prompt leave room for the cursor, which OtherSelectOptions moves back to
// column 10 once the whole line is written.
constexpr std::string_view kSelectPrompt = "| Select>                   F1|Help";

// Twelve characters hold an 8.3 name such as "COMMANDS.TXT": eight, the dot and three.
constexpr std::size_t kGotoTextMax = 12;

// The pointer as an index the range commands can use on a list of any size.
int PointerIn(const Program& p) {
  const auto& l = p.state.list;
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs its low bound not to
  // exceed its high one. An empty list therefore gives 1 although no entry stands there, so
  // callers must still test against the count.
  return std::clamp<int>(l.pointer, 1, std::max<int>(l.count, 1));
}

// Both ends are inclusive and 1-based. The count test in the loop makes the range 1 to 1 harmless
// on an empty list.
void MarkRange(Program& p, int from, int to) {
  for (int i = from; i <= to && i <= p.state.list.count; ++i) {
    if (IsMarkable(p, i)) MarkEntry(p, i);
  }
  core::RequestRedraw(p, core::kRedrawList);
}

// Unlike MarkRange this has no IsMarkable test, so a mark on a hidden or directory entry is
// cleared too.
void UnmarkRange(Program& p, int from, int to) {
  for (int i = from; i <= to && i <= p.state.list.count; ++i) UnmarkEntry(p, i);
  core::RequestRedraw(p, core::kRedrawList);
}

void ReverseMarks(Program& p) {
  for (int i = 1; i <= p.state.list.count; ++i) {
    // The mark is tested before markability: an unmarkable entry that carries a mark loses it, but
    // one without a mark never gains one here.
    if (IsMarked(p, i)) {
      UnmarkEntry(p, i);
    } else if (IsMarkable(p, i)) {
      MarkEntry(p, i);
    }
  }
  core::RequestRedraw(p, core::kRedrawList);
}

// Looks at the same index again after a removal: the next entry has moved into it.
void RemoveWhere(Program& p, bool marked) {
  int i = 1;
  // Each pass either shortens the list or advances i, so the count must be read afresh each time.
  while (i <= p.state.list.count) {
    if (IsMarked(p, i) == marked) {
      RemoveEntry(p, i);
    } else {
      ++i;
    }
  }
}

void RemoveAbovePointer(Program& p) {
  // The number of removals is fixed before the list starts to shrink. With the pointer at 4, entry
  // 1 is removed three times and the old entry 4 ends up first, where the pointer is then set.
  const int above = PointerIn(p) - 1;
  for (int k = 0; k < above; ++k) RemoveEntry(p, 1);
  p.state.list.pointer = 1;
}

void RemoveBelowPointer(Program& p) {
  const int pointer = PointerIn(p);
  // Working from the end means no removal shifts an entry still to be removed: with 10 entries and
  // the pointer at 7, the order is 10, 9, 8.
  for (int k = p.state.list.count; k > pointer; --k) RemoveEntry(p, k);
}

// The menu as shown, and what each of its keys does.
struct SelectOption {
  char key;
  std::string_view text;
  void (*run)(Program& p);
};

// One table supplies both the menu text and the dispatch, so a new option needs a row here and a
// popup tall enough for it. Keys must be upper case, because typed letters are folded before the
// lookup.
constexpr SelectOption kSelectOptions[] = {
    {'A', "Reverse Marks", ReverseMarks},
    {'B', "Mark Files from Pointer Up", [](Program& p) { MarkRange(p, 1, PointerIn(p)); }},
    {'C', "Mark Files from Pointer Down",
     [](Program& p) { MarkRange(p, PointerIn(p), p.state.list.count); }},
    {'D', "UnMark Files from Pointer Up", [](Program& p) { UnmarkRange(p, 1, PointerIn(p)); }},
    {'E', "UnMark Files from Pointer Down",
     [](Program& p) { UnmarkRange(p, PointerIn(p), p.state.list.count); }},
    {'F', "Remove Files Above Pointer", RemoveAbovePointer},
    {'G', "Remove Files Below Pointer", RemoveBelowPointer},
    {'H', "Remove Marked Files from List", [](Program& p) { RemoveWhere(p, true); }},
    {'I', "Remove UnMarked Files from List", [](Program& p) { RemoveWhere(p, false); }},
};

void RunSelectOption(Program& p, core::KeyCode key) {
  if (key == core::key::kF1) {
    ui::ShowHelpTopic(p, ui::HelpTopic::kOther);
    // The menu stays open after the help.
    p.state.keys.LastKey = core::key::kSpace;
    return;
  }
  for (const SelectOption& option : kSelectOptions) {
    if (key == static_cast<uint8_t>(option.key)) {
      option.run(p);
      return;
    }
  }
}

// Space (32) lies outside the range, so in GotoFile it ends the search like any other key that
// does not edit the text.
bool IsGotoCharacter(core::KeyCode key) { return key >= 33 && key <= 126; }

}  // namespace

// The index is not checked here; callers pass 1 to count. Read-only and archive bits do not
// prevent marking.
bool IsMarkable(const Program& p, int index) {
  return (p.state.list.entries[index].attr & kUnmarkableAttributes) == 0;
}

void MarkAll(Program& p) { MarkRange(p, 1, p.state.list.count); }

void OtherSelectOptions(Program& p) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge - 13, 5, 37, 13, "Other Select Options");
  ui::HiWriteLn(p, "");
  for (const SelectOption& option : kSelectOptions) {
    ui::HiWriteLn(p, "| " + std::string(1, option.key) + "|" + std::string(option.text));
  }
  ui::HiWriteLn(p, "");
  ui::HiWrite(p, kSelectPrompt);
  p.toolkit.GotoXY(10, 12);
  // The menu comes round again only while LastKey is a space, which is also what RunSelectOption
  // stores after showing help. Any other key closes it, whether or not it matched an option.
  do {
    core::KeyCode key = core::ReadPromptKey(p);
    if (key >= 'a' && key <= 'z') key = static_cast<core::KeyCode>(key - 32);
    RunSelectOption(p, key);
  } while (p.state.keys.LastKey == core::key::kSpace);
  ui::ClosePopup(p);
}

void GotoFile(Program& p) {
  auto& list = p.state.list;
  auto& keys = p.state.keys;
  const int16_t remembered = list.pointer;
  // The name is copied because the search may reorder the list, after which the remembered index
  // can point at another file.
  const std::string rememberedName =
      list.count > 0 ? list.entries[PointerIn(p)].name.str() : std::string();
  const char orderBefore = p.settings.Order;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + 4, 8, 25, 2, "");
  const uint8_t popupHi = p.state.ui.popupQuad[1];
  p.toolkit.TextAttr = popupHi;
  p.toolkit.Write(" Goto File: ");
  std::string text;
  ui::SetCursorVisible(p, 1);
  keys.lineInput = true;

  core::KeyCode key;
  do {
    DrawPointerMarker(p);
    key = core::ReadCommandKey(p);
    ErasePointerMarker(p);
    if (IsGotoCharacter(key)) {
      if (text.size() < kGotoTextMax) {
        p.toolkit.TextAttr = popupHi;
        p.toolkit.Write(std::string(1, static_cast<char>(key)));
        text += static_cast<char>(key);
      }
    } else if (key == core::key::kBackspace || key == core::key::kLeft) {
      if (!text.empty()) {
        text.pop_back();
        p.toolkit.TextAttr = popupHi;
        p.toolkit.Write("\b \b");
      }
    }
    // The search runs again after every key that did not abort, including a backspace or the key
    // that ends the input, so the pointer follows the text as it shrinks as well as grows.
    if (keys.NotAborted) {
      const char orderShown = p.settings.Order;
      const int found = FindByName(p, text);
      // The result is forced into 1 to count, or to 1 on an empty list, before anything draws with
      // it.
      list.pointer = static_cast<int16_t>(std::clamp<int>(found, 1, std::max<int>(list.count, 1)));
      if (p.settings.Order != orderShown) WriteSortOrder(p);
    }
    p.toolkit.TextAttr = p.state.ui.live.mainHi;
    DrawList(p);
  } while (IsGotoCharacter(key) || key == core::key::kBackspace || key == core::key::kLeft);

  keys.lineInput = false;
  ui::SetCursorVisible(p, 0);
  if (keys.LastKey == core::key::kEsc) {
    // Esc undoes the pointer movement but leaves the sort order as the search set it. The old
    // index is enough unless that order changed.
    list.pointer = remembered;
    // The search sorted the list by name: back to the same file, wherever it now stands.
    if (p.settings.Order != orderBefore) {
      for (int i = 1; i <= list.count; ++i) {
        if (list.entries[i].name.str() == rememberedName) list.pointer = static_cast<int16_t>(i);
      }
    }
  }
  ui::ClosePopup(p);
  core::RequestRedraw(p, core::kRedrawList);
  DrawList(p);
  // Drawing the list settles the redraw level; the status panel must still show the name order
  // the search may have switched to.
  core::RequestRedraw(p, core::kRedrawStatus);
}

}  // namespace filelist
