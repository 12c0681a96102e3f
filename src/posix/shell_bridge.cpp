#include "posix/shell_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/cp437.h"

namespace sys {
namespace {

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

}  // namespace

// A process cannot change its shell's directory: the shell function of contrib/bv9.sh reads
// the directory the program ended in from this file.
void WriteChosenDirectory(System& system, const std::string& currentPath) {
  std::string target = system.GetEnv("BV9_CHOOSEDIR");
  std::string host;
  if (target.empty() || system.HostPathOf(currentPath, host) != dos::kOk) return;
  // Plain POSIX writes: the iostreams would set up their locale machinery for one line.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  host += '\n';
  (void)!::write(fd, host.data(), host.size());
  ::close(fd);
}

// A shell user types host paths ("/srv/data", "../notes/*.txt"); the program takes DOS paths in
// code page 437. A host path is given in its DOS form, anything else as typed.
std::string DosFormOfArgument(System& system, std::string arg) {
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
    return (system.DosPathOfHost(absolute, dos) == dos::kOk ? dos : cp437::FromUtf8(arg)) +
           option;
  }
  // The last part is a mask (or a name still to come): only its directory is translated.
  const size_t slash = absolute.find_last_of('/');
  const std::string dir = slash == 0 ? "/" : absolute.substr(0, slash);
  if (system.DosPathOfHost(dir, dos) != dos::kOk) return cp437::FromUtf8(arg) + option;
  if (dos.back() != '\\') dos += '\\';
  return dos + cp437::FromUtf8(absolute.substr(slash + 1)) + option;
}

}  // namespace sys
