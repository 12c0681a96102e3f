#include "core/main_loop.h"

#include <string>

#include "base/cp437.h"
#include "base/limits.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "config/program_file.h"
#include "core/dispatch.h"
#include "exec/fkey_table.h"
#include "exec/templates.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/help.h"
#include "ui/keyboard.h"
#include "tree/tree_mode.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace core {
namespace {

constexpr const char* kLcdOption = "/L";

std::string Cut(std::string s, size_t limit) {
  if (s.size() > limit) s.resize(limit);
  return s;
}

// The arguments as typed after the program name and the program's environment variable.
std::string BuildCommandLine(Program& p) {
  // The environment holds text in the host's encoding; the program's strings are code page 437.
  std::string line = p.arguments + " " + cp437::FromUtf8(p.system.GetEnv(kEnvironmentVariable));
  line = Cut(line, kMaxTextLength);
  paths::BlankTrim(line);
  paths::UpcaseStr(line);
  return line;
}

bool RemoveLcdOption(std::string& line) {
  bool found = false;
  for (auto at = line.find(kLcdOption); at != std::string::npos; at = line.find(kLcdOption)) {
    line.erase(at, 2);
    found = true;
  }
  return found;
}

// Finding BV9.SET asks every directory on PATH, which the first screen need not wait for. A
// failure to read it is reported as the start-up's first, as when it was read before the rest.
void LoadPendingFKeyTable(Program& p) {
  p.state.core.fkeyTablePending = false;
  fileops::DosStatus& dos = p.state.dos;
  const fileops::DosStatus held = dos;
  dos.ReportCode = 0;
  exec::LoadFKeyTable(p);
  const uint8_t code = dos.ReportCode;
  const uint8_t function = dos.ReportFunction;
  dos = held;
  if (code != 0) {
    dos.ReportCode = code;
    dos.ReportFunction = function;
    dos.reportEntry.clear();
  }
}

void RunOneCycle(Program& p) {
  auto& core = p.state.core;
  core.templateNamedMarked = false;
  core.targetDialogActive = false;
  p.state.dos.Failed = false;
  filelist::UpdateScreen(p);
  p.toolkit.Select(p.state.view.listWindow);
  ui::DrawPointerMarker(p);
  if (core.fkeyTablePending) {
    p.toolkit.Flush();  // the first screen is complete on the terminal before the table is read
    LoadPendingFKeyTable(p);
  }
  KeyCode key = ui::ReadCommandKey(p);
  if (!MoveCommand(p, key)) DispatchCommand(p, key);
  if (core.restartRequested) {
    // A failure the command held is still shown before the next key.
    const fileops::DosStatus held = p.state.dos;
    Restart(p);
    if (p.state.dos.ReportCode == 0) {
      p.state.dos.ReportCode = held.ReportCode;
      p.state.dos.ReportFunction = held.ReportFunction;
    }
    return;
  }
  // A command that removed the last entry causes one re-read; an empty directory does not.
  if (p.state.list.count == 0 && !p.state.list.emptyRead) filelist::RefreshList(p, false);
  ui::ClosePopupsLeftOpen(p);
}

void ExitSequence(Program& p) {
  ui::CloseAllWindows(p);
  if (p.toolkit.CurrentMode() != p.state.core.startVideoMode) {
    p.toolkit.SetMode(p.state.core.startVideoMode);
  }
  p.toolkit.SetCursorVisible(true);
  p.toolkit.Flush();
}

// A list file that a run keeping the screen left in the temporary directory waits for the next
// command; a restart forgets the state that names it, and the end has no next command.
void DeleteLeftListFile(Program& p) {
  if (!p.state.exec.listFileHost.empty()) exec::DeleteListFile(p);
}

}  // namespace

void StartUp(Program& p) {
  if (p.system.DosVersionMajor() < 3) {
    p.exitCode = kExitVersionTooOld;
    p.state.core.quit = true;
    return;
  }
  const uint16_t modeAtStart = p.toolkit.CurrentMode();
  p.state = State{};
  auto& core = p.state.core;
  p.state.keys.upcase = true;
  core.startVideoMode = modeAtStart;
  p.toolkit.HardwareCursor(core.savedCursorCol, core.savedCursorRow);
  core.listRightEdge = 34;
  core.screenRightEdge = p.toolkit.Cols();

  // Its DOS form (ProgramPath) is found when a save first shows it.
  core.programHostPath = p.system.ProgramHostPath();
  core.CommandLine = BuildCommandLine(p);
  core.LcdOption = RemoveLcdOption(core.CommandLine);
  config::ApplySettings(p);

  p.state.list.pointer = 1;
  paths::NoteCurrentDir(p);
  core.StartDirectory = p.state.CurrentPath;
  if (ui::MiniHelpShowsFKeyLabels(p)) {
    exec::LoadFKeyTable(p);
  } else {
    core.fkeyTablePending = true;
  }
  p.state.keys.PendingKey = kNoPendingKey;
  p.state.list.pointerRow = 1;
  p.state.list.top = 1;
  RequestRedraw(p, kRedrawList);

  ui::SetCursorVisible(p, 0);
  p.state.keys.NotAborted = true;
  core.quit = false;
  filelist::BuildMainScreen(p);
  p.toolkit.TextAttr = p.state.ui.live.mainDim;

  filelist::SetPathAndMask(p, core.CommandLine);
  if (p.state.dos.Failed) filelist::SetPathAndMask(p, core.StartDirectory);
  if (p.settings.TreeMode) {
    // Saved in tree mode: start in it.
    p.settings.TreeMode = 0;
    tree::ToggleTreeMode(p);
  } else {
    filelist::RefreshList(p, false);
  }
}

void Restart(Program& p) {
  ui::CloseAllWindows(p);
  DeleteLeftListFile(p);
  StartUp(p);
}


int MainLoop(Program& p) {
  StartUp(p);
  while (!p.state.core.quit) RunOneCycle(p);
  DeleteLeftListFile(p);
  if (p.exitCode == 0) ExitSequence(p);
  return p.exitCode;
}

}  // namespace core
