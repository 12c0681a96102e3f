#include "fileops/target_path.h"

#include <algorithm>
#include <string_view>

#include "base/limits.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "exec/fkey_table.h"
#include "exec/launcher.h"
#include "exec/templates.h"
#include "nav/navigation.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/viewer.h"

namespace fileops {

namespace {

namespace key = core::key;

constexpr std::string_view kTitle = "Select Path";
constexpr int kColumn = 16;
constexpr int kRow = 6;
constexpr int kWidth = 50;
constexpr int kShortHeight = 8;
constexpr int kTallHeight = 10;
constexpr uint8_t kFieldWidth = 30;

constexpr std::string_view kHelpLine = " Press|F1|for Help";
constexpr std::string_view kPreviousLine = " Press|F2|for:|";
constexpr std::string_view kDriveLine = " Press|F5|for Drive List";
constexpr std::string_view kStackLine = " Press|F8|for Directory Stack";
constexpr std::string_view kPickerLine = " Press|Return|to choose with Fernwalk.";
constexpr std::string_view kFieldMark = " >|";

// The question about a missing directory.
constexpr int kAskColumn = 24;
constexpr int kAskRow = 8;
constexpr int kAskExtraWidth = 28;
constexpr int kSingleAskHeight = 8;
constexpr int kMarkedAskHeight = 3;
constexpr std::string_view kDoesntExist = "doesn't Exist!";
constexpr std::string_view kMakeChoice = "|   1|Make Directory:|";
constexpr std::string_view kFileChoice = "|   2|Copy to File:|";
constexpr std::string_view kAbortChoice = "| ESC|Abort";
constexpr std::string_view kSelect = "| Select: ";
constexpr std::string_view kMakeQuestion = "| Make new Directory";
constexpr std::string_view kCreating = "| Creating Directory ...";
constexpr std::string_view kPickerMakes = "/M/1 ";

constexpr char kFileTargetMark = '+';

// A plain range test, so every key code from kAltF1 to the tenth one counted from kShiftF1 is
// taken as programmable.
bool IsProgrammableKey(core::KeyCode k) { return k >= key::kAltF1 && k <= key::kShiftF1 + 9; }

// The full path the system stands in on its current drive, as a child may have left it.
std::string SystemCurrentDirectory(Program& p) {
  std::string dir;
  // A failed query leaves the directory part empty, so the result is the drive's root: drive 2
  // gives "C:\".
  if (p.system.GetCurrentDirectory(0, dir) != sys::dos::kOk) dir.clear();
  std::string path(1, static_cast<char>('A' + p.system.CurrentDrive()));
  path += ":\\" + dir;
  return path.substr(0, kMaxPathLength);
}

// Enters the path quietly and gives its canonical form, or the failure's code.
uint8_t EnterAndName(Program& p, std::string& path, const std::string& start) {
  calls::QuietSection quiet(p);
  paths::ChangeDir(p, path);
  const uint8_t code = p.state.dos.LastCode;
  const std::string entered = SystemCurrentDirectory(p);
  paths::ChangeDir(p, start);
  if (code == 0) path = entered;
  return code;
}

// The picker makes a directory from its host path; the parent must exist for that.
std::string PickerMakeArguments(Program& p, const std::string& path) {
  std::string full = path;
  paths::FullPath(p, full);
  const std::size_t cut = full.find_last_of('\\');
  if (cut == std::string::npos || cut + 1 >= full.size()) return {};
  std::string parent = full.substr(0, cut + 1);
  std::string hostParent;
  if (p.system.HostPathOf(parent, hostParent) != sys::dos::kOk) return {};
  if (hostParent.empty() || hostParent.back() != '/') hostParent += '/';
  // The full form is upper-cased; the new directory keeps the case typed, as MakeDir keeps it.
  std::string leaf = full.substr(cut + 1);
  std::string typed = path.substr(path.find_last_of("\\/:") + 1);
  std::string upper = typed;
  paths::UpcaseStr(upper);
  if (upper == leaf) leaf = typed;
  return std::string(kPickerMakes) + exec::ShellQuote(hostParent + leaf);
}

// Makes the missing directory, with the picker when there is one, and names it canonically.
// The result is the code of entering it afterwards.
uint8_t MakeTargetDirectory(Program& p, std::string& path, const std::string& start) {
  p.toolkit.ClrScr();
  ui::HiWrite(p, kCreating);
  const std::string arguments = PickerMakeArguments(p, path);
  if (arguments.empty() || !exec::RunFernwalk(p, arguments)) calls::MakeDir(p, path);
  paths::ChangeDir(p, path);
  const uint8_t code = static_cast<uint8_t>(p.state.dos.LastDosError);
  path = SystemCurrentDirectory(p);
  paths::ChangeDir(p, start);
  if (code != 0) calls::RecordResult(p, sys::dos::kPathNotFound);
  ui::ClosePopup(p);
  return code;
}

// kMade says only that making was tried; the code parameter tells whether the directory could be
// entered.
enum class Missing { kNoTarget, kMade, kToFile };

// Asks what to do about a directory that does not exist.
Missing AskAboutMissing(Program& p, std::string& path, const std::string& start, uint8_t& code) {
  const int width = std::min(static_cast<int>(path.size()) + kAskExtraWidth, p.toolkit.Cols() - 1);
  const std::string shown = paths::ShownPath(path, width - kAskExtraWidth);
  ui::PopupWindow popup = nullptr;
  core::KeyCode choice;
  if (p.state.target.SingleFileTarget && paths::FileExists(p, path)) {
    // A device or an existing file is a file target without a question.
    choice = '3';
  } else if (p.state.target.SingleFileTarget) {
    ui::OpenPopup(p, popup, kAskColumn, kAskRow, width, kSingleAskHeight, "");
    ui::HiWritePara(p, "| Directory " + shown + " " + std::string(kDoesntExist));
    ui::HiWriteLn(p, std::string(kMakeChoice) + shown);
    ui::HiWriteLn(p, std::string(kFileChoice) + shown);
    ui::HiWritePara(p, kAbortChoice);
    ui::HiWrite(p, kSelect);
    choice = ui::ReadPromptKey(p);
  } else {
    ui::OpenPopup(p, popup, kAskColumn, kAskRow, width, kMarkedAskHeight, "");
    ui::HiWriteLn(p, " Directory|" + shown + "|" + std::string(kDoesntExist));
    choice = ui::AskYesNo(p, kMakeQuestion);
  }

  switch (choice) {
    case '1':
    case 'Y':
      code = MakeTargetDirectory(p, path, start);
      return Missing::kMade;
    case '2':
    case '3':
      path.insert(path.begin(), kFileTargetMark);
      // A "3" typed over the question leaves it on screen until the command ends.
      if (choice == '2') ui::ClosePopup(p);
      return Missing::kToFile;
    default:
      ui::ClosePopup(p);
      return Missing::kNoTarget;
  }
}

// Lets a chooser or a program move the system's directory, reads where it went, and goes back.
std::string TakeChildsDirectory(Program& p, core::KeyCode ending) {
  const std::string remembered = p.state.CurrentPath;
  p.state.core.targetDialogActive = true;
  if (IsProgrammableKey(ending)) {
    exec::RunFunctionKey(p, ending);
  } else {
    p.state.keys.NotAborted = exec::RunFernwalk(p, "");
  }
  std::string text = SystemCurrentDirectory(p);
  paths::ChangeDir(p, remembered);
  return text;
}

void WriteTargetPrompt(Program& p, const std::string& prompt, bool withStack) {
  p.toolkit.WriteLn();
  ui::HiWriteLn(p, kHelpLine);
  if (withStack) ui::HiWriteLn(p, std::string(kPreviousLine) + paths::DirStackEntry(p, 2));
  ui::HiWriteLn(p, kDriveLine);
  if (withStack) ui::HiWriteLn(p, kStackLine);
  ui::HiWritePara(p, kPickerLine);
  p.toolkit.Write(" ");
  ui::HiWriteLn(p, prompt);
  ui::HiWrite(p, kFieldMark);
}

std::string EditTargetText(Program& p) {
  // A host path keeps the case typed, for a directory still to be made; a path longer than the
  // field scrolls in it up to the path limit.
  p.state.ui.hostPathField = true;
  std::string text = ui::EditLine(p, "", kFieldWidth, kMaxPathLength);
  while (p.state.keys.NotAborted && p.state.keys.LastKey == key::kF1) {
    view::ShowHelpTopic(p, view::HelpTopic::kChoose);
    // Typing goes on where it stopped.
    p.state.ui.startAtEnd = true;
    text = ui::EditLine(p, text, kFieldWidth, kMaxPathLength);
  }
  p.state.ui.hostPathField = false;
  return text;
}

std::string AskTargetText(Program& p, const std::string& prompt) {
  const bool withStack = paths::DirStackCount(p) > 1;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, kColumn, kRow, kWidth, withStack ? kTallHeight : kShortHeight, kTitle);
  WriteTargetPrompt(p, prompt, withStack);
  std::string text = EditTargetText(p);
  ui::ClosePopup(p);
  return text;
}

// The key that ended the field may choose the target in place of the text typed: the
// previous directory, a drive, the directory stack, the picker or a program.
void TakeChosenTarget(Program& p, std::string& text, const std::string& start) {
  auto& keys = p.state.keys;
  const core::KeyCode ending = keys.LastKey;
  if ((ending == key::kEnter && text.empty()) || ending == key::kF9 ||
      IsProgrammableKey(ending)) {
    text = TakeChildsDirectory(p, ending);
  }
  const bool chosen = (ending == key::kEnter && text.empty()) || ending == key::kF9 ||
                      IsProgrammableKey(ending) || ending == key::kF2 || ending == key::kF5 ||
                      ending == key::kF8;
  if (!chosen && !text.empty() && !nav::TakeTypedPath(p, text)) keys.NotAborted = false;
  p.state.core.targetDialogActive = true;
  if (ending == key::kF2) {
    text = paths::DirStackEntry(p, 2);
  } else if (ending == key::kF5) {
    nav::ChooseDrive(p, true);
    text = p.state.CurrentPath;
    paths::ChangeDir(p, start);
  } else if (ending == key::kF8) {
    nav::ChooseDirectory(p, text);
  }
}

// Enters the target to name it canonically; a missing one is made or taken as a file, and one
// that will do goes on the directory stack with the current directory.
void ResolveTarget(Program& p, std::string& text, const std::string& start) {
  auto& keys = p.state.keys;
  uint8_t code = EnterAndName(p, text, start);
  if (code == 0 && text == p.state.CurrentPath) {
    keys.NotAborted = false;
    return;
  }
  if (code == sys::dos::kPathNotFound) {
    if (AskAboutMissing(p, text, start, code) == Missing::kToFile) {
      keys.NotAborted = true;
      return;
    }
  }
  if (code != 0) {
    keys.NotAborted = false;
    return;
  }
  paths::DirStackPush(p, text);
  paths::DirStackPush(p, p.state.CurrentPath);
}

}  // namespace

std::string SelectTargetPath(Program& p, std::string prompt) {
  if (prompt.size() > kMaxPathLength) prompt.resize(kMaxPathLength);
  const std::string start = p.state.CurrentPath;
  paths::DirStackPush(p, start);

  std::string text = AskTargetText(p, prompt);
  auto& keys = p.state.keys;
  if (keys.NotAborted) TakeChosenTarget(p, text, start);

  if (text == p.state.CurrentPath || text.empty()) keys.NotAborted = false;
  if (p.state.target.CompareTarget) return text;
  if (keys.NotAborted) ResolveTarget(p, text, start);
  return text;
}

}  // namespace fileops
