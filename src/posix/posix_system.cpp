// Drives, directories, path resolution, disk figures, the clock and the environment.
#include "posix/posix_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/cp437.h"
#include "base/limits.h"
#include "posix/posix_util.h"
#include "posix/shell_bridge.h"

extern char** environ;

namespace sys {
namespace {


std::string RealPathOr(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (root.empty()) return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

bool EndsWithProgramExtension(const std::string& upper) {
  if (upper.size() < 5) return false;
  std::string ext = upper.substr(upper.size() - 4);
  return ext == ".EXE" || ext == ".COM";
}

// A directory nothing has read yet is read only as far as one name: an alias depends on the names
// before it alone, so this gives it the alias a whole read would, and the table goes on from
// there when something asks for more. Start-up passes through directories such as /tmp this way
// without naming everything in them.
void ReadAliasesUpTo(AliasTable& aliases, const std::string& hostDir, const std::string& name) {
  AliasTable::Dir& dir = aliases.Of(hostDir);
  if (dir.size() != 0 || dir.complete || dir.resumeAt != 0) return;
  const int fd = ::open(hostDir.empty() ? "/" : hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  std::vector<std::string> names;
  off_t next = 0;
  bool found = false;
  if (::fstat(fd, &st) == 0) {
    // About a hundred names a read: most directories on the way end the search in one.
    constexpr size_t kChunk = 4096;
    alignas(8) char chunk[kChunk];
    while (!found) {
      long n;
      do {
        n = ::syscall(SYS_getdents64, fd, chunk, kChunk);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) break;
      for (long at = 0; at < n && !found;) {
        auto* e = reinterpret_cast<struct dirent64*>(chunk + at);
        at += e->d_reclen;
        next = e->d_off;
        const char* entry = e->d_name;
        if (entry[0] == '.' && (entry[1] == 0 || (entry[1] == '.' && entry[2] == 0))) continue;
        names.emplace_back(entry);
        found = names.back() == name;
      }
    }
  }
  ::close(fd);
  if (!found) return;  // the table reads it in its own way
  dir.scanned = st.st_mtim;
  AliasTable::Add(dir, names);
  dir.resumeAt = next;
}

}  // namespace

PosixSystem::Environment PosixSystem::FromProcess() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) != nullptr) env.cwd = buf;
  return env;
}

PosixSystem::PosixSystem(Environment env) : env_(std::move(env)) {
  for (int d = 0; d < 26; ++d) {
    auto it = env_.vars.find(std::string("BV9_DRIVE_") + static_cast<char>('A' + d));
    std::string root;
    if (it != env_.vars.end() && !it->second.empty()) {
      // Made absolute once: a relative root must not change meaning as the directory changes.
      std::string named = it->second;
      if (named[0] != '/') named = env_.cwd + "/" + named;
      struct stat st;
      if (::stat(named.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        root = RealPathOr(named);
      } else if (d == 2) {
        root = "/";  // the program cannot run without C:
      } else {
        continue;  // a root that does not exist is no drive
      }
    } else if (d == 2) {
      root = "/";
    } else {
      continue;
    }
    while (!root.empty() && root.back() == '/') root.pop_back();
    drives_[d].exists = true;
    drives_[d].root = root;
  }

  // The start drive is the one whose root holds the working directory most closely.
  std::string cwd = RealPathOr(env_.cwd);
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    if (!drives_[d].exists || !IsUnder(cwd, drives_[d].root)) continue;
    if (best < 0 || drives_[d].root.size() > drives_[best].root.size()) best = d;
  }
  current_ = best >= 0 ? best : 2;
  if (best >= 0) {
    drives_[best].cwd = SplitOn(cwd.substr(drives_[best].root.size()), '/');
    while (!drives_[best].cwd.empty() && DosForm(best, drives_[best].cwd).size() > kMaxPathLength) {
      drives_[best].cwd.pop_back();
    }
  }
  FollowCurrentDirectory();
}

PosixSystem::~PosixSystem() { ReapAbandonedPrinters(); }

void PosixSystem::ReapAbandonedPrinters() {
  std::erase_if(abandonedPrinters_, [](pid_t pid) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    return waited == pid || (waited < 0 && errno == ECHILD);
  });
}

