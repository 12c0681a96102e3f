// The drive map: the drives from the environment, and DOS paths resolved onto the host.
#include "posix/drive_map.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/cp437.h"
#include "base/limits.h"
#include "posix/posix_util.h"

extern char** environ;

namespace sys {
namespace {

constexpr uint8_t kStoredBits = attr::kHidden | attr::kSystem | attr::kArchive;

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

DriveMap::Environment DriveMap::FromProcess() {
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

void DriveMap::Start(Environment env) {
  env_ = std::move(env);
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

std::string DriveMap::HostDir(int drive, const std::vector<std::string>& comps) const {
  std::string dir = drives_[drive].root;
  for (const auto& c : comps) dir += "/" + c;
  return dir.empty() ? "/" : dir;
}

std::string DriveMap::HostPath(const Located& loc) const {
  return loc.isRoot ? HostDir(loc.drive, {}) : JoinHost(HostDir(loc.drive, loc.parent), loc.name);
}

std::string DriveMap::DosForm(int drive, const std::vector<std::string>& comps) {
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

DriveMap::Lookup DriveMap::FindComponent(const std::string& hostDir,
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

DosCode DriveMap::SplitDosPath(const std::string& path, int& drive,
                               std::vector<std::string>& comps, std::vector<std::string>& parts) {
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  drive = current_;
  size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':') {
    uint8_t letter = DosUpper(static_cast<uint8_t>(p[0]));
    if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
    drive = letter - 'A';
    pos = 2;
  }
  if (!drives_[drive].exists) return dos::kInvalidDrive;
  std::string rest = p.substr(pos);
  if (rest.empty() || rest[0] != '\\') comps = drives_[drive].cwd;
  parts = SplitOn(rest, '\\');
  return dos::kOk;
}

// The directories on the way were found before: one stat of the directory (is it still the
// same one?) stands for a lookup and a stat per component. A copy of many files asks for the
// same target directory again and again.
size_t DriveMap::ResumeFromCache(int drive, const std::vector<std::string>& parts,
                                 std::vector<std::string>& comps, std::string& dirKey) {
  if (parts.size() <= 1) return 0;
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
    dirKey.clear();
    checkedDir_.host = HostDir(drive, comps);
    checkedDir_.st = st;
    return parts.size() - 1;
  }
  return 0;
}

void DriveMap::RememberDirectory(const std::string& dirKey, int drive,
                                 const std::vector<std::string>& comps) {
  struct stat st;
  if (::stat(HostDir(drive, comps).c_str(), &st) == 0) {
    if (dirCache_.size() >= kDirCacheSize) dirCache_.clear();
    dirCache_[dirKey] = DirCacheEntry{comps, st.st_dev, st.st_ino};
  }
}

DosCode DriveMap::Locate(const std::string& path, Located& out) {
  int drive = 0;
  std::vector<std::string> comps, parts;
  if (DosCode code = SplitDosPath(path, drive, comps, parts); code != dos::kOk) return code;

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
  std::string dirKey;
  for (size_t i = ResumeFromCache(drive, parts, comps, dirKey); i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (last && !dirKey.empty()) RememberDirectory(dirKey, drive, comps);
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
    // The path ends in a directory ("..", "."): that directory is the last component.
    out.name = comps.back();
    comps.pop_back();
    out.parent = comps;
    struct stat st;
    out.exists = ::lstat(HostPath(out).c_str(), &st) == 0;
    typedLast = aliases_.AliasOf(HostDir(drive, out.parent), out.name);
  }
  // A path is never cut and then used: too long is not found.
  return DosFormFits(out, typedLast) ? dos::kOk : dos::kPathNotFound;
}

bool DriveMap::DosFormFits(const Located& loc, const std::string& typedLast) {
  std::string form = DosForm(loc.drive, loc.parent);
  if (form.back() != '\\') form += '\\';
  form += loc.exists || loc.gone ? aliases_.AliasOf(HostDir(loc.drive, loc.parent), loc.name)
                                 : DosUpper(typedLast);
  return form.size() <= kMaxPathLength;
}

DosCode DriveMap::LocateExisting(const std::string& path, Located& out) {
  DosCode code = Locate(path, out);
  if (code == dos::kInvalidDrive) return dos::kPathNotFound;
  if (code != dos::kOk) return code;
  return out.exists ? dos::kOk : dos::kFileNotFound;
}

void DriveMap::FollowCurrentDirectory() {
  // Children start where the program's current directory is.
  std::string dir = HostDir(current_, drives_[current_].cwd);
  if (::chdir(dir.c_str()) != 0) {
    dir = HostDir(current_, {});
    if (::chdir(dir.c_str()) != 0) dir.clear();
  }
  cwdHost_ = dir;
}

// ---- drives and directories --------------------------------------------------------------------

std::string DriveMap::ShellPath() const {
  auto it = env_.vars.find("SHELL");
  if (it != env_.vars.end() && !it->second.empty() && it->second[0] == '/') return it->second;
  return "/bin/sh";
}

// ---- the DOS attributes of host entries ---------------------------------------------------------

bool DriveMap::XattrsSupported(const std::string& hostDir, dev_t dev) {
  auto it = xattrByDevice_.find(dev);
  if (it != xattrByDevice_.end()) return it->second;
  // One probe per file system: where it has no extended attributes, nothing is asked per file.
  ssize_t n = ::getxattr(hostDir.c_str(), "user.DOSATTRIB", nullptr, 0);
  bool supported = !(n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP));
  xattrByDevice_[dev] = supported;
  return supported;
}

uint8_t DriveMap::AttributesOf(const std::string& hostPath, const std::string& hostName,
                                  const struct stat& st, bool xattrs) {
  uint8_t stored = 0;
  const bool hasStored = xattrs && ReadDosAttrib(hostPath, stored);
  return AttributesFrom(st, hostName, hasStored, stored);
}

bool DriveMap::IsReadOnly(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

DosCode DriveMap::AttributesAt(const Located& loc, uint8_t& attributes) {
  std::string host = HostPath(loc);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) {
    return DosCodeOfErrno(errno);
  }
  std::string dir = loc.isRoot ? host : HostDir(loc.drive, loc.parent);
  attributes = AttributesOf(host, loc.name, st, XattrsSupported(dir, st.st_dev));
  if (loc.isRoot) attributes &= attr::kDirectory;
  return dos::kOk;
}

DosCode DriveMap::ChangeAttributes(const Located& loc, uint8_t attributes) {
  std::string host = HostPath(loc);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  bool xattrs = XattrsSupported(HostDir(loc.drive, loc.parent), st.st_dev);
  uint8_t current = AttributesOf(host, loc.name, st, xattrs);
  uint8_t want = attributes & (attr::kReadOnly | kStoredBits);
  // A dot name is hidden by its name; that part cannot be cleared, like the directory bit.
  if (!loc.name.empty() && loc.name[0] == '.') want |= attr::kHidden;
  bool storedChanges = (want & kStoredBits) != (current & kStoredBits);
  bool wantReadOnly = (want & attr::kReadOnly) != 0;
  bool readOnlyChanges = wantReadOnly != ((current & attr::kReadOnly) != 0);
  if (storedChanges && !xattrs) return dos::kAccessDenied;

  auto setMode = [&]() -> DosCode {
    mode_t mode = st.st_mode & 07777;
    mode = wantReadOnly ? (mode & ~mode_t{0222}) : WithWriteAllowed(mode);
    return ::chmod(host.c_str(), mode) == 0 ? dos::kOk : DosCodeOfErrno(errno);
  };
  // The extended attribute needs a writable file, so write access comes first when cleared
  // and goes last when set.
  if (readOnlyChanges && !wantReadOnly) {
    if (DosCode code = setMode(); code != dos::kOk) return code;
  }
  if (xattrs && (storedChanges || readOnlyChanges)) {
    int error = WriteDosAttrib(host, want);
    if (error != 0 && storedChanges) return DosCodeOfErrno(error);
  }
  if (readOnlyChanges && wantReadOnly) {
    if (DosCode code = setMode(); code != dos::kOk) return code;
  }
  return dos::kOk;
}

}  // namespace sys
