// The composition root: the POSIX services, the terminal, and one program over them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/program.h"
#include "base/settings.h"
#include "config/program_file.h"
#include "core/main_loop.h"
#include "core/usage.h"
#include "posix/posix_system.h"
#include "posix/shell_bridge.h"
#include "terminal/terminal_backend.h"
#include "ui/toolkit/toolkit.h"

int main(int argc, char** argv) {
  if (core::AnswerInformationOptions(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
  sys::PosixSystem system(sys::PosixSystem::FromProcess());
  if (argc == 3 && std::string(argv[1]) == core::kTakeSettingsOption) {
    const std::string failure = config::TakeSettingsFrom(system, argv[2], system.ProgramHostPath());
    if (failure.empty()) return 0;
    std::fprintf(stderr, "bv9: %s: %s\n", core::kTakeSettingsOption, failure.c_str());
    return 1;
  }
  int exitCode = 0;
  std::string endPath;
  bool intoCurrent = false;
  {
    auto backend = tk::TerminalBackend::Open();
    if (!backend) return 2;
    tk::Toolkit toolkit(*backend);
    system.SetTerminalControl(backend.get());
    Program p(config::ProgramSettings(), system, toolkit);
    // Quitting from the "please enlarge" screen ends as Q and Y do: in the start directory.
    backend->SetQuitHandler([&] {
      backend->ReleaseTerminal();
      const bool written = sys::WriteChosenDirectory(system, p.state.core.StartDirectory);
      std::exit(written ? 0 : kExitChosenDirectoryUnwritten);
    });
    for (int i = 1; i < argc; ++i) {
      if (i > 1) p.arguments += ' ';
      p.arguments += sys::DosFormOfArgument(system, argv[i]);
    }
    exitCode = core::MainLoop(p);
    endPath = p.state.CurrentPath;
    intoCurrent = p.state.core.quitIntoCurrent;
  }
  // The terminal is the shell's again before the file is written: nothing here can hold it.
  if (exitCode == 0 && !sys::WriteChosenDirectory(system, endPath)) {
    exitCode = kExitChosenDirectoryUnwritten;
  }
  if (exitCode == 0 && intoCurrent) sys::HintShellFunction(system);
  if (exitCode == kExitVersionTooOld) std::printf("\n%s\n\n", kVersionTooOldMessage);
  return exitCode;
}