void PosixSystem::SetTerminalControl(TerminalControl* terminal) { terminal_ = terminal; }
void PosixSystem::SetClock(std::function<int64_t()> unixSeconds) { clock_ = std::move(unixSeconds); }

uint8_t PosixSystem::DosVersionMajor() { return 7; }

// ---- paths -------------------------------------------------------------------------------------

std::string PosixSystem::HostDir(int drive, const std::vector<std::string>& comps) const {
  std::string dir = drives_[drive].root;
  for (const auto& c : comps) dir += "/" + c;
  return dir.empty() ? "/" : dir;
}

std::string PosixSystem::HostPath(const Located& loc) const {
  return loc.isRoot ? HostDir(loc.drive, {}) : JoinHost(HostDir(loc.drive, loc.parent), loc.name);
}

std::string PosixSystem::DosForm(int drive, const std::vector<std::string>& comps) {
  std::string form = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  std::vector<std::string> walked;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i > 0) form += '\\';
    const std::string dir = HostDir(drive, walked);
    ReadAliasesUpTo(aliases_, dir, comps[i]);
    form += aliases_.AliasOf(dir, comps[i]);
    walked.push_back(comps[i]);
  }
  return form;
}

PosixSystem::Lookup PosixSystem::FindComponent(const std::string& hostDir,
                                               const std::string& typed, std::string& host,
                                               bool byAlias) {
  AliasTable::Dir& dir = aliases_.Of(hostDir);
  std::string upper = DosUpper(typed);
  auto present = [&hostDir](const std::string& name) {
    struct stat st;
    return ::lstat(JoinHost(hostDir, name).c_str(), &st) == 0;
  };
  auto byName = [&]() {
    uint32_t i = dir.FindUpper(upper);
    if (i == AliasTable::Dir::kNone) return false;
    if (present(std::string(dir.Host(i)))) return host = dir.Host(i), true;
    // The first name of that spelling is gone; another may differ from it only in case.
    for (uint32_t k = 0; k < dir.size(); ++k) {
      std::string name(dir.Host(k));
      if (DosUpper(cp437::FromUtf8(name)) == upper && present(name)) return host = name, true;
    }
    return false;
  };
  for (int pass = 0; pass < 2; ++pass) {
    do {
      uint32_t i = byAlias ? dir.FindAlias(upper) : AliasTable::Dir::kNone;
      if (i != AliasTable::Dir::kNone) {
        host = dir.Host(i);
        // An alias stays with its file: when that file is gone, the alias names nothing else.
        return present(host) ? Lookup::kFound : Lookup::kGone;
      }
      if (byName()) return Lookup::kFound;
    } while (aliases_.ReadMore(hostDir, dir));
    if (pass == 0) {
      aliases_.Refresh(hostDir, dir, hostDir == checkedDir_.host ? &checkedDir_.st : nullptr);
    }
  }
  // A DOS program name answers to a host executable without an extension (FW.EXE -> fw).
  if (byAlias && EndsWithProgramExtension(upper)) {
    std::string base = upper.substr(0, upper.size() - 4);
    std::string candidate;
    if (uint32_t i = dir.FindAlias(base); i != AliasTable::Dir::kNone) {
      candidate = dir.Host(i);
    } else if (uint32_t u = dir.FindUpper(base); u != AliasTable::Dir::kNone) {
      candidate = dir.Host(u);
    }
    struct stat st;
    if (!candidate.empty() && candidate.find('.') == std::string::npos &&
        ::stat(JoinHost(hostDir, candidate).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & 0111) != 0) {
      host = candidate;
      return Lookup::kFound;
    }
  }
  return Lookup::kMissing;
}

