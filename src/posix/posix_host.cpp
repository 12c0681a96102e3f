// The clock, memory, the environment in DOS form, the program file and the host files the program
// keeps.
#include "posix/posix_host.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/cp437.h"
#include "base/limits.h"
#include "posix/posix_util.h"

namespace sys {

uint8_t PosixHost::DosVersionMajor() { return 7; }

DateTime PosixHost::Now() {
  struct timespec ts {};
  if (clock_) {
    ts.tv_sec = static_cast<time_t>(clock_());
  } else {
    ::clock_gettime(CLOCK_REALTIME, &ts);
  }
  struct tm t {};
  localtime_r(&ts.tv_sec, &t);
  DateTime now;
  now.year = t.tm_year + 1900;
  now.month = t.tm_mon + 1;
  now.day = t.tm_mday;
  now.hour = t.tm_hour;
  now.minute = t.tm_min;
  now.second = t.tm_sec;
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  now.dayOfWeek = t.tm_wday;
  return now;
}

// Memory is never short here; a figure above the list buffer keeps every user content.
uint32_t PosixHost::LargestFreeBlock() { return 655360; }

// ---- environment -------------------------------------------------------------------------------

std::string PosixHost::GetEnv(const std::string& name) {
  std::string upper = DosUpper(name);
  if (upper == "PATH") {
    auto it = env_.vars.find("PATH");
    if (it == env_.vars.end()) return "";
    std::string out;
    for (const auto& dir : SplitOn(it->second, ':')) {
      std::string dosDir;
      if (DosPathOfHost(dir, dosDir) != dos::kOk) continue;  // outside every drive
      if (!out.empty()) out += ';';
      out += dosDir;
    }
    return out;
  }
  if (upper == "COMSPEC") {
    std::string shell = ShellPath(), dosShell;
    return DosPathOfHost(shell, dosShell) == dos::kOk ? dosShell : shell;
  }
  auto it = env_.vars.find(name);
  if (it != env_.vars.end()) return it->second;
  for (const auto& [key, value] : env_.vars) {
    if (DosUpper(key) == upper) return value;
  }
  return "";
}

std::string PosixHost::ProgramHostPath() {
  // The kernel's name for the program file is whole and free of links already: taken while it
  // still names that file, which costs two calls where resolving it costs one per component.
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n > 0 && n < static_cast<ssize_t>(sizeof buf) && buf[0] == '/') {
    std::string named(buf, static_cast<size_t>(n));
    struct stat at, running;
    if (::lstat(named.c_str(), &at) == 0 && S_ISREG(at.st_mode) &&
        ::stat("/proc/self/exe", &running) == 0 && at.st_dev == running.st_dev &&
        at.st_ino == running.st_ino) {
      return named;
    }
  }
  return RealPathOr("/proc/self/exe");
}

namespace {

// Every extended attribute the new file may take over from the old one (user.DOSATTRIB, ACLs,
// labels); one the file system or the user's rights refuse is left off.
void CopyExtendedAttributes(int from, int to) {
  ssize_t listSize = ::flistxattr(from, nullptr, 0);
  if (listSize <= 0) return;
  std::vector<char> names(static_cast<size_t>(listSize));
  listSize = ::flistxattr(from, names.data(), names.size());
  std::vector<char> value;
  for (ssize_t i = 0; i < listSize;) {
    const char* name = names.data() + i;
    i += static_cast<ssize_t>(std::strlen(name)) + 1;
    ssize_t n = ::fgetxattr(from, name, nullptr, 0);
    if (n < 0) continue;
    value.resize(static_cast<size_t>(n) + 1);
    n = ::fgetxattr(from, name, value.data(), value.size());
    if (n >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0);
  }
}

// A file that no name shows until it is complete, so that a killed save leaves nothing behind;
// where the file system has no unnamed files, a hidden name that is removed on failure.
int OpenUnnamedIn(const std::string& dir, std::string& fallbackName) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  fallbackName = dir + "/.bv9-replace-XXXXXX";
  return ::mkstemp(fallbackName.data());
}

