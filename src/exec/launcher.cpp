#include "exec/launcher.h"

#include <algorithm>
#include <vector>

#include "base/redraw.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "exec/temp_files.h"
#include "exec/templates.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "calls/dos_call.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "ui/popups.h"

namespace exec {
namespace {

constexpr const char* kExecuting = "Executing: ";
constexpr const char* kAnyKey = "Any Key to Return to BV9.";
constexpr const char* kDosCommand = "{Text \"Execute Dos Command:~>\"1}";
constexpr const char* kPicker = "FW.EXE";
constexpr const char* kDiffPatcher = "patch";
constexpr const char* kMenuProgram = "ZOLTMENU.EXE";
constexpr const char* kMenuMain = "ZOLT BV9MAIN";
constexpr const char* kMenuBatch = "BV9MENU.BAT";
constexpr const char* kMenuResult = "BV9MENU";
constexpr const char* kMenuScriptExtension = ".ZLT";
constexpr const char* kShellOperators = " \t|<>;&()";
constexpr int kShellNotFound = 127;
constexpr int kShellCannotRun = 126;

std::string Upper(std::string s) {
  paths::UpcaseStr(s);
  return s;
}

bool HasExtension(const std::string& name) {
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The host path of the command interpreter.
std::string ComspecHost(Program& p) {
  const std::string comspec = p.system.GetEnv("COMSPEC");
  if (!comspec.empty() && comspec[0] == '/') return comspec;
  std::string host;
  return p.system.HostPathOf(comspec, host) == sys::dos::kOk ? host : "/bin/sh";
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

struct ChildCommand {
  sys::ChildRequest request;
  std::string shown;  // the program and its arguments, as the user is told
};

// A command line split into the program sh would find for its first word and the rest; `line`
// is the command as sh is to run it, a DOS or companion program word replaced by its path.
struct ResolvedLine {
  std::string program;
  std::string tail;
  std::string line;
};

ResolvedLine ResolveLine(Program& p, const std::string& line) {
  ResolvedLine resolved;
  const size_t end = std::min(line.find_first_of(kShellOperators), line.size());
  const std::string word = line.substr(0, end);
  resolved.tail = line.substr(end);
  if (!word.empty() && IsPlainWords(word)) resolved.program = p.system.LocateFile(word, true, false);
  const std::string& program = resolved.program;
  // sh finds a host name on PATH itself; a DOS name ("VELKOR.EXE") or a companion installed
  // beside this program it would not.
  const std::string base = program.substr(program.find_last_of('/') + 1);
  const std::string self = p.system.ProgramHostPath();
  const bool besideSelf =
      program.substr(0, program.find_last_of('/')) == self.substr(0, self.find_last_of('/'));
  const bool asTyped = program.empty() || (base == word && !besideSelf);
  resolved.line = asTyped ? line : ShellQuote(program) + resolved.tail;
  return resolved;
}

// A command whose words sh would read as written runs directly, its program found as sh would
// find it (PATH, not the listed directory); anything else runs through sh, which also reports a
// program it cannot find.
ChildCommand BuildChild(Program& p, const std::string& line) {
  ChildCommand child;
  const ResolvedLine resolved = ResolveLine(p, line);
  const std::string& program = resolved.program;
  std::string tail = resolved.tail;
  if (!program.empty() && IsPlainWords(tail)) {
    child.request.program = program;
    std::string rest = tail;
    while (!rest.empty()) {
      std::string arg;
      paths::BlankTrim(rest);
      const size_t blank = std::min(rest.find(' '), rest.size());
      arg = rest.substr(0, blank);
      rest.erase(0, blank);
      if (!arg.empty()) child.request.args.push_back(arg);
    }
    paths::BlankTrim(tail);
    child.shown = program + (tail.empty() ? "" : " " + tail);
  } else {
    child.request.command = resolved.line;
    child.shown = "/bin/sh -c " + resolved.line;
  }
  return child;
}

// The directory a child reports with ChgSub becomes the current one; without a report the
// program stays where it is.
void AdoptDirectory(Program& p, const sys::ChildResult& result) {
  std::string dos;
  if (!result.finalDirectory.empty() &&
      p.system.DosPathOfHost(result.finalDirectory, dos) == sys::dos::kOk) {
    paths::ChangeDir(p, dos);
  } else {
    paths::NoteCurrentDir(p);
  }
}

void MoveSystemDirectory(Program& p, const sys::ChildResult& result) {
  std::string dos;
  if (result.finalDirectory.empty() ||
      p.system.DosPathOfHost(result.finalDirectory, dos) != sys::dos::kOk || dos.size() < 2) {
    return;
  }
  if (p.system.SelectDrive(paths::UpcaseChar(dos[0]) - 'A') == sys::dos::kOk) {
    p.system.ChangeDirectory(dos);
  }
}

struct SavedList {
  std::string pointedName;
  std::vector<uint8_t> marks;
  uint32_t markedCount = 0;
  int64_t markedKB = 0;
  uint32_t signature = 0;
};

SavedList SaveList(Program& p) {
  SavedList saved;
  const auto& list = p.state.list;
  if (list.pointer >= 1 && static_cast<size_t>(list.pointer) < list.entries.size()) {
    saved.pointedName = list.entries[list.pointer].name.str();
  }
  for (int i = 1; i <= list.count && static_cast<size_t>(i) < list.entries.size(); ++i) {
    saved.marks.push_back(list.entries[i].mark);
  }
  saved.markedCount = list.markedCount;
  saved.markedKB = list.markedKB;
  saved.signature = ListSignature(p);
  return saved;
}

void RestoreList(Program& p, const SavedList& saved) {
  auto& list = p.state.list;
  // Marks go back only onto the same entries: any change of names or count drops them.
  if (ListSignature(p) == saved.signature && saved.marks.size() == list.count) {
    for (int i = 1; i <= list.count; ++i) list.entries[i].mark = saved.marks[i - 1];
    list.markedCount = static_cast<decltype(list.markedCount)>(saved.markedCount);
    list.markedKB = static_cast<decltype(list.markedKB)>(saved.markedKB);
  }
  if (p.settings.Order == config::order::kName && !saved.pointedName.empty()) {
    const int at = filelist::FindByName(p, saved.pointedName);
    list.pointer = static_cast<int16_t>(std::clamp<int>(at, 1, std::max<int>(1, list.count)));
  }
}

// Where the menu program is to write its batch file: the listed directory, or, when that
// cannot be written or already holds a file of the name (which must never run as the menu's
// answer), a private directory of the working temporary directory.
struct MenuBatch {
  std::string argument;    // the result name the menu program is given
  std::string hostPath;    // the batch file it writes
  std::string privateDir;  // made for it; empty in the listed directory
};

bool PlaceMenuBatch(Program& p, MenuBatch& batch) {
  std::string listed;
  std::string existing;
  if (p.system.HostPathOf(p.state.CurrentPath, listed) == sys::dos::kOk &&
      p.system.HostDirectoryWritable(listed) &&
      p.system.ReadHostFile(JoinPath(listed, kMenuBatch), existing) == sys::dos::kFileNotFound) {
    batch.argument = kMenuResult;
    batch.hostPath = JoinPath(listed, kMenuBatch);
    return true;
  }
  if (p.system.MakePrivateHostDirectory(WorkingTempHostDir(p), batch.privateDir) != sys::dos::kOk) {
    return false;
  }
  batch.argument = JoinPath(batch.privateDir, kMenuResult);
  batch.hostPath = JoinPath(batch.privateDir, kMenuBatch);
  return true;
}

void RemoveMenuBatch(Program& p, MenuBatch& batch) {
  if (!batch.hostPath.empty()) p.system.RemoveHostEntry(batch.hostPath);
  if (!batch.privateDir.empty()) p.system.RemoveHostEntry(batch.privateDir);
  batch = MenuBatch{};
}

// The menu system runs first; the batch file it leaves, its template fields expanded, becomes
// the command. False when nothing more is to run.
bool RunMenuSystem(Program& p, std::string& command, MenuBatch& batch) {
  std::string rest = command;
  std::string first;
  paths::NextWord(first, rest);
  if (first != "ZOLT" && first != "ZOLTMENU") return true;
  const size_t blank = std::min(rest.find(' '), rest.size());
  std::string script = rest.substr(0, blank);
  std::string words = rest.substr(blank);
  paths::BlankTrim(words);
  if (script.find('.') == std::string::npos) script += kMenuScriptExtension;
  const std::string menu = FindProgram(p, kMenuProgram);
  std::string text;
  if (!menu.empty() && PlaceMenuBatch(p, batch)) {
    sys::ChildRequest request;
    request.program = menu;
    request.args = {script, batch.argument};
    sys::ChildResult result;
    p.state.dos.LastDosError = p.system.RunChild(request, result);
    if (p.system.ReadHostFile(batch.hostPath, text) != sys::dos::kOk) RemoveMenuBatch(p, batch);
  }
  if (!batch.hostPath.empty()) {
    // The item's command is a template like any other: its fields and run flags are the chosen
    // item's, expanded here where the list and the marks are.
    ExpandCommandTemplate(p, text);
    if (p.state.core.targetDialogActive) p.state.exec.flags.ChgSub = false;
    if (!p.state.keys.NotAborted || p.state.exec.listFileFailed ||
        p.system.ReplaceHostFile(batch.hostPath, ResolveLine(p, text).line + "\n") != sys::dos::kOk) {
      RemoveMenuBatch(p, batch);
      return false;
    }
    // Sourced, so that the shell's last directory is the one the item's "cd" went to.
    command = (words.empty() ? "" : "set -- " + words + "\n") + ". " + ShellQuote(batch.hostPath);
    return true;
  }
  if (p.state.exec.flags.ChgSub) {
    const std::string old = p.state.CurrentPath;
    paths::NoteCurrentDir(p);
    if (p.state.CurrentPath != old) filelist::RefreshList(p, true);
  }
  return false;
}

}  // namespace

std::string FindProgram(Program& p, const std::string& name) {
  // A name without an extension or with a program's is a program; anything else a plain file.
  const std::string upper = Upper(name);
  bool program = !HasExtension(name);
  for (const char* ext : {".EXE", ".COM", ".BAT"}) {
    const std::string e = ext;
    program = program || (upper.size() > e.size() && upper.ends_with(e));
  }
  // A program is never taken from the listed directory by its bare name: a file there must not
  // stand in for the picker or the line runner. A plain file such as BV9.SET is looked for there.
  return p.system.LocateFile(name, program, !program);
}

uint32_t ListSignature(const Program& p) {
  const auto& list = p.state.list;
  uint32_t sum = list.count;
  for (int i = 1; i <= list.count && static_cast<size_t>(i) < list.entries.size(); ++i) {
    for (unsigned char c : list.entries[i].name.str()) sum += c;
  }
  return sum;
}

namespace {

// The command as it is to run: its template expanded, its run flags set.
void ExpandRun(Program& p, std::string& command) {
  auto& ex = p.state.exec;
  ex.listFileFailed = false;
  // A list file a NoCls run left outside the listed directory has a name of its own: nothing
  // later would write over it.
  if (!ex.listFileHost.empty()) DeleteListFile(p);
  ex.deleteListFile = false;
  ExpandCommandTemplate(p, command);
  if (p.state.core.targetDialogActive) ex.flags.ChgSub = false;
  paths::BlankTrim(command);
  if (command.empty()) ex.flags.Wait = false;
}

// Nothing runs: the list file goes, and the code of one that could not be written is the result.
uint8_t CancelRun(Program& p) {
  auto& ex = p.state.exec;
  const uint8_t failure = p.state.dos.LastCode;
  DeleteListFile(p);
  const bool failed = ex.listFileFailed;
  ex.listFileFailed = false;
  return failed ? failure : 0;
}

// A normal run gives the child a clear screen; the list's marks and pointer wait for its end.
SavedList HandOverScreen(Program& p) {
  SavedList saved = SaveList(p);
  ui::CloseAllWindows(p);
  // The screen the program leaves at its end now starts at the top.
  p.state.core.savedCursorCol = 1;
  p.state.core.savedCursorRow = 1;
  p.toolkit.TextAttr = 0x07;
  p.toolkit.ClrScr();
  p.toolkit.Flush();
  return saved;
}

// The child that runs the command; an empty command starts the line runner, or else the shell.
ChildCommand ChildFor(Program& p, std::string command, bool ranBatch) {
  if (command.empty()) {
    const std::string runner = FindProgram(p, kLineRunner);
    command = ShellQuote(runner.empty() ? ComspecHost(p) : runner);
  }
  if (!ranBatch) return BuildChild(p, command);
  ChildCommand child;
  child.request.command = command;
  return child;
}

// Runs the child, on the terminal released for a normal run.
sys::ChildResult RunChildCommand(Program& p, ChildCommand& child, bool normal, bool ranBatch) {
  tk::Backend& terminal = p.toolkit.backend();
  if (normal) {
    terminal.ReleaseTerminal();
    child.request.terminalReleased = true;
    if (!ranBatch) terminal.WriteReleased(std::string(kExecuting) + child.shown + "\n");
  }
  sys::ChildResult result;
  const sys::DosCode code = p.system.RunChild(child.request, result);
  p.state.dos.LastDosError = code;
  core::RequestRedraw(p, core::kRedrawDisk);
  // The shell's own word that a program was not found (or cannot run) stays to be read.
  const bool shellRefused = child.request.program.empty() &&
                            (result.exitCode == kShellNotFound || result.exitCode == kShellCannotRun);
  if (code != sys::dos::kOk || shellRefused) p.state.exec.flags.Wait = true;
  return result;
}

// After a NoCls run the screen is still the program's; only the directory may have moved.
void AfterQuietRun(Program& p, const sys::ChildResult& result, const std::string& remembered,
                   bool forTargetDialog) {
  p.toolkit.Repaint();
  if (p.state.exec.flags.ChgSub) {
    AdoptDirectory(p, result);
    if (p.state.CurrentPath != remembered) filelist::RefreshList(p, true);
  } else if (forTargetDialog) {
    MoveSystemDirectory(p, result);
  }
}

// With Wait the child's last screen stays until the user has read it.
void WaitForKeyAfterRun(Program& p) {
  if (!p.state.exec.flags.Wait) return;
  tk::Backend& terminal = p.toolkit.backend();
  terminal.WriteReleasedBottomLine(kAnyKey, p.state.ui.live.mainHi);
  terminal.ReadKeyReleased();
  terminal.ClearReleasedBottomLine();
}

// The terminal back from the child, the main screen built again and the list read again, its
// marks and pointer put back where the entries are the same.
void RestoreScreen(Program& p, const SavedList& saved) {
  p.toolkit.backend().ReclaimTerminal();
  p.toolkit.Repaint();
  p.toolkit.TextAttr = 0x07;
  p.toolkit.ClrScr();
  filelist::BuildMainScreen(p);
  filelist::RereadList(p);
  // Tree mode goes on after the run, its help with it.
  if (p.state.view.treeModeActive) filelist::OpenTreeModeHelp(p);
  RestoreList(p, saved);
  core::RequestRedraw(p, core::kRedrawDisk);
}

// The run itself, in a quiet section: errors of a running command raise no popup. The result is
// the code of a list file that could not be written (and so of a command that did not run).
uint8_t RunQuietly(Program& p, std::string command) {
  calls::QuietSection quiet(p);
  auto& ex = p.state.exec;
  auto& flags = ex.flags;
  const std::string remembered = p.state.CurrentPath;
  ExpandRun(p, command);

  MenuBatch batch;
  bool runs = true;
  if (ex.menuCall && p.state.keys.NotAborted && !ex.listFileFailed) {
    runs = RunMenuSystem(p, command, batch);
  }
  const bool ranBatch = !batch.hostPath.empty();
  ex.menuCall = false;
  if (!p.state.keys.NotAborted || !runs || ex.listFileFailed) return CancelRun(p);

  if (flags.Res) {
    flags.NoCls = true;
    flags.Wait = false;
  }
  const bool normal = !flags.NoCls;
  SavedList saved;
  if (normal) saved = HandOverScreen(p);
  ChildCommand child = ChildFor(p, std::move(command), ranBatch);
  // A chooser run from the target dialog moves only the system's directory: the dialog reads
  // where it went and changes back itself, as it would after a DOS child's own change.
  const bool forTargetDialog = p.state.core.targetDialogActive && !normal;
  child.request.reportDirectory = flags.ChgSub || forTargetDialog;
  const sys::ChildResult result = RunChildCommand(p, child, normal, ranBatch);
  RemoveMenuBatch(p, batch);
  if (!normal) {
    AfterQuietRun(p, result, remembered, forTargetDialog);
    return 0;
  }

  if (flags.ChgSub) {
    AdoptDirectory(p, result);
  } else {
    paths::ChangeDir(p, remembered);
  }
  DeleteListFile(p);
  WaitForKeyAfterRun(p);
  RestoreScreen(p, saved);
  return 0;
}

}  // namespace

void RunCommand(Program& p, std::string command) {
  // A list file that cannot be written is the user's to know about: nothing ran.
  const uint8_t failure = RunQuietly(p, std::move(command));
  if (failure != 0) calls::RecordCall(p, fileops::fn::kCreate, failure);
}

bool RunFernwalk(Program& p, const std::string& args) {
  const std::string picker = FindProgram(p, kPicker);
  if (picker.empty()) return false;
  std::string command = ShellQuote(picker) + "{ChgSub NoCls}";
  if (p.toolkit.explode) command += " /E";
  if (!args.empty()) command += " " + args;
  RunCommand(p, command);
  return true;
}

void DosCommand(Program& p) { RunCommand(p, kDosCommand); }

void PatchCommand(Program& p) {
  std::string patch = p.settings.Patch.str();
  paths::BlankTrim(patch);
  if (patch.empty()) return;
  // The host's `patch` answers to PATCH.EXE, but it is no file patch program: given only a
  // file, it waits on the terminal for a diff, on a blank screen.
  const size_t blank = patch.find(' ');
  const std::string program = FindProgram(p, patch.substr(0, blank));
  const std::string base = program.substr(program.find_last_of('/') + 1);
  if (program.empty() || (base == kDiffPatcher && blank == std::string::npos)) {
    calls::RecordCall(p, fileops::fn::kExec, fileops::code::kNoPatchProgram);
    return;
  }
  RunCommand(p, patch + " {File}");
}

void PickerCommand(Program& p) {
  if (!RunFernwalk(p, "")) calls::RecordResult(p, fileops::code::kNoFernwalk);
}

void MenuCommand(Program& p) {
  if (FindProgram(p, kMenuProgram).empty()) return;
  p.state.exec.menuCall = true;
  RunCommand(p, kMenuMain);
}

}  // namespace exec
