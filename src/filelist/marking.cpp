// Marking many entries at once, pruning the displayed list, and the "Goto File:" search.
#include "filelist/marking.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/cp437.h"
#include "base/host_text.h"
#include "base/program.h"
#include "base/redraw.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "paths/paths.h"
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

constexpr std::size_t kGotoTextMax = 12;
constexpr std::size_t kGotoHostMax = 255;  // the longest host name, in bytes
constexpr int kGotoTextColumn = 13;        // after " Goto File: "
constexpr char kGotoCut = '\xAE';          // the left-pointing double angle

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
    view::ShowHelpTopic(p, view::HelpTopic::kOther);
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

// A character typed into the goto, as the alias text holds it and as the host name does: the
// printable ASCII keys, a space, and the letters beyond ASCII, for which no key code stands.
bool GotoCharacter(const Program& p, core::KeyCode key, char& alias, std::string& host) {
  if (key >= core::key::kSpace && key <= 126) {
    alias = static_cast<char>(key);
    host.assign(1, alias);
    return true;
  }
  const char32_t typed = p.state.keys.typed;
  if (key != core::key::kNone || typed < 0x80) return false;
  const int inCodePage = cp437::FromUnicode(typed);
  alias = inCodePage < 0 ? host_text::kStandIn : paths::UpcaseChar(static_cast<char>(inCodePage));
  host.clear();
  cp437::AppendUtf8(host, typed);
  return true;
}

// The text at its place in the popup; one longer than the place shows its end behind a mark.
void ShowGotoText(Program& p, const std::string& text, size_t shownBefore, uint8_t attr) {
  tk::Toolkit& t = p.toolkit;
  t.TextAttr = attr;
  if (text.size() <= kGotoTextMax && shownBefore <= kGotoTextMax) {
    if (text.size() > shownBefore) {
      t.Write(text.substr(shownBefore));
    } else {
      t.Write("\b \b");
    }
    return;
  }
  std::string shown = text;
  if (shown.size() > kGotoTextMax) {
    shown = kGotoCut + shown.substr(shown.size() - (kGotoTextMax - 2));
  }
  t.GotoXY(kGotoTextColumn, 1);
  t.Write(shown);
  if (shown.size() < kGotoTextMax) {
    t.Write(std::string(kGotoTextMax - shown.size(), ' '));
    t.GotoXY(kGotoTextColumn + static_cast<int>(shown.size()), 1);
  }
}

// What a goto has typed: as an alias would hold it (what the popup shows), and as typed, for
// the host names.
struct GotoText {
  std::string text;
  std::string hostText;
};

// One key of the goto: a character grows the text, Backspace or Left takes one back. False
// when the key ends the goto.
bool TypeGotoKey(const Program& p, core::KeyCode key, GotoText& typed) {
  std::string& text = typed.text;
  std::string& hostText = typed.hostText;
  const bool backs = key == core::key::kBackspace || key == core::key::kLeft;
  char alias = 0;
  std::string hostChar;
  if (GotoCharacter(p, key, alias, hostChar)) {
    const bool aliasTakes = key != core::key::kSpace && text.size() < kGotoTextMax;
    // Past what an alias holds (a space, a 13th character) the text grows while some host
    // name still begins with it; otherwise the keys do what they always did.
    const bool hostTakes = !aliasTakes && hostText.size() + hostChar.size() <= kGotoHostMax &&
                           FindByHostName(p, hostText + hostChar) != 0;
    if (aliasTakes || hostTakes) {
      text += alias;
      hostText += hostChar;
    }
    return key != core::key::kSpace || aliasTakes || hostTakes;
  }
  if (backs && !text.empty()) {
    text.pop_back();
    while (!hostText.empty() && (static_cast<uint8_t>(hostText.back()) & 0xC0) == 0x80) {
      hostText.pop_back();
    }
    if (!hostText.empty()) hostText.pop_back();
  }
  return backs;
}

// The pointer onto the first name, in name order, that begins with the text, or else onto the
// first host name that begins with what was typed.
void PointAtGotoText(Program& p, const GotoText& typed) {
  FileList& list = p.state.list;
  const char orderShown = p.settings.Order;
  const int found = std::clamp<int>(FindByName(p, typed.text), 1, std::max<int>(list.count, 1));
  int at = found;
  if (!list.entries[found].name.str().starts_with(typed.text)) {
    const int byHost = FindByHostName(p, typed.hostText);
    if (byHost != 0) at = byHost;
  }
  list.pointer = static_cast<int16_t>(at);
  if (p.settings.Order != orderShown) WriteSortOrder(p);
}

// Esc puts the pointer back where the goto began.
void PointBack(Program& p, int16_t remembered, const std::string& rememberedName,
               char orderBefore) {
  FileList& list = p.state.list;
  list.pointer = remembered;
  // The search sorted the list by name: back to the same file, wherever it now stands.
  if (p.settings.Order != orderBefore) {
    for (int i = 1; i <= list.count; ++i) {
      if (list.entries[i].name.str() == rememberedName) list.pointer = static_cast<int16_t>(i);
    }
  }
}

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
  do {
    core::KeyCode key = ui::ReadPromptKey(p);
    if (key >= 'a' && key <= 'z') key = static_cast<core::KeyCode>(key - 32);
    RunSelectOption(p, key);
  } while (p.state.keys.LastKey == core::key::kSpace);
  ui::ClosePopup(p);
}

void GotoFile(Program& p) {
  auto& list = p.state.list;
  auto& keys = p.state.keys;
  const int16_t remembered = list.pointer;
  const std::string rememberedName =
      list.count > 0 ? list.entries[PointerIn(p)].name.str() : std::string();
  const char orderBefore = p.settings.Order;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + 4, 8, 25, 2, "");
  const uint8_t popupHi = p.state.ui.popupQuad[1];
  p.toolkit.TextAttr = popupHi;
  p.toolkit.Write(" Goto File: ");
  GotoText typed;
  ui::SetCursorVisible(p, 1);
  keys.lineInput = true;

  bool goesOn;
  do {
    ui::DrawPointerMarker(p);
    const core::KeyCode key = ui::ReadCommandKey(p);
    ui::ErasePointerMarker(p);
    const size_t shownBefore = typed.text.size();
    goesOn = TypeGotoKey(p, key, typed);
    if (typed.text.size() != shownBefore) ShowGotoText(p, typed.text, shownBefore, popupHi);
    if (keys.NotAborted) PointAtGotoText(p, typed);
    p.toolkit.TextAttr = p.state.ui.live.mainHi;
    DrawList(p);
    WritePointedHostName(p);
  } while (goesOn);

  keys.lineInput = false;
  ui::SetCursorVisible(p, 0);
  if (keys.LastKey == core::key::kEsc) PointBack(p, remembered, rememberedName, orderBefore);
  ui::ClosePopup(p);
  core::RequestRedraw(p, core::kRedrawList);
  DrawList(p);
  // Drawing the list settles the redraw level; the status panel must still show the name order
  // the search may have switched to.
  core::RequestRedraw(p, core::kRedrawStatus);
}

}  // namespace filelist
