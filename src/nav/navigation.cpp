// Choosing where to go: the stack popup, the drive list, typed paths and the one-key jumps.
#include "nav/navigation.h"

#include <algorithm>
#include <vector>

#include "base/limits.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace nav {

namespace {

constexpr char kTabHint[] = "| Tab|to Edit a Selection";
constexpr char kEditEntryPrompt[] = "| Edit Entry: ";
constexpr char kInputNewPath[] = "Input new Path";
constexpr char kTypeNewPathTitle[] = "Type in new Drive, Path, or Mask. Example: C:\\TP6\\*.PAS";
constexpr int kPopupRow = 6;
constexpr int kMaxDrivesListed = 9;
constexpr uint8_t kBottomFieldWidth = 76;

// The entry a key chooses: its code minus 48 ("1".."9", ":" for a tenth), or 0.
int ChosenIndex(core::KeyCode key, int count) {
  const int index = static_cast<int>(key) - '0';
  return index >= 1 && index <= count ? index : 0;
}

// The current directory of every drive but the current one, as far as the list has room.
// A: and B: are never probed: a floppy drive without a disk would stop the program.
std::vector<std::string> ListDrives(Program& p) {
  const std::string remembered = p.state.CurrentPath;
  const int currentDrive = p.system.CurrentDrive();
  std::vector<std::string> listed;
  for (int drive = 'C' - 'A'; drive <= 'Z' - 'A'; ++drive) {
    if (p.system.SelectDrive(drive) != sys::dos::kOk) continue;
    std::string dir;
    if (p.system.GetCurrentDirectory(0, dir) != sys::dos::kOk) continue;
    const std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
    if (path.size() > 3 && listed.size() < kMaxDrivesListed && path != remembered) {
      listed.push_back(path);
    }
  }
  p.system.SelectDrive(currentDrive);
  if (!remembered.empty()) p.system.ChangeDirectory(remembered);
  return listed;
}

// Opens the drive popup over the listed directories and reads the answer; the popup stays open.
core::KeyCode AskDrive(Program& p, const std::vector<std::string>& listed) {
  const int n = static_cast<int>(listed.size());
  int w = 24;
  for (const auto& path : listed) w = std::max(w, static_cast<int>(path.size()) + 1);
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, std::min(27, p.toolkit.Cols() - w - 8), kPopupRow, 4 + w, n + 6,
                "Choose Drive");
  ui::HiWriteLn(p, "");
  ui::HiWritePara(p, kTabHint);
  for (int i = 0; i < n; ++i) {
    ui::HiWriteLn(p, "| " + std::to_string(i + 1) + "|" + listed[i]);
  }
  ui::HiWriteLn(p, "");
  ui::HiWrite(p, "| Drive Letter or Number: ");
  return core::ReadPromptKey(p);
}

// Tab in the drive popup: the entry to edit (the only one without asking), then the edited path
// as the new directory, or as a path and mask where it is none. True when it was taken.
bool EditListedDrive(Program& p, const std::vector<std::string>& listed) {
  const int n = static_cast<int>(listed.size());
  core::KeyCode key = '1';
  if (n != 1) {
    p.toolkit.Write("\r");
    p.toolkit.ClrEol();
    ui::HiWrite(p, kEditEntryPrompt);
    key = core::ReadPromptKey(p);
  }
  ui::ClosePopup(p);
  const int index = ChosenIndex(key, n);
  if (index == 0) return false;
  std::string text = listed[index - 1];
  if (!BottomInput(p, kInputNewPath, text) || text.empty()) return false;
  {
    fileops::QuietSection quiet(p);
    ChangeDir(p, text);
  }
  if (p.state.dos.Failed) filelist::SetPathAndMask(p, text);
  return true;
}

// The user's F9 and programmable function-key endings of the edit box are meant to start the
// directory picker or the key's command in the edited directory; neither exists in this program
// yet, so those endings take the edited text like any other ending.

}  // namespace

bool BottomInput(Program& p, const std::string& title, std::string& text) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 1, p.toolkit.Rows() - 2, 79, 2, title.substr(0, kMaxTextLength));
  ui::HiWrite(p, "| ");
  p.state.ui.homeEndMode = true;
  p.state.ui.startAtEnd = true;
  text = ui::EditLine(p, text, kBottomFieldWidth, kMaxPathLength);
  ui::ClosePopup(p);
  return p.state.keys.NotAborted;
}