DosCode PosixSystem::Locate(const std::string& path, Located& out) {
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  int drive = current_;
  size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':') {
    uint8_t letter = DosUpper(static_cast<uint8_t>(p[0]));
    if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
    drive = letter - 'A';
    pos = 2;
  }
  if (!drives_[drive].exists) return dos::kInvalidDrive;
  std::string rest = p.substr(pos);
  std::vector<std::string> comps;
  if (rest.empty() || rest[0] != '\\') comps = drives_[drive].cwd;
  std::vector<std::string> parts = SplitOn(rest, '\\');

  out = Located{};
  out.drive = drive;
  // The checked directory serves only this lookup: afterwards the directory may change.
  struct ForgetChecked {
    CheckedDir& checked;
    ~ForgetChecked() { checked.host.clear(); }
  } forget{checkedDir_};
  checkedDir_.host.clear();
  std::string typedLast;
  bool named = false;
  // The directories on the way were found before: one stat of the directory (is it still the
  // same one?) stands for a lookup and a stat per component. A copy of many files asks for the
  // same target directory again and again.
  std::string dirKey;
  size_t first = 0;
  if (parts.size() > 1) {
    dirKey = std::to_string(drive);
    if (!comps.empty()) {
      for (const auto& c : comps) dirKey += "/" + c;
    }
    dirKey += '|';
    for (size_t i = 0; i + 1 < parts.size(); ++i) dirKey += DosUpper(parts[i]) + '\\';
    auto hit = dirCache_.find(dirKey);
    struct stat st;
    if (hit != dirCache_.end() && ::stat(HostDir(drive, hit->second.comps).c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_dev == hit->second.dev && st.st_ino == hit->second.ino) {
      comps = hit->second.comps;
      first = parts.size() - 1;
      dirKey.clear();
      checkedDir_.host = HostDir(drive, comps);
      checkedDir_.st = st;
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (last && !dirKey.empty()) {
      struct stat st;
      if (::stat(HostDir(drive, comps).c_str(), &st) == 0) {
        if (dirCache_.size() >= kDirCacheSize) dirCache_.clear();
        dirCache_[dirKey] = DirCacheEntry{comps, st.st_dev, st.st_ino};
      }
    }
    if (part == ".") continue;
    if (part == "..") {
      // A path never climbs above its drive's root.
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    if (!last && HasWildcard(part)) return dos::kPathNotFound;
    std::string hostDir = HostDir(drive, comps);
    std::string host;
    Lookup found = FindComponent(hostDir, part, host);
    if (!last) {
      struct stat st;
      if (found != Lookup::kFound || ::stat(JoinHost(hostDir, host).c_str(), &st) != 0 ||
          !S_ISDIR(st.st_mode)) {
        return dos::kPathNotFound;
      }
      comps.push_back(host);
      continue;
    }
    out.parent = comps;
    out.name = found == Lookup::kMissing ? cp437::ToUtf8(part) : host;
    out.exists = found == Lookup::kFound;
    out.gone = found == Lookup::kGone;
    typedLast = part;
    named = true;
  }
  if (!named) {
    if (comps.empty()) {
      out.isRoot = true;
      out.exists = true;
      return dos::kOk;
    }
    out.name = comps.back();
    comps.pop_back();
    out.parent = comps;
    struct stat st;
    out.exists = ::lstat(HostPath(out).c_str(), &st) == 0;
    typedLast = aliases_.AliasOf(HostDir(drive, out.parent), out.name);
  }
  std::string form = DosForm(drive, out.parent);
  if (form.back() != '\\') form += '\\';
  form += out.exists || out.gone ? aliases_.AliasOf(HostDir(drive, out.parent), out.name)
                                 : DosUpper(typedLast);
  // A path is never cut and then used: too long is not found.
  if (form.size() > kMaxPathLength) return dos::kPathNotFound;
  return dos::kOk;
}

DosCode PosixSystem::LocateExisting(const std::string& path, Located& out) {
  DosCode code = Locate(path, out);
  if (code == dos::kInvalidDrive) return dos::kPathNotFound;
  if (code != dos::kOk) return code;
  return out.exists ? dos::kOk : dos::kFileNotFound;
}

void PosixSystem::FollowCurrentDirectory() {
  // Children start where the program's current directory is.
  std::string dir = HostDir(current_, drives_[current_].cwd);
  if (::chdir(dir.c_str()) != 0) {
    dir = HostDir(current_, {});
    if (::chdir(dir.c_str()) != 0) dir.clear();
  }
  cwdHost_ = dir;
}

// ---- drives and directories --------------------------------------------------------------------

int PosixSystem::CurrentDrive() { return current_; }

bool PosixSystem::DriveExists(int drive) {
  return drive >= 0 && drive < 26 && drives_[drive].exists;
}

DosCode PosixSystem::SelectDrive(int drive) {
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  current_ = drive;
  FollowCurrentDirectory();
  return dos::kOk;
}

DosCode PosixSystem::GetCurrentDirectory(int driveNumber, std::string& dir) {
  int drive = driveNumber == 0 ? current_ : driveNumber - 1;
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  dir = DosForm(drive, drives_[drive].cwd).substr(3);
  return dos::kOk;
}

DosCode PosixSystem::ChangeDirectory(const std::string& path) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return dos::kPathNotFound;
  struct stat st;
  if (!loc.exists || ::stat(HostPath(loc).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return dos::kPathNotFound;
  }
  std::vector<std::string> comps = loc.parent;
  if (!loc.isRoot) comps.push_back(loc.name);
  if (loc.drive == current_) {
    std::string dir = HostDir(loc.drive, comps);
    if (::chdir(dir.c_str()) != 0) {
      return errno == EACCES ? dos::kAccessDenied : dos::kPathNotFound;
    }
    cwdHost_ = dir;
  } else if (::access(HostDir(loc.drive, comps).c_str(), X_OK) != 0) {
    return dos::kAccessDenied;
  }
  drives_[loc.drive].cwd = std::move(comps);
  return dos::kOk;
}

DosCode PosixSystem::MakeDirectory(const std::string& path) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return dos::kPathNotFound;
  if (loc.isRoot || loc.exists) return dos::kAccessDenied;
  if (HasWildcard(loc.name)) return dos::kPathNotFound;
  std::string dir = HostDir(loc.drive, loc.parent);
  if (::mkdir(JoinHost(dir, loc.name).c_str(), 0777) != 0) return DosCodeOfErrno(errno, false);
  aliases_.Made(dir, loc.name);
  return dos::kOk;
}

DosCode PosixSystem::RemoveDirectory(const std::string& path) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return dos::kPathNotFound;
  if (!loc.exists) return dos::kPathNotFound;
  if (loc.isRoot) return dos::kAccessDenied;
  std::vector<std::string> comps = loc.parent;
  comps.push_back(loc.name);
  if (drives_[loc.drive].cwd == comps) return dos::kCurrentDirectory;
  std::string host = HostPath(loc);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos::kPathNotFound;
  if (IsReadOnly(host)) return dos::kAccessDenied;
  if (::rmdir(host.c_str()) != 0) return DosCodeOfErrno(errno, false);
  return dos::kOk;
}

