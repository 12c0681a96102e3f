// Choosing where to go: the stack popup, the drive list, typed paths and the one-key jumps.
#include "nav/navigation.h"

#include <algorithm>
#include <vector>

#include "base/limits.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "exec/fkey_table.h"
#include "exec/launcher.h"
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
// An entry is picked with a single key, and nine is as far as one digit reaches.
constexpr int kMaxDrivesListed = 9;
constexpr uint8_t kBottomFieldWidth = 76;

// The entry a key chooses: its code minus 48 ("1".."9", ":" for a tenth), or 0.
int ChosenIndex(core::KeyCode key, int count) {
  const int index = static_cast<int>(key) - '0';
  return index >= 1 && index <= count ? index : 0;
}

bool IsProgrammableKey(core::KeyCode k) {
  return k >= core::key::kAltF1 && k <= core::key::kShiftF1 + 9;
}

// F9 and the programmable keys end an edited path by choosing from there.
bool ChoosesFromThere(core::KeyCode ending) {
  return ending == core::key::kF9 || IsProgrammableKey(ending);
}

// The system's current directory on its current drive, as a child may have left it.
std::string SystemDirectory(Program& p) {
  std::string dir;
  if (p.system.GetCurrentDirectory(0, dir) != sys::dos::kOk) dir.clear();
  return std::string(1, static_cast<char>('A' + p.system.CurrentDrive())) + ":\\" + dir;
}

// Runs the picker (F9) or the key's command in `dir`, entered without the list's bookkeeping
// (a path on another drive selects that drive, or the child would not start there); the child
// moves only the system's directory. False when `dir` cannot be entered.
bool RunChooserIn(Program& p, const std::string& dir, core::KeyCode ending) {
  const int drive = p.system.CurrentDrive();
  if (dir.size() >= 2 && dir[1] == ':') {
    const char letter = static_cast<char>(dir[0] >= 'a' ? dir[0] - 32 : dir[0]);
    if (p.system.SelectDrive(letter - 'A') != sys::dos::kOk) return false;
  }
  if (p.system.ChangeDirectory(dir) != sys::dos::kOk) {
    p.system.SelectDrive(drive);
    return false;
  }
  const bool wasTarget = p.state.core.targetDialogActive;
  p.state.core.targetDialogActive = true;
  if (IsProgrammableKey(ending)) {
    exec::RunFunctionKey(p, ending);
  } else {
    exec::RunFernwalk(p, "");
  }
  p.state.core.targetDialogActive = wasTarget;
  return true;
}

// Back where the list is, drive and directory.
void ReturnToCurrentPath(Program& p) {
  const std::string& path = p.state.CurrentPath;
  if (path.size() >= 2) p.system.SelectDrive(path[0] - 'A');
  p.system.ChangeDirectory(path);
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
  return ui::ReadPromptKey(p);
}

