#include "fileops/file_commands.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "fileops/copy_dialogs.h"
#include "fileops/copy_engine.h"
#include "fileops/target_path.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {

namespace {

constexpr uint8_t kDoneBit = 2;
constexpr uint32_t kBytesPerK = 1024;
constexpr char kFileTargetMark = '+';

// Where the questions and the progress popups stand, in screen columns and rows.
constexpr int kDeleteColumn = 26;
constexpr int kDeleteExtraWidth = 19;
constexpr int kMarkedQuestionColumn = 24;
constexpr int kQuestionRow = 8;
constexpr int kMarkedQuestionWidth = 40;
constexpr int kOneLineHeight = 2;
constexpr int kListColumn = 3;
constexpr int kListRow = 2;
constexpr int kListRowsLeft = 4;  // the name list leaves this many screen rows free
constexpr int kDeletingWidth = 17;
constexpr int kSingleColumn = 39;
constexpr int kProgressRow = 9;
constexpr int kTargetRightColumn = 61;
constexpr int kTargetExtraWidth = 15;
constexpr int kDeletePauseMs = 25;
constexpr uint64_t kNameEveryMs = 30;  // a marked copy's name list is written no more often
constexpr uint64_t kKeysEveryMs = 10;  // nor is Esc looked for during it
constexpr int kKeysEveryFiles = 32;    // ... unless this many files went by

constexpr std::string_view kDeleteQuestion = "| Delete ";
constexpr std::string_view kDeleteMarkedQuestion = "| Ready to Delete Marked Files";
constexpr std::string_view kDeletingTitle = "Deleting";
constexpr std::string_view kDeletingName = "|  ";

// What differs between a copy and a move, in the order the commands show it.
struct Verb {
  std::string_view name;          // given to the space check
  std::string_view singleLine;    // before the file name
  int singleWidth;
  std::string_view markedPrompt;  // of the target dialog
  std::string_view targetLine;    // before the target
  std::string_view listTitle;
  int listWidth;
  std::string_view listName;      // before each file name
};

constexpr Verb kCopy = {"Copy",    " |Copying ", 25, "|Copy Marked Files|to Path:",
                        "| Copying to: ", "Copying", 16, "| "};
constexpr Verb kMove = {"Move",    " |Moving ", 24, "|Move Marked Files|to Path:",
                        "| Moving to: ", "Moving", 17, "|  "};

filelist::FileEntry& Entry(Program& p, int index) { return p.state.list.entries[index]; }

std::string NameOf(Program& p, int index) { return Entry(p, index).name.str(); }

bool HasPointedEntry(Program& p) {
  const auto& list = p.state.list;
  return list.count > 0 && list.pointer >= 1 && list.pointer <= list.count;
}

// One question in a two-row popup; true for "Y".
bool AskInPopup(Program& p, int column, int width, const std::string& question) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, column, kQuestionRow, width, kOneLineHeight, "");
  const uint8_t answer = ui::AskYesNo(p, question);
  ui::ClosePopup(p);
  return answer == 'Y';
}

void OneFileCommand(Program& p, const Verb& verb, bool move) {
  if (!HasPointedEntry(p)) return;
  const int index = p.state.list.pointer;
  const std::string name = NameOf(p, index);

  p.system.ForgetPlaced();
  p.state.target.SingleFileTarget = true;
  std::string target = SelectTargetPath(p, std::string(verb.name) + "|" + name + "|to Path:");
  p.state.target.SingleFileTarget = false;
  if (!p.state.keys.NotAborted) return;

  const bool toFile = !target.empty() && target[0] == kFileTargetMark;
  if (toFile) target.erase(0, 1);

  const int64_t k = Entry(p, index).size / kBytesPerK;
  if (SpaceCheck(p, std::string(verb.name), target, k)) calls::RecordResult(p, code::kNoRoom);

  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, kSingleColumn, kProgressRow, verb.singleWidth, kOneLineHeight, "");
  // The popup is left for the main loop to close; the error shows before the next key.
  if (p.state.dos.Failed) return;
  ui::HiWrite(p, std::string(verb.singleLine) + name);

  const uint8_t attributes = Entry(p, index).attr;
  if (!toFile) {
    paths::AddBackslash(target);
    target += name;
  }
  CopyDialogs dialogs(p);
  if (move) {
    MoveFile(p, dialogs, target, index);
  } else {
    CopyFile(p, dialogs, name, target, attributes);
  }
  ui::ClosePopup(p);
  if (p.state.dos.Failed) return;
  // A file target may be a new name in the current directory.
  if (toFile) filelist::RefreshList(p, true);
  core::RequestRedraw(p, core::kRedrawDisk);
}

