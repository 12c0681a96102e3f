#include "posix/shell_bridge.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/cp437.h"

namespace sys {
namespace {

bool IsLcdOption(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '/' && (arg[1] == 'L' || arg[1] == 'l');
}

bool HostEntryExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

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

// A process cannot change its shell's directory: the shell function of contrib/bv9.sh reads
// the directory the program ended in from this file.
// The name ends in one newline, which the reader removes; a newline of the name itself is kept.
bool WriteChosenDirectory(System& system, const std::string& currentPath) {
  const std::string target = system.GetEnv("BV9_CHOOSEDIR");
  std::string host;
  if (target.empty() || system.HostPathOf(currentPath, host) != dos::kOk) return true;
  host += '\n';
  // Never blocks and never writes into anything but a file: a FIFO or a device named here
  // would hold the exit (or take the text somewhere else).
  int error = 0;
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0) {
    error = errno;
  } else if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else if (::ftruncate(fd, 0) != 0) {
    error = errno;
  } else {
    for (size_t done = 0; error == 0 && done < host.size();) {
      const ssize_t n = ::write(fd, host.data() + done, host.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  std::fprintf(stderr, "bv9: cannot write the directory to BV9_CHOOSEDIR \"%s\": %s\n",
               target.c_str(), error == EINVAL ? "not a regular file" : std::strerror(error));
  return false;
}

std::string AbsoluteHostPath(HostEnvironment& host, const std::string& arg) {
  if (arg == "~" || arg.rfind("~/", 0) == 0) return host.GetEnv("HOME") + arg.substr(1);
  if (!arg.empty() && arg[0] == '/') return arg;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return "";
  return std::string(cwd) + "/" + arg;
}

void HintShellFunction(System& system) {
  if (!system.GetEnv("BV9_CHOOSEDIR").empty()) return;
  // Installed, the function lies in share/bv9 beside the program's bin directory.
  std::string script = "contrib/bv9.sh";
  const std::string self = system.ProgramHostPath();
  const size_t slash = self.find_last_of('/');
  if (slash != std::string::npos) {
    const std::string installed = self.substr(0, slash) + "/../share/bv9/bv9.sh";
    char resolved[PATH_MAX];
    if (::realpath(installed.c_str(), resolved) != nullptr) script = resolved;
  }
  std::fprintf(stderr,
               "bv9: your shell stays in its own directory: to quit into the current one with C,\n"
               "load the shell function first (and from your shell's start-up file):\n"
               "    . %s\n",
               script.c_str());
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
  const std::string absolute = AbsoluteHostPath(system, arg);
  if (absolute.empty()) return cp437::FromUtf8(arg) + option;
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