DosCode PosixSystem::TrueName(const std::string& path, std::string& canonical) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return code;
  canonical = DosForm(loc.drive, loc.parent);
  if (!loc.isRoot) {
    if (canonical.back() != '\\') canonical += '\\';
    std::string typed = path.substr(path.find_last_of("\\/:") == std::string::npos
                                        ? 0
                                        : path.find_last_of("\\/:") + 1);
    canonical += loc.exists || loc.gone
                     ? aliases_.AliasOf(HostDir(loc.drive, loc.parent), loc.name)
                     : DosUpper(typed);
  }
  return dos::kOk;
}

DosCode PosixSystem::LogicalDriveMap(int driveNumber, int& mappedDrive) {
  int drive = driveNumber == 0 ? current_ : driveNumber - 1;
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  mappedDrive = 0;
  return dos::kOk;
}

// ---- space, clock, memory ----------------------------------------------------------------------

DosCode PosixSystem::DiskFree(int driveNumber, DiskSpace& space) {
  int drive = driveNumber == 0 ? current_ : driveNumber - 1;
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  struct statvfs vfs;
  if (::statvfs(HostDir(drive, drives_[drive].cwd).c_str(), &vfs) != 0 &&
      ::statvfs(HostDir(drive, {}).c_str(), &vfs) != 0) {
    return DosCodeOfErrno(errno, false);
  }
  uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  if (unit % 512 == 0) {
    space.bytesPerSector = 512;
    space.sectorsPerCluster = static_cast<uint32_t>(unit / 512);
  } else {
    space.bytesPerSector = static_cast<uint32_t>(unit);
    space.sectorsPerCluster = 1;
  }
  space.freeClusters = vfs.f_bavail;
  space.totalClusters = vfs.f_blocks;
  return dos::kOk;
}

