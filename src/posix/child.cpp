// Children: host programs and the shell, started in the program's current directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "posix/posix_children.h"
#include "posix/posix_util.h"

namespace sys {
namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
// Commands are written for the POSIX shell (names in them are quoted its way), whatever the
// user's interactive shell is.
constexpr const char* kCommandShell = "/bin/sh";
// Where a child reports the directory it ends in, as this program does for its own shell.
constexpr const char* kChooseDirVariable = "BV9_CHOOSEDIR";

// The regular-file test matters because a directory usually passes X_OK as well, there meaning
// search permission. stat follows symbolic links, so a link to an executable counts.
bool Runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Changes only ASCII letters, whatever the locale, so the bytes of a multibyte UTF-8 character
// pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Compares device and inode rather than text, so two paths or a symbolic link leading to one file
// match. If either path cannot be examined the answer is false.
bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool PosixChildren::ResolveProgram(const std::string& program, std::string& hostPath) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) {
    hostPath = program;
    return Runnable(hostPath);
  }
  if (program.find_first_of("\\:") != std::string::npos) {
    return HostPathOf(program, hostPath) == dos::kOk && Runnable(hostPath);
  }
  // A DOS program name answers to the host executable: FW.EXE is found as fw.
  std::vector<std::string> names = {program, Lower(program)};
  std::string upper = DosUpper(program);
  for (const char* ext : {".EXE", ".COM", ".BAT"}) {
    size_t n = std::strlen(ext);
    if (upper.size() > n && upper.compare(upper.size() - n, n, ext) == 0) {
      names.push_back(program.substr(0, program.size() - n));
      names.push_back(Lower(program.substr(0, program.size() - n)));
    }
  }
  auto it = env_.vars.find("PATH");
  std::string path = it != env_.vars.end() ? it->second : kDefaultPath;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = HostDir(current_, drives_[current_].cwd);
    for (const auto& name : names) {
      std::string candidate = JoinHost(dir, name);
      if (Runnable(candidate)) {
        hostPath = candidate;
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

namespace {

// The environment the program was started with, the extra variables in place of their own:
// nothing of the program's own leaks in.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& vars,
                                          const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : vars) {
    bool replaced = false;
    for (const auto& extra : extraEnv) {
      replaced = replaced || extra.compare(0, key.size() + 1, key + "=") == 0;
    }
    if (!replaced) envStrings.push_back(key + "=" + value);
  }
  envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
  return envStrings;
}

// The child's side of the fork: a fresh process's signals, only the terminal's descriptors, the
// directory, the program. A failure to start goes back through `report` as its errno.
[[noreturn]] void ExecChild(int report, const std::string& cwd, const std::string& path,
                            char** args, char** envp) {
  // Every disposition and the mask as a fresh process has them, whatever the program set.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Only the terminal's three descriptors reach the child.
#ifdef CLOSE_RANGE_CLOEXEC
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
#endif
  {
    long limit = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (limit > 0 ? limit : 65536); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  (void)::chdir(cwd.c_str());
  ::execve(path.c_str(), args, envp);
  if (errno == ENOEXEC) {
    // A script without a "#!" line runs under the shell, as execvp would run it.
    std::vector<char*> shArgs = {const_cast<char*>("sh"), const_cast<char*>(path.c_str())};
    for (size_t i = 1; args[i] != nullptr; ++i) shArgs.push_back(args[i]);
    shArgs.push_back(nullptr);
    ::execve(kCommandShell, shArgs.data(), envp);
  }
  int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// The parent's side: the errno the child reported when it could not start (0 when it started),
// and its status once it ends. Closes the writing end of `report`.
int AwaitChild(pid_t pid, int report[2], int& status) {
  int startError = 0;
  ::close(report[1]);
  report[1] = -1;
  ssize_t n;
  do {
    n = ::read(report[0], &startError, sizeof startError);
  } while (n < 0 && errno == EINTR);
  if (n != sizeof startError) startError = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return startError;
}

}  // namespace

DosCode PosixChildren::Spawn(const std::string& path, const std::vector<std::string>& argv,
                             int& exitCode, const std::vector<std::string>& extraEnv,
                             bool terminalReleased) {
  std::vector<std::string> envStrings = ChildEnvironment(env_.vars, extraEnv);
  std::vector<char*> envp, args;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (auto& a : argvCopy) args.push_back(a.data());
  args.push_back(nullptr);
  std::string cwd = HostDir(current_, drives_[current_].cwd);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return DosCodeOfErrno(errno);
  const bool handOver = terminal_ != nullptr && !terminalReleased;
  if (handOver) terminal_->ReleaseTerminal();
  // The child owns Ctrl-C and Ctrl-\ while it runs; the program waits through them.
  struct sigaction ignore {}, savedInt {}, savedQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &savedInt);
  ::sigaction(SIGQUIT, &ignore, &savedQuit);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ExecChild(report[1], cwd, path, args.data(), envp.data());
  }
  int startError = 0;
  int status = 0;
  if (pid < 0) {
    startError = errno;
  } else {
    startError = AwaitChild(pid, report, status);
  }
  ::close(report[0]);
  if (report[1] >= 0) ::close(report[1]);
  ::sigaction(SIGINT, &savedInt, nullptr);
  ::sigaction(SIGQUIT, &savedQuit, nullptr);
  if (handOver) terminal_->ReclaimTerminal();

  if (pid < 0) return startError == ENOMEM || startError == EAGAIN ? dos::kNoMemory
                                                                   : DosCodeOfErrno(startError);
  if (startError != 0) {
    exitCode = 0;
    if (startError == ENOENT || startError == ENOTDIR) return dos::kFileNotFound;
    return DosCodeOfErrno(startError);
  }
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return dos::kOk;
}