// The target and, below it, the list of the names as the run reaches them.
void OpenRunPopups(Program& p, const Verb& verb, const std::string& target) {
  const std::string shown = paths::ShownPath(target, p.toolkit.Cols() - 1 - kTargetExtraWidth);
  const int length = static_cast<int>(shown.size());
  const int width = length + kTargetExtraWidth;
  const int column = std::max(1, std::min(kTargetRightColumn - length, p.toolkit.Cols() - width));
  ui::PopupWindow targetPopup = nullptr;
  ui::OpenPopup(p, targetPopup, column, kProgressRow, width, kOneLineHeight, "");
  ui::HiWrite(p, std::string(verb.targetLine) + shown);
  ui::PopupWindow names = nullptr;
  ui::OpenPopup(p, names, kListColumn, kListRow, verb.listWidth, p.toolkit.Rows() - kListRowsLeft,
                verb.listTitle);
}

// Moves the marked files into `target` (ending in a backslash), closing the run's popups.
void MoveMarked(Program& p, CopyDialogs& dialogs, const Verb& verb, const std::string& target) {
  const auto& list = p.state.list;
  const DosStatus& dos = p.state.dos;
  int i = 0;
  while (i < list.count && dos.ReportCode == 0 && !ui::CheckAbort(p) &&
         p.state.keys.NotAborted) {
    ++i;
    if (!filelist::IsMarked(p, i)) continue;
    const std::string name = NameOf(p, i);
    ui::HiWrite(p, std::string(verb.listName) + name);
    // A moved entry leaves the list and the next one takes its slot.
    if (MoveFile(p, dialogs, target + name, i)) --i;
    p.toolkit.WriteLn();
  }
  ui::ClosePopup(p);
  ui::ClosePopup(p);
}

// The keyboard is looked at every few milliseconds rather than between every two files.
class StopPoll {
 public:
  explicit StopPoll(Program& p) : p_(p) {}
  bool Asked() {
    if (!p_.state.keys.NotAborted) return true;
    const uint64_t now = p_.toolkit.Milliseconds();
    if (++sinceKeys_ < kKeysEveryFiles && now - keysAt_ < kKeysEveryMs) return false;
    keysAt_ = now;
    sinceKeys_ = 0;
    return ui::CheckAbort(p_);
  }

 private:
  Program& p_;
  uint64_t keysAt_ = 0;
  int sinceKeys_ = kKeysEveryFiles;
};

// After a failure the copied files are no longer marked, so repeating the command copies only
// the rest.
void UnmarkCopied(Program& p) {
  const bool failed = p.state.dos.ReportCode != 0;
  for (int j = 1; j <= p.state.list.count; ++j) {
    if ((Entry(p, j).mark & kDoneBit) != 0 && failed) filelist::UnmarkEntry(p, j);
    Entry(p, j).mark &= static_cast<uint8_t>(~kDoneBit);
  }
}

