// The composition root: the POSIX services, the terminal, and one program over them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "core/system/cp437.h"
#include "core/system/posix_system.h"
#include "ui/toolkit/terminal_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

// A process cannot change its shell's directory: the shell function of contrib/bv9.sh reads
// the directory the program ended in from this file.
void WriteChosenDirectory(sys::System& system, const std::string& currentPath) {
  std::string target = system.GetEnv("BV9_CHOOSEDIR");
  std::string host;
  if (target.empty() || system.HostPathOf(currentPath, host) != sys::dos::kOk) return;
  // Plain POSIX writes: the iostreams would set up their locale machinery for one line.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  host += '\n';
  (void)!::write(fd, host.data(), host.size());
  ::close(fd);
}

bool IsLcdOption(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '/' && (arg[1] == 'L' || arg[1] == 'l');
}

bool HostEntryExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Only what is plainly a host path is taken as one: "/L" written straight after a DOS path
// ("C:\TP/L", "*.TXT/L") must reach the option rule with the path intact.
bool LooksLikeHostPath(const std::string& arg) {
  for (const char* start : {"/", "./", "../", "~/"}) {
    if (arg.rfind(start, 0) == 0) return true;
  }
  if (arg == "." || arg == ".." || arg == "~") return true;
  if (HostEntryExists(arg)) return true;
  // "work/*.txt": a relative host directory with a mask after it.
  const size_t slash = arg.find_last_of('/');
  return slash != std::string::npos && slash > 0 && HostEntryExists(arg.substr(0, slash));
}

// A shell user types host paths ("/srv/data", "../notes/*.txt"); the program takes DOS paths in
// code page 437. A host path is given in its DOS form, anything else as typed.
std::string DosFormOfArgument(sys::System& system, std::string arg) {
  if (IsLcdOption(arg) || !LooksLikeHostPath(arg)) return cp437::FromUtf8(arg);
  std::string option;
  if (arg.size() > 2 && IsLcdOption(arg.substr(arg.size() - 2)) && !HostEntryExists(arg)) {
    option = " /L";
    arg.resize(arg.size() - 2);
  }
  std::string absolute = arg;
  if (arg == "~" || arg.rfind("~/", 0) == 0) {
    absolute = system.GetEnv("HOME") + arg.substr(1);
  } else if (arg[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return cp437::FromUtf8(arg) + option;
    absolute = std::string(cwd) + "/" + arg;
  }
  std::string dos;
  if (HostEntryExists(absolute)) {
    return (system.DosPathOfHost(absolute, dos) == sys::dos::kOk ? dos : cp437::FromUtf8(arg)) +
           option;
  }
  // The last part is a mask (or a name still to come): only its directory is translated.
  const size_t slash = absolute.find_last_of('/');
  const std::string dir = slash == 0 ? "/" : absolute.substr(0, slash);
  if (system.DosPathOfHost(dir, dos) != sys::dos::kOk) return cp437::FromUtf8(arg) + option;
  if (dos.back() != '\\') dos += '\\';
  return dos + cp437::FromUtf8(absolute.substr(slash + 1)) + option;
}

}  // namespace

int main(int argc, char** argv) {
  sys::PosixSystem system(sys::PosixSystem::FromProcess());
  int exitCode = 0;
  {
    auto backend = tk::TerminalBackend::Open();
    if (!backend) return 2;
    tk::Toolkit toolkit(*backend);
    system.SetKeySource(&toolkit.Keys());
    system.SetTerminalControl(backend.get());
    Program p(config::ProgramSettings(), system, toolkit);
    // Quitting from the "please enlarge" screen ends as Q and Y do: in the start directory.
    backend->SetQuitHandler([&] {
      backend->ReleaseTerminal();
      WriteChosenDirectory(system, p.state.core.StartDirectory);
      std::exit(0);
    });
    for (int i = 1; i < argc; ++i) {
      if (i > 1) p.arguments += ' ';
      p.arguments += DosFormOfArgument(system, argv[i]);
    }
    exitCode = core::MainLoop(p);
    if (exitCode == 0) WriteChosenDirectory(system, p.state.CurrentPath);
  }
  if (exitCode == kExitVersionTooOld) std::printf("\n%s\n\n", kVersionTooOldMessage);
  return exitCode;
}