// Tab in the drive popup: the entry to edit (the only one without asking), then the edited path
// as the new directory (or as a path and mask where it is none), or the place F9 or a
// programmable key chooses from. True when the list is to be read again.
bool EditListedDrive(Program& p, const std::vector<std::string>& listed) {
  const std::string remembered = p.state.CurrentPath;
  const int n = static_cast<int>(listed.size());
  core::KeyCode key = '1';
  if (n != 1) {
    p.toolkit.Write("\r");
    p.toolkit.ClrEol();
    ui::HiWrite(p, kEditEntryPrompt);
    key = ui::ReadPromptKey(p);
  }
  ui::ClosePopup(p);
  const int index = ChosenIndex(key, n);
  if (index == 0) return false;
  std::string text = listed[index - 1];
  const bool accepted = BottomInput(p, kInputNewPath, text);
  if (accepted && ChoosesFromThere(p.state.keys.LastKey)) {
    if (RunChooserIn(p, text, p.state.keys.LastKey)) paths::NoteCurrentDir(p);
    // Not moved on from the edited directory: back where the list was, nothing to read.
    if (p.state.CurrentPath == text || p.state.CurrentPath == remembered) {
      paths::ChangeDir(p, remembered);
      return false;
    }
    return true;
  }
  if (!accepted || text.empty()) return false;
  {
    calls::QuietSection quiet(p);
    paths::ChangeDir(p, text);
  }
  if (p.state.dos.Failed) filelist::SetPathAndMask(p, text);
  return true;
}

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
  if (paths::DirStackCount(p) < 2) return;

  const std::string remembered = p.state.CurrentPath;
  paths::DirStackRemove(p, paths::DirStackFind(p, remembered));
  const int count = paths::DirStackCount(p);

  int w = 22;
  for (int i = 1; i <= count; ++i) {
    w = std::max(w, static_cast<int>(paths::DirStackEntry(p, i).size()));
  }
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
    p.toolkit.WriteLn(" " + paths::DirStackEntry(p, i));
  }
  ui::HiWriteLn(p, "");
  ui::HiWrite(p, "| Select: ");
  core::KeyCode key = ui::ReadPromptKey(p);

  if (key == core::key::kTab) {
    if (count == 1) {
      key = '1';
    } else {
      p.toolkit.Write("\r");
      ui::HiWrite(p, kEditEntryPrompt);
      key = ui::ReadPromptKey(p);
    }
    ui::ClosePopup(p);
    const int index = key == core::key::kEsc ? 0 : ChosenIndex(key, count);
    if (index != 0) {
      std::string text = paths::DirStackEntry(p, index);
      const bool accepted = BottomInput(p, kInputNewPath, text);
      if (accepted && ChoosesFromThere(p.state.keys.LastKey)) {
        result = RunChooserIn(p, text, p.state.keys.LastKey) ? SystemDirectory(p) : "";
        ReturnToCurrentPath(p);
      } else {
        // Leaving the box with Esc still gives the edited text.
        result = text;
      }
    }
  } else {
    ui::ClosePopup(p);
    const int index = key == core::key::kEsc ? 0 : ChosenIndex(key, count);
    if (index != 0) result = paths::DirStackEntry(p, index);
  }

  // Back on top, also in tree mode, where changing directory does not push.
  paths::ChangeDir(p, remembered);
  paths::DirStackPush(p, p.state.CurrentPath);
}

void DirStackCommand(Program& p) {
  std::string result;
  ChooseDirectory(p, result);
  if (result == p.state.CurrentPath) return;
  {
    calls::QuietSection quiet(p);
    paths::ChangeDir(p, result);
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
    paths::ChangeDir(p, std::string(1, letter) + ":");
    changed = true;
  } else if (key == core::key::kTab) {
    changed = EditListedDrive(p, listed);
  } else {
    ui::ClosePopup(p);
    const int index = ChosenIndex(key, static_cast<int>(listed.size()));
    if (index != 0) {
      paths::ChangeDir(p, listed[index - 1]);
      changed = true;
    }
  }

  if (changed && !p.state.dos.Failed && !calledFromTarget) filelist::RefreshList(p, false);
}

bool TakeTypedPath(Program& p, std::string& text) {
  std::string dos;
  const sys::DosCode code = p.system.DosPathOfTyped(text, dos);
  if (code == sys::dos::kFileNotFound) {
    paths::UpcaseStr(text);
    return true;
  }
  if (code != sys::dos::kOk) {
    calls::RecordCall(p, fileops::fn::kChangeDir, code);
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
  paths::ChangeDir(p, "..");
  filelist::RefreshList(p, false);
}

void GoRoot(Program& p) {
  paths::ChangeDir(p, "\\");
  filelist::RefreshList(p, false);
}

void GoPrevious(Program& p) {
  if (paths::DirStackCount(p) < 2) return;
  paths::ChangeDir(p, paths::DirStackEntry(p, 2));
  filelist::RefreshList(p, true);
}

}  // namespace nav
