#include "fileops/rename_editor.h"

#include <string_view>

#include "base/program.h"
#include "base/redraw.h"
#include "base/stamp.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/movement.h"
#include "filelist/sorting.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {
namespace {

namespace key = core::key;

constexpr int kHelpColumnOffset = 2;  // right of the list window's edge
constexpr int kHelpRow = 2;
constexpr int kHelpWidth = 40;
constexpr int kHelpHeight = 10;
constexpr const char* kHelpTitle = "Rename & Change Date Help";

// The table below is indexed by kEditName, kEditDate and kEditTime, so its order must follow
// theirs. The widths hold an 8.3 name (8 + 1 + 3 = 12) and a text such as 12-31-99 (8).
struct FieldPlace {
  int column;
  uint8_t width;
};
// Where the three columns of the date/time edit view begin in the list window.
constexpr FieldPlace kFields[] = {{2, 12}, {15, 8}, {24, 8}};

// Rename takes these flags off the file before the call and puts the remembered ones back
// afterwards.
constexpr uint8_t kKeptFlags = sys::attr::kReadOnly | sys::attr::kHidden | sys::attr::kSystem;
constexpr std::size_t kMaxExtension = 3;
constexpr std::size_t kMaxName = 12;

// Adding 100 between the two remainders keeps a negative value in range: -5 gives 95, and 105
// gives "05".
std::string TwoDigits(int value) {
  value = ((value % 100) + 100) % 100;
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Without a dot, find gives npos and substr returns the whole name.
std::string BaseOf(const std::string& name) { return name.substr(0, name.find('.')); }

// Splits at the first dot, as BaseOf does, so "A.B.C" has the extension "B.C" and the two halves
// always fit together.
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The popup is left open for the whole edit; the caller owns the handle and must close it.
void OpenHelp(Program& p, ui::PopupWindow& help) {
  ui::OpenPopup(p, help, p.state.core.listRightEdge + kHelpColumnOffset, kHelpRow, kHelpWidth,
                kHelpHeight, kHelpTitle);
  p.toolkit.WriteLn();
  ui::HiWritePara(p, "| TAB|moves to next column.");
  ui::HiWriteLn(p, "|  F2|Set to today's date and time.");
  ui::HiWriteLn(p, "|  F3|Copy name part of previous file.");
  ui::HiWriteLn(p, "|  F4|Copy date and time from the");
  ui::HiWriteLn(p, "     previous file.");
  ui::HiWriteLn(p, "|  F5|Copy name, date and time from");
  ui::HiWrite(p, "     the previous file.");
  ui::UseMainQuadruple(p);
}

struct Edit {
  std::string name, date, time;
  std::string startDate, startTime;
  // The long form edits the host name in place of the name.
  std::string hostName, longName;
  bool plainShort = false;  // the host name is the alias itself
  bool longForm = false;
};

// Sets fixedField anew for each column and leaves it set, so RenameRedateEditor has to clear it
// once the loop is over.
std::string EditColumn(Program& p, int column, const std::string& text) {
  ui::UiState& ui = p.state.ui;
  const FieldPlace& place = kFields[column];
  ui.fixedField = column != kEditName;
  p.toolkit.GotoXY(place.column, p.state.list.pointerRow);
  if (column == kEditName) return ui::EditLine(p, text, place.width);
  // Dates and times are typed over, their separators kept.
  const uint8_t insert = p.settings.InsertMode;
  // InsertMode is a program setting, so it is switched off for this one edit and then put back.
  p.settings.InsertMode = 0;
  std::string result = ui::EditLine(p, text, place.width);
  p.settings.InsertMode = insert;
  return result;
}

void Rename(Program& p, filelist::FileEntry& entry, const std::string& edited) {
  const std::string oldName = entry.name.str();
  const uint8_t remembered = entry.attr;
  const uint8_t flags = remembered & kKeptFlags;
  if (flags != 0) entry.attr = calls::GetSetAttributes(p, oldName, kKeptFlags, 0);
  calls::RenameFile(p, oldName, edited);
  const bool renamed = !p.state.dos.Failed;
  if (flags != 0) {
    // The failure of the rename stays the one reported.
    calls::QuietSection quiet(p);
    entry.attr = calls::GetSetAttributes(p, renamed ? edited : oldName, 0, remembered);
    if (!renamed) p.state.dos.Failed = true;
  }
  if (renamed) entry.name.set(edited.substr(0, kMaxName));
}

// The long form: the entry's host name edited as the user types it, over the whole row.
constexpr int kLongColumn = 2;
constexpr uint8_t kLongWidth = 31;  // up to the list window's last column but one

// The entry's host name, or "" when it has none to be had.
std::string HostNameOf(Program& p, const std::string& name) {
  std::string host;
  if (p.system.HostPathOf(name, host) != sys::dos::kOk) return {};
  return host.substr(host.rfind('/') + 1);
}

// Renames to a host name, the read-only, hidden and system bits kept as a rename keeps them.
void RenameLong(Program& p, filelist::FileEntry& entry, const std::string& hostName) {
  const std::string oldName = entry.name.str();
  const uint8_t remembered = entry.attr;
  const uint8_t flags = remembered & kKeptFlags;
  if (flags != 0) entry.attr = calls::GetSetAttributes(p, oldName, kKeptFlags, 0);
  std::string alias;
  calls::RecordCall(p, fn::kRename, p.system.RenameHostName(oldName, hostName, alias));
  const bool renamed = !p.state.dos.Failed;
  if (flags != 0) {
    calls::QuietSection quiet(p);
    entry.attr = calls::GetSetAttributes(p, renamed ? alias : oldName, 0, remembered);
    if (!renamed) p.state.dos.Failed = true;
  }
  if (renamed) entry.name.set(alias.substr(0, kMaxName));
}

// F3 in the long form: the name of the file above up to its last dot, with the edited
// name's extension (from its last dot).
std::string LongNameFromPrevious(const std::string& previous, const std::string& edited) {
  const std::size_t dot = edited.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : edited.substr(dot);
  return previous.substr(0, previous.rfind('.')) + extension;
}

void Redate(Program& p, filelist::FileEntry& entry, const Edit& edit) {
  const sys::Handle handle =
      calls::OpenFile(p, entry.name.str(), sys::open_mode::kReadWrite | sys::open_mode::kDenyAll);
  if (p.state.dos.Failed) return;
  const uint32_t packed = stamp::PackStamp(edit.date, edit.time);
  calls::RecordCall(p, fn::kFileStamp, p.system.SetFileStamp(handle, packed));
  if (!p.state.dos.Failed) entry.stamp = packed;
  const bool failed = p.state.dos.Failed;
  calls::CloseFile(p, handle);
  if (failed) p.state.dos.Failed = true;
}

}  // namespace

sys::DateTime GetSystemDateTime(Program& p) { return p.system.Now(); }

// Month, day and two-digit year: 7 March 2024 gives "03-07-24".
std::string TodayText(Program& p) {
  const sys::DateTime now = GetSystemDateTime(p);
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

std::string NowText(Program& p) {
  const sys::DateTime now = GetSystemDateTime(p);
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

namespace {

void OpenEditView(Program& p, bool treeMode, ui::PopupWindow& help) {
  auto& view = p.state.view;
  if (!treeMode) OpenHelp(p, help);
  ui::SelectWindow(p, view.listWindow);
  view.dateTimeEditView = true;
  ui::ErasePointerMarker(p);
  core::RequestRedraw(p, core::kRedrawList);
  filelist::DrawList(p);
}

void CloseEditView(Program& p, bool treeMode, ui::PopupWindow& help) {
  auto& view = p.state.view;
  if (!treeMode) ui::CloseWindow(p, help);
  ui::UseMainQuadruple(p);
  ui::SelectWindow(p, view.listWindow);
  p.state.ui.fixedField = false;
  view.dateTimeEditView = false;
  filelist::SortList(p);
  core::RequestRedraw(p, core::kRedrawList);
}

// The pointed entry's fields as a pass begins, and which form its name is edited in.
Edit StartEdit(Program& p, const filelist::FileEntry& entry, int column, bool longAsked) {
  auto& view = p.state.view;
  Edit edit;
  edit.name = entry.name.str();
  filelist::FormatStamp(p, entry.stamp);
  edit.date = edit.startDate = view.dateString;
  edit.time = edit.startTime = view.timeString;
  p.toolkit.TextAttr = p.state.ui.live.mainHi;
  // Only this pass's own calls decide whether the pointer may move on.
  p.state.dos.Failed = false;

  // An entry whose host name is not its alias is renamed by its host name; F6 asks the same
  // for one whose host name is its alias.
  edit.hostName = HostNameOf(p, edit.name);
  edit.plainShort = edit.hostName == edit.name;
  edit.longForm =
      column == kEditName && !edit.hostName.empty() && (longAsked || !edit.plainShort);
  edit.longName = edit.hostName;
  return edit;
}

// Edits the column the cursor stands in; the result is the key that ended the edit.
core::KeyCode EditField(Program& p, Edit& edit, int column) {
  p.state.ui.lineEdited = false;
  if (edit.longForm) {
    p.state.ui.fixedField = false;
    p.toolkit.GotoXY(kLongColumn, p.state.list.pointerRow);
    edit.longName = ui::EditHostName(p, edit.hostName, kLongWidth);
  } else {
    std::string& field = column == kEditName ? edit.name : column == kEditDate ? edit.date
                                                                               : edit.time;
    field = EditColumn(p, column, field);
  }
  return p.state.keys.LastKey;
}

// F2 to F5 fill the fields with now, or with the name or the stamp of the file above.
void TakeFillKey(Program& p, core::KeyCode ending, Edit& edit) {
  const auto& list = p.state.list;
  const bool hasPrevious = list.pointer > 1;
  const filelist::FileEntry& previous = list.entries[hasPrevious ? list.pointer - 1 : 0];
  if (ending == key::kF2) {
    edit.date = TodayText(p);
    edit.time = NowText(p);
  }
  if (hasPrevious && (ending == key::kF3 || ending == key::kF5)) {
    if (edit.longForm) {
      const std::string above = HostNameOf(p, previous.name.str());
      if (!above.empty()) edit.longName = LongNameFromPrevious(above, edit.longName);
    } else {
      edit.name = BaseOf(previous.name.str()) + "." + ExtensionOf(edit.name);
    }
  }
  if (hasPrevious && (ending == key::kF4 || ending == key::kF5)) {
    filelist::FormatStamp(p, previous.stamp);
    edit.date = p.state.view.dateString;
    edit.time = p.state.view.timeString;
  }
}

void TrimName(Edit& edit) {
  while (ExtensionOf(edit.name).size() > kMaxExtension) edit.name.pop_back();
  // DOS drops the dot of a name without extension; the host would keep it.
  if (!edit.name.empty() && edit.name.back() == '.') edit.name.pop_back();
}

// Renames and redates the entry as accepted; the result says whether the stamp was refused.
bool SaveEdit(Program& p, filelist::FileEntry& entry, const Edit& edit, bool accepted) {
  const bool validStamp = stamp::ValidDate(edit.date) && stamp::ValidTime(edit.time);
  const bool badDate = accepted && !validStamp;
  if (badDate) calls::RecordCall(p, fn::kFileStamp, code::kBadDate);
  if (accepted) {
    const bool renaming =
        edit.longForm ? edit.longName != edit.hostName : edit.name != entry.name.str();
    if (renaming && edit.longForm) RenameLong(p, entry, edit.longName);
    if (renaming && !edit.longForm) Rename(p, entry, edit.name);
    // The panel shows the name the host now has.
    if (renaming && !p.state.dos.Failed) filelist::RefreshHostName(p, p.state.list.pointer);
  }
  if (accepted && validStamp && (edit.date != edit.startDate || edit.time != edit.startTime)) {
    Redate(p, entry, edit);
  }
  return badDate;
}

// Redraws the row and moves on as the ending key says; a failed pass stays on the entry.
void MoveOn(Program& p, core::KeyCode ending, bool badDate) {
  auto& list = p.state.list;
  p.toolkit.TextAttr = p.state.ui.live.mainDim;
  p.toolkit.GotoXY(1, list.pointerRow);
  if (filelist::MayRedrawNow(p)) filelist::DrawRow(p, list.pointer);
  core::KeyCode move = ending;
  if (move >= key::kF2 && move <= key::kF5) move = key::kDown;
  if (!p.state.dos.Failed && !badDate) filelist::MovePointer(p, move);
  filelist::DrawList(p);
}

}  // namespace

void RenameRedateEditor(Program& p, int firstColumn) {
  auto& list = p.state.list;
  const bool treeMode = p.state.view.treeModeActive;
  int column = firstColumn;
  ui::PopupWindow help = nullptr;
  OpenEditView(p, treeMode, help);

  core::KeyCode ending = key::kNone;
  bool longAsked = false;  // F6 on this entry: its host name is edited although it is its alias
  int longPointer = list.pointer;
  do {
    filelist::FileEntry& entry = list.entries[list.pointer];
    if (list.pointer != longPointer) longAsked = false;
    longPointer = list.pointer;
    Edit edit = StartEdit(p, entry, column, longAsked);
    ending = EditField(p, edit, column);
    const bool accepted = p.state.keys.NotAborted;
    TakeFillKey(p, ending, edit);
    TrimName(edit);
    if (ending == key::kTab && !treeMode) column = (column + 1) % 3;
    if (ending == key::kF6 && column == kEditName && edit.plainShort) longAsked = !longAsked;
    const bool badDate = SaveEdit(p, entry, edit, accepted);
    MoveOn(p, ending, badDate);
  } while (ending != key::kEnter && ending != key::kEsc);

  CloseEditView(p, treeMode, help);
}

}  // namespace fileops