// Copies the marked files into `target` (ending in a backslash), closing the run's popups.
void CopyMarked(Program& p, CopyDialogs& dialogs, const Verb& verb, const std::string& target) {
  const auto& list = p.state.list;
  const DosStatus& dos = p.state.dos;
  CopyState& copy = p.state.copy;
  // The target directory and this one are looked up once for the whole run.
  p.system.BeginCopyRun(target);
  StopPoll stop(p);
  uint64_t shownAt = 0;
  bool anyShown = false;
  int i = 0;
  while (i < list.count && dos.ReportCode == 0 && !stop.Asked()) {
    ++i;
    if (!filelist::IsMarked(p, i)) continue;
    const std::string name = NameOf(p, i);
    copy.heldName = std::string(verb.listName) + name;
    copy.nameShown = false;
    // Scrolling the list for every one of many small files would cost more than copying
    // them; a name held back shows when the copy asks or takes long.
    const uint64_t now = p.toolkit.Milliseconds();
    if (!anyShown || now - shownAt >= kNameEveryMs) {
      ShowHeldName(p);
      shownAt = now;
      anyShown = true;
    }
    CopyFile(p, dialogs, name, target + name, Entry(p, i).attr);
    if (dos.ReportCode == 0) Entry(p, i).mark |= kDoneBit;
    if (copy.nameShown) p.toolkit.WriteLn();
  }
  copy.heldName.clear();
  p.system.EndCopyRun();
  UnmarkCopied(p);
  ui::ClosePopup(p);
  ui::ClosePopup(p);
  core::RequestRedraw(p, core::kRedrawDisk);
}

void MarkedFilesCommand(Program& p, const Verb& verb, bool move) {
  auto& list = p.state.list;
  if (list.markedCount == 0) return;
  const char overwrite = p.settings.Overwrite;
  p.state.copy.MultiFileRun = true;
  p.system.ForgetPlaced();

  std::string target = SelectTargetPath(p, std::string(verb.markedPrompt));
  if (p.state.keys.NotAborted && !SpaceCheck(p, std::string(verb.name), target, list.markedKB)) {
    OpenRunPopups(p, verb, target);
    paths::AddBackslash(target);
    CopyDialogs dialogs(p);
    if (move) {
      MoveMarked(p, dialogs, verb, target);
    } else {
      CopyMarked(p, dialogs, verb, target);
    }
  }
  p.settings.Overwrite = overwrite;
  p.state.copy.MultiFileRun = false;
  p.system.ForgetPlaced();
}

}  // namespace

void DeleteFileCommand(Program& p) {
  if (!HasPointedEntry(p)) return;
  const std::string name = NameOf(p, p.state.list.pointer);
  const int width = static_cast<int>(name.size()) + kDeleteExtraWidth;
  if (AskInPopup(p, kDeleteColumn, width, std::string(kDeleteQuestion) + name)) {
    DeleteListEntry(p, p.state.list.pointer);
  }
}

void DeleteMarkedCommand(Program& p) {
  auto& list = p.state.list;
  if (list.markedCount == 0) return;
  const std::string pointed = HasPointedEntry(p) ? NameOf(p, list.pointer) : std::string();
  if (!AskInPopup(p, kMarkedQuestionColumn, kMarkedQuestionWidth,
                  std::string(kDeleteMarkedQuestion))) {
    return;
  }

  ui::PopupWindow names = nullptr;
  ui::OpenPopup(p, names, kListColumn, kListRow, kDeletingWidth, p.toolkit.Rows() - kListRowsLeft,
                kDeletingTitle);
  int i = 0;
  while (i < list.count && !ui::CheckAbort(p) && !p.state.dos.Failed) {
    ++i;
    if (!filelist::IsMarked(p, i)) continue;
    ui::HiWrite(p, std::string(kDeletingName) + NameOf(p, i));
    DeleteListEntry(p, i);
    // The next entry has moved into this slot.
    if (!p.state.dos.Failed) --i;
    p.toolkit.WriteLn();
    p.toolkit.Delay(kDeletePauseMs);
  }
  ui::ClosePopup(p);

  if (p.settings.Order == config::order::kName) list.pointer = static_cast<int16_t>(filelist::FindByName(p, pointed));
  list.pointer = static_cast<int16_t>(std::clamp<int>(list.pointer, 1, std::max<int>(1, list.count)));
  core::RequestRedraw(p, core::kRedrawList);
}

void CopyFileCommand(Program& p) { OneFileCommand(p, kCopy, false); }
void MoveFileCommand(Program& p) { OneFileCommand(p, kMove, true); }
void CopyMarkedCommand(Program& p) { MarkedFilesCommand(p, kCopy, false); }
void MoveMarkedCommand(Program& p) { MarkedFilesCommand(p, kMove, true); }

}  // namespace fileops