void ChooseDirectory(Program& p, std::string& result) {
  result = p.state.CurrentPath;
  if (DirStackCount(p) < 2) return;

  const std::string remembered = p.state.CurrentPath;
  DirStackRemove(p, DirStackFind(p, remembered));
  const int count = DirStackCount(p);

  int w = 22;
  for (int i = 1; i <= count; ++i) w = std::max(w, static_cast<int>(DirStackEntry(p, i).size()));
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, std::min(27, p.toolkit.Cols() - w - 9), kPopupRow, 5 + w, count + 6,
                "Choose Directory");
  ui::HiWriteLn(p, "");
  ui::HiWritePara(p, kTabHint);
  for (int i = 1; i <= count; ++i) {
    ui::HiWrite(p, "| ");
    p.toolkit.TextAttr = p.state.ui.currentQuad[1];
    p.toolkit.Write(std::to_string(i));
    p.toolkit.TextAttr = p.state.ui.currentQuad[0];
    p.toolkit.WriteLn(" " + DirStackEntry(p, i));
  }
  ui::HiWriteLn(p, "");
  ui::HiWrite(p, "| Select: ");
  core::KeyCode key = core::ReadPromptKey(p);

  if (key == core::key::kTab) {
    if (count == 1) {
      key = '1';
    } else {
      p.toolkit.Write("\r");
      ui::HiWrite(p, kEditEntryPrompt);
      key = core::ReadPromptKey(p);
    }
    ui::ClosePopup(p);
    const int index = key == core::key::kEsc ? 0 : ChosenIndex(key, count);
    if (index != 0) {
      std::string text = DirStackEntry(p, index);
      BottomInput(p, kInputNewPath, text);
      // Leaving the box with Esc still gives the edited text.
      result = text;
    }
  } else {
    ui::ClosePopup(p);
    const int index = key == core::key::kEsc ? 0 : ChosenIndex(key, count);
    if (index != 0) result = DirStackEntry(p, index);
  }

  // Back on top, also in tree mode, where changing directory does not push.
  ChangeDir(p, remembered);
  DirStackPush(p, p.state.CurrentPath);
}

void DirStackCommand(Program& p) {
  std::string result;
  ChooseDirectory(p, result);
  if (result == p.state.CurrentPath) return;
  {
    fileops::QuietSection quiet(p);
    ChangeDir(p, result);
  }
  if (p.state.dos.Failed) filelist::SetPathAndMask(p, result);
  filelist::RefreshList(p, true);
}

void ChooseDrive(Program& p, bool calledFromTarget) {
  const std::vector<std::string> listed = ListDrives(p);
  const core::KeyCode key = AskDrive(p, listed);
  bool changed = false;
  if (key == core::key::kEsc) {
    ui::ClosePopup(p);
    return;
  }
  if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) {
    ui::ClosePopup(p);
    const char letter = static_cast<char>(key >= 'a' ? key - 32 : key);
    ChangeDir(p, std::string(1, letter) + ":");
    changed = true;
  } else if (key == core::key::kTab) {
    changed = EditListedDrive(p, listed);
  } else {
    ui::ClosePopup(p);
    const int index = ChosenIndex(key, static_cast<int>(listed.size()));
    if (index != 0) {
      ChangeDir(p, listed[index - 1]);
      changed = true;
    }
  }

  if (changed && !p.state.dos.Failed && !calledFromTarget) filelist::RefreshList(p, false);
}

bool TakeTypedPath(Program& p, std::string& text) {
  std::string dos;
  const sys::DosCode code = p.system.DosPathOfTyped(text, dos);
  if (code == sys::dos::kFileNotFound) {
    UpcaseStr(text);
    return true;
  }
  if (code != sys::dos::kOk) {
    fileops::RecordCall(p, fileops::fn::kChangeDir, code);
    return false;
  }
  text = dos;
  return true;
}

void TypeNewPath(Program& p) {
  std::string text;
  p.state.ui.hostPathField = true;
  const bool entered = BottomInput(p, kTypeNewPathTitle, text);
  p.state.ui.hostPathField = false;
  if (!entered || text.empty() || !TakeTypedPath(p, text)) return;
  filelist::SetPathAndMask(p, text);
  if (!p.state.dos.Failed) filelist::RefreshList(p, false);
}

void GoParent(Program& p) {
  if (p.state.CurrentPath.size() < 4) return;
  ChangeDir(p, "..");
  filelist::RefreshList(p, false);
}

void GoRoot(Program& p) {
  ChangeDir(p, "\\");
  filelist::RefreshList(p, false);
}

void GoPrevious(Program& p) {
  if (DirStackCount(p) < 2) return;
  ChangeDir(p, DirStackEntry(p, 2));
  filelist::RefreshList(p, true);
}

}  // namespace nav
