#include "posix/shell_bridge.h"

#include <fcntl.h>
#include <unistd.h>

namespace sys {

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

namespace {

bool IsLcdOption(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '/' && (arg[1] == 'L' || arg[1] == 'l');
}

}  // namespace

// A shell user types host paths ("/srv/data", "../notes/*.txt"); the program takes DOS paths.
// An argument whose directory exists on the host is given in its DOS form, anything else as typed.
std::string DosFormOfArgument(sys::System& system, const std::string& arg) {
  const bool hostLike = arg.find('/') != std::string::npos || arg == "." || arg == "..";
  if (!hostLike || IsLcdOption(arg)) return arg;
  std::string absolute = arg;
  if (arg.rfind("~/", 0) == 0) {
    absolute = system.GetEnv("HOME") + arg.substr(1);
  } else if (arg[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return arg;
    absolute = std::string(cwd) + "/" + arg;
  }
  std::string dos;
  if (::access(absolute.c_str(), F_OK) == 0) {
    return system.DosPathOfHost(absolute, dos) == sys::dos::kOk ? dos : arg;
  }
  // The last part is a mask (or a name still to come): only its directory is translated.
  const size_t slash = absolute.find_last_of('/');
  const std::string dir = slash == 0 ? "/" : absolute.substr(0, slash);
  if (system.DosPathOfHost(dir, dos) != sys::dos::kOk) return arg;
  if (dos.back() != '\\') dos += '\\';
  return dos + absolute.substr(slash + 1);
}

}  // namespace sys