DosCode PosixChildren::RunProgram(const std::string& program, const std::vector<std::string>& args,
                                int& exitCode) {
  std::string host;
  if (!ResolveProgram(program, host)) return dos::kFileNotFound;
  // "COMSPEC /C command" is the shell running one command.
  if (SameHostFile(host, ShellPath()) && !args.empty() && (args[0] == "/C" || args[0] == "/c")) {
    std::string command;
    for (size_t i = 1; i < args.size(); ++i) {
      if (i > 1) command += ' ';
      command += args[i];
    }
    return RunShell(command, exitCode);
  }
  std::vector<std::string> argv = {host.substr(host.find_last_of('/') + 1)};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(host, argv, exitCode);
}

DosCode PosixChildren::RunShell(const std::string& command, int& exitCode) {
  return Spawn(kCommandShell, {"sh", "-c", command}, exitCode);
}

DosCode PosixChildren::RunChild(const ChildRequest& request, ChildResult& result) {
  result = ChildResult{};
  std::vector<std::string> extraEnv;
  std::string reportFile;
  if (request.reportDirectory) {
    auto it = env_.vars.find("TMPDIR");
    std::string dir = it != env_.vars.end() && !it->second.empty() ? it->second : "/tmp";
    std::string name = JoinHost(dir, "bv9-dir.XXXXXX");
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      reportFile = name;
      extraEnv.push_back(std::string(kChooseDirVariable) + "=" + reportFile);
    }
  }
  DosCode code;
  if (request.program.empty()) {
    std::string command = request.command;
    // The shell's own last directory, also after an "exit" in the command.
    if (!reportFile.empty()) {
      command = "trap 'pwd -P >\"$" + std::string(kChooseDirVariable) + "\"' EXIT\n" + command;
    }
    code = Spawn(kCommandShell, {"sh", "-c", command}, result.exitCode, extraEnv,
                 request.terminalReleased);
  } else {
    std::vector<std::string> argv = {request.program.substr(request.program.find_last_of('/') + 1)};
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    code = Spawn(request.program, argv, result.exitCode, extraEnv, request.terminalReleased);
  }
  if (!reportFile.empty()) {
    std::string text;
    if (ReadHostFile(reportFile, text) == dos::kOk) {
      // One line end closes the name; a name may itself end in a line end.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty() && text[0] == '/') result.finalDirectory = text;
    }
    ::unlink(reportFile.c_str());
  }
  return code;
}

std::string PosixChildren::LocateFile(const std::string& name, bool program, bool currentFirst) {
  if (name.empty()) return "";
  auto fits = [program](const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(path.c_str(), program ? X_OK : R_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return fits(name) ? name : "";
  if (name.find_first_of("\\:") != std::string::npos) {
    std::string host;
    return HostPathOf(name, host) == dos::kOk && fits(host) ? host : "";
  }
  std::vector<std::string> names = {name, Lower(name)};
  if (program) {
    std::string upper = DosUpper(name);
    for (const char* ext : {".EXE", ".COM", ".BAT"}) {
      size_t n = std::strlen(ext);
      if (upper.size() > n && upper.compare(upper.size() - n, n, ext) == 0) {
        names.push_back(name.substr(0, name.size() - n));
        names.push_back(Lower(name.substr(0, name.size() - n)));
      }
    }
  }
  std::vector<std::string> dirs;
  if (currentFirst) dirs.push_back(HostDir(current_, drives_[current_].cwd));
  auto it = env_.vars.find("PATH");
  const std::string path = it != env_.vars.end() ? it->second : kDefaultPath;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    dirs.push_back(dir.empty() ? HostDir(current_, drives_[current_].cwd) : dir);
    start = end + 1;
  }
  // The companion programs are installed beside this one.
  std::string self = ProgramHostPath();
  size_t slash = self.find_last_of('/');
  if (slash != std::string::npos) dirs.push_back(slash == 0 ? "/" : self.substr(0, slash));
  for (const auto& dir : dirs) {
    for (const auto& candidate : names) {
      std::string found = JoinHost(dir, candidate);
      if (fits(found)) return found;
    }
  }
  return "";
}

}  // namespace sys