DateTime PosixSystem::Now() {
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
uint32_t PosixSystem::LargestFreeBlock() { return 655360; }

// ---- environment -------------------------------------------------------------------------------

std::string PosixSystem::GetEnv(const std::string& name) {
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

// ---- host bridges ------------------------------------------------------------------------------

DosCode PosixSystem::HostPathOf(const std::string& path, std::string& hostPath) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return code;
  hostPath = HostPath(loc);
  return dos::kOk;
}

DosCode PosixSystem::DosPathOfHost(const std::string& hostPath, std::string& path) {
  if (hostPath.empty() || hostPath[0] != '/') return dos::kPathNotFound;
  std::string real = RealPathOr(hostPath);
  if (real == hostPath) {
    // A name that does not exist yet: its directory is what must be real.
    size_t slash = hostPath.find_last_of('/');
    std::string dir = slash == 0 ? "/" : hostPath.substr(0, slash);
    std::string realDir = RealPathOr(dir);
    real = JoinHost(realDir == "/" ? "" : realDir, hostPath.substr(slash + 1));
  }
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    if (!drives_[d].exists || !IsUnder(real, drives_[d].root)) continue;
    if (best < 0 || drives_[d].root.size() > drives_[best].root.size()) best = d;
  }
  if (best < 0) return dos::kPathNotFound;
  std::vector<std::string> comps = SplitOn(real.substr(drives_[best].root.size()), '/');
  // Every component takes at least two characters ("\\A"): a path too deep for the limit is
  // refused before any of its directories is read for aliases.
  if (3 + 2 * comps.size() - (comps.empty() ? 0 : 1) > kMaxPathLength) return dos::kPathNotFound;
  std::string form = DosForm(best, comps);
  if (form.size() > kMaxPathLength) return dos::kPathNotFound;
  path = form;
  return dos::kOk;
}

DosCode PosixSystem::DosPathOfTyped(const std::string& typed, std::string& path) {
  const std::string arg = cp437::ToUtf8(typed);
  if (!LooksLikeHostPath(arg)) return dos::kFileNotFound;
  std::string absolute = AbsoluteHostPath(*this, arg);
  if (absolute.empty()) return dos::kPathNotFound;
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  struct stat st;
  DosCode code;
  if (::lstat(absolute.c_str(), &st) == 0) {
    code = DosPathOfHost(absolute, path);
  } else {
    // The last part is a mask or a name still to come: it keeps the case it was typed in.
    const size_t slash = absolute.find_last_of('/');
    const std::string hostDir = slash == 0 ? "/" : absolute.substr(0, slash);
    std::string dir;
    code = ::stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DosPathOfHost(hostDir, dir)
                                                                     : dos::kPathNotFound;
    if (code == dos::kOk) {
      if (dir.back() != '\\') dir += '\\';
      path = dir + cp437::FromUtf8(absolute.substr(slash + 1));
      if (path.size() > kMaxPathLength) code = dos::kPathNotFound;
    }
  }
  if (code == dos::kOk) return code;
  // Why not: a directory missing, or a place no drive reaches.
  std::string known = absolute;
  while (known.size() > 1 && ::stat(known.c_str(), &st) != 0) {
    const size_t slash = known.find_last_of('/');
    known = slash == 0 ? "/" : known.substr(0, slash);
  }
  const std::string real = RealPathOr(known);
  for (const auto& drive : drives_) {
    if (drive.exists && IsUnder(real, drive.root)) return dos::kPathNotFound;
  }
  return dos::kInvalidDrive;
}

std::string PosixSystem::ProgramHostPath() {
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

DosCode PosixSystem::ReplaceHostFile(const std::string& hostPath, const std::string& contents) {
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

DosCode PosixSystem::ReadHostFile(const std::string& hostPath, std::string& contents) {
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

DosCode PosixSystem::CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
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

DosCode PosixSystem::MakePrivateHostDirectory(const std::string& parent, std::string& made) {
  std::string name = JoinHost(parent, "bv9-XXXXXX");
  if (::mkdtemp(name.data()) == nullptr) return DosCodeOfErrno(errno, false);
  made = name;
  return dos::kOk;
}

bool PosixSystem::HostDirectoryWritable(const std::string& hostDir) {
  struct stat st;
  // A directory without its owner's write permission is read-only, also for root.
  return ::stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
         ::access(hostDir.c_str(), W_OK | X_OK) == 0;
}

DosCode PosixSystem::RemoveHostEntry(const std::string& hostPath) {
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  const int rc = S_ISDIR(st.st_mode) ? ::rmdir(hostPath.c_str()) : ::unlink(hostPath.c_str());
  return rc == 0 ? dos::kOk : DosCodeOfErrno(errno);
}

}  // namespace sys