// Gives the unnamed file a name of its own, from which it is renamed over the target.
int LinkUnnamed(int fd, const std::string& dir, std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "/.bv9-replace-%d-%d", static_cast<int>(::getpid()),
                  attempt);
    name = dir + suffix;
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

DosCode PosixHost::ReplaceHostFile(const std::string& hostPath, const std::string& contents) {
  const std::string target = RealPathOr(hostPath);
  struct stat st;
  const bool existed = ::stat(target.c_str(), &st) == 0;
  mode_t mode;
  if (existed) {
    // A file without its owner's write permission is read-only, also for root.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return dos::kAccessDenied;
    // Replacing one name of several would split the file in two.
    if (st.st_nlink > 1) return dos::kAccessDenied;
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  if (dir.empty()) dir = "/";
  std::string tempName;
  const int fd = OpenUnnamedIn(dir, tempName);
  if (fd < 0) return DosCodeOfErrno(errno, false);
  int error = 0;
  if (existed) {
    // The replacement keeps the owner and group; a set-id bit is kept only with its owner.
    struct stat mine;
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fstat(fd, &mine) != 0) {
      error = errno;
    } else {
      if (mine.st_uid != st.st_uid) mode &= ~mode_t{S_ISUID};
      if (mine.st_gid != st.st_gid) mode &= ~mode_t{S_ISGID};
    }
    const int old = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0) {
      CopyExtendedAttributes(old, fd);
      ::close(old);
    }
  }
  for (size_t done = 0; error == 0 && done < contents.size();) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    else done += static_cast<size_t>(n);
  }
  // After the writes: a write by an owner who is not root clears the set-id bits.
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0 && tempName.empty()) error = LinkUnnamed(fd, dir, tempName);
  if (::close(fd) != 0 && error == 0) error = errno;
  // The rename puts the new file in place whole, also over a program that is running.
  if (error == 0 && ::rename(tempName.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    if (!tempName.empty()) ::unlink(tempName.c_str());
    return DosCodeOfErrno(error);
  }
  return dos::kOk;
}

DosCode PosixHost::ReadHostFile(const std::string& hostPath, std::string& contents) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosCodeOfErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return dos::kAccessDenied;
  }
  contents.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return error == EIO ? DosCode{dos::kReadFault} : DosCodeOfErrno(error);
    }
    if (n == 0) break;
    contents.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return dos::kOk;
}

DosCode PosixHost::CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
                                           const std::string& suffix, const std::string& contents,
                                           std::string& hostPath) {
  std::string name = hostDir;
  if (name.empty() || name.back() != '/') name += '/';
  name += stem + "XXXXXX" + suffix;
  // mkstemps makes the file with O_EXCL and mode 0600: nothing another user placed there (a
  // link, a file of theirs) is opened in its stead.
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return DosCodeOfErrno(errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  int error = 0;
  for (size_t done = 0; error == 0 && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    else done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(name.c_str());
    return error == ENOSPC ? DosCode{dos::kWriteFault} : DosCodeOfErrno(error);
  }
  hostPath = name;
  return dos::kOk;
}

DosCode PosixHost::MakePrivateHostDirectory(const std::string& parent, std::string& made) {
  std::string name = JoinHost(parent, "bv9-XXXXXX");
  if (::mkdtemp(name.data()) == nullptr) return DosCodeOfErrno(errno, false);
  made = name;
  return dos::kOk;
}

bool PosixHost::HostDirectoryWritable(const std::string& hostDir) {
  struct stat st;
  // A directory without its owner's write permission is read-only, also for root.
  return ::stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
         ::access(hostDir.c_str(), W_OK | X_OK) == 0;
}

DosCode PosixHost::RemoveHostEntry(const std::string& hostPath) {
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  const int rc = S_ISDIR(st.st_mode) ? ::rmdir(hostPath.c_str()) : ::unlink(hostPath.c_str());
  return rc == 0 ? dos::kOk : DosCodeOfErrno(errno);
}

}  // namespace sys
