// Directory entries by name: delete, rename, attributes and the long-name services.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "base/cp437.h"
#include "posix/posix_entries.h"
#include "posix/posix_handles.h"
#include "posix/posix_util.h"

namespace sys {
namespace {

// A colon counts as a separator, so "C:A.TXT" gives "A.TXT". A path that ends in a separator gives
// an empty string, and one without any comes back whole.
std::string LastComponent(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Each refusal comes before the unlink, so a failed call leaves both the entry and the alias table
// as they were.
DosCode PosixEntries::DeleteFile(const std::string& path) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  std::string host = HostPath(loc);
  struct stat st;
  // The link itself is looked at, not its target: a symbolic link to a directory passes the
  // directory test below, and unlink then removes just the link.
  if (::lstat(host.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  if (S_ISDIR(st.st_mode)) return dos::kAccessDenied;
  // The read-only rule holds also for root, who the host would let through.
  if (IsReadOnly(host)) return dos::kAccessDenied;
  if (::unlink(host.c_str()) != 0) return DosCodeOfErrno(errno);
  aliases_.Removed(HostDir(loc.drive, loc.parent));
  return dos::kOk;
}

// Both names are resolved and the refusals made before the host is touched. The alias table and
// the current directories follow only once the host rename has succeeded, since they must describe
// what is really on disk.
DosCode PosixEntries::RenameFile(const std::string& from, const std::string& to) {
  // This looks at the name as typed, before it is resolved: "PRN" or "lpt1" is refused as a
  // target, while "C:\PRN" goes on as an ordinary file name.
  if (NamesDevice(to)) return dos::kAccessDenied;
  Located src, dst;
  DosCode code = LocateExisting(from, src);
  if (code != dos::kOk) return code;
  code = Locate(to, dst);
  if (code != dos::kOk) return dos::kPathNotFound;
  // Drive numbers are compared here, not host devices, so two letters are different drives even
  // where their directories share a host file system.
  if (src.drive != dst.drive) return dos::kNotSameDevice;
  if (src.isRoot || dst.isRoot) return dos::kAccessDenied;
  std::string srcHost = HostPath(src);
  std::string dstDir = HostDir(dst.drive, dst.parent);
  std::string newName = dst.name;
  // An existing target is accepted only if it is the source itself. The typed spelling then
  // becomes the new name, because dst.name holds the spelling already on disk.
  if (dst.exists) {
    std::string typed = LastComponent(to);
    if (HostPath(dst) != srcHost) return dos::kAccessDenied;
    // The same entry by another spelling: a rename only when the host name's case changes.
    std::string typedHost = cp437::ToUtf8(typed);
    // Typing the present host name or its alias asks for no change. With an entry "notes.txt"
    // whose alias is "NOTES.TXT", either spelling ends here, while "Notes.txt" goes on to be
    // renamed.
    if (typedHost == src.name ||
        typed == aliases_.AliasOf(HostDir(src.drive, src.parent), src.name)) {
      return dos::kOk;
    }
    newName = typedHost;
  } else if (HasWildcard(newName)) {
    return dos::kAccessDenied;
  }
  if (IsReadOnly(srcHost)) return dos::kAccessDenied;
  std::string dstHost = JoinHost(dstDir, newName);
  int flags = dst.exists ? 0 : RENAME_NOREPLACE;
  int rc = ::renameat2(AT_FDCWD, srcHost.c_str(), AT_FDCWD, dstHost.c_str(), flags);
  if (rc != 0 && errno == EINVAL && flags != 0) {
    // A file system without the no-replace flag: check, then rename.
    if (::access(dstHost.c_str(), F_OK) == 0) return dos::kAccessDenied;
    rc = ::rename(srcHost.c_str(), dstHost.c_str());
  }
  if (rc != 0) return errno == EEXIST ? dos::kAccessDenied : DosCodeOfErrno(errno, false);
  std::string srcDir = HostDir(src.drive, src.parent);
  // Within one directory the alias table is told of old and new name together; across directories
  // the target gains an entry and the source loses one.
  if (srcDir == dstDir) {
    aliases_.Renamed(srcDir, src.name, newName);
  } else {
    aliases_.Made(dstDir, newName);
    aliases_.Removed(srcDir);
  }
  // Current directories at or below a renamed directory follow it.
  std::vector<std::string> oldComps = src.parent, newComps = dst.parent;
  // Paths are compared by whole components. If {A, B} becomes {C, D}, a current directory {A, B,
  // E} matches the first two and turns into {C, D, E}; {A} is shorter than the old path and is
  // left alone. The list is rebuilt because the new path may have another depth.
  oldComps.push_back(src.name);
  newComps.push_back(newName);
  for (auto& drive : drives_) {
    if (&drive - drives_ != src.drive || drive.cwd.size() < oldComps.size()) continue;
    if (!std::equal(oldComps.begin(), oldComps.end(), drive.cwd.begin())) continue;
    std::vector<std::string> moved = newComps;
    moved.insert(moved.end(), drive.cwd.begin() + static_cast<long>(oldComps.size()),
                 drive.cwd.end());
    drive.cwd = std::move(moved);
  }
  return dos::kOk;
}

// Device and inode numbers decide, after symbolic links are followed, so two hard links, or a link
// and its target, count as the same file. The result is written only on success.
DosCode PosixEntries::SameFile(const std::string& a, const std::string& b, bool& same) {
  Located la, lb;
  DosCode code = LocateExisting(a, la);
  if (code == dos::kOk) code = LocateExisting(b, lb);
  if (code != dos::kOk) return code;
  struct stat sa, sb;
  if (::stat(HostPath(la).c_str(), &sa) != 0 || ::stat(HostPath(lb).c_str(), &sb) != 0) {
    return DosCodeOfErrno(errno);
  }
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return dos::kOk;
}

// ---- long names --------------------------------------------------------------------------------

DosCode PosixEntries::LfnDelete(const std::string& name) {
  if (!HasWildcard(LastComponent(name))) return DeleteFile(name);
  std::string dir = name.substr(0, name.size() - LastComponent(name).size());
  std::vector<std::string> matches;
  FindData found;
  // The matches are gathered before the first delete, so the search never runs over a directory
  // that is being emptied. The directory attribute is not asked for, which keeps subdirectories
  // out of the list.
  for (DosCode code = FindFirst(name, attr::kReadOnly | attr::kHidden | attr::kSystem, found);
       code == dos::kOk; code = FindNext(found)) {
    matches.push_back(dir + found.name);
  }
  if (matches.empty()) return dos::kFileNotFound;
  for (const auto& path : matches) {
    // The first failure ends the run, and files deleted before it stay deleted.
    if (DosCode code = DeleteFile(path); code != dos::kOk) return code;
  }
  return dos::kOk;
}

// The caller's value changes only on success, and its high byte is then zero.
DosCode PosixEntries::LfnGetAttributes(const std::string& name, uint16_t& attributes) {
  uint8_t a = 0;
  DosCode code = GetAttributes(name, a);
  if (code == dos::kOk) attributes = a;
  return code;
}

DosCode PosixEntries::LfnSetAttributes(const std::string& name, uint16_t attributes) {
  return SetAttributes(name, static_cast<uint8_t>(attributes));
}

DosCode PosixEntries::LfnRename(const std::string& from, const std::string& to) {
  return RenameFile(from, to);
}

// Only letter case may change here; a name that differs in any other way is refused.
DosCode PosixEntries::RenameCase(const std::string& path, const std::string& name) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  const std::string newName = cp437::ToUtf8(name);
  if (newName == loc.name) return dos::kOk;
  // The length test must accompany the comparison, which looks at no more than the new name's
  // bytes: without it "read" would pass as a respelling of "readme".
  if (newName.size() != loc.name.size() ||
      ::strncasecmp(newName.c_str(), loc.name.c_str(), newName.size()) != 0) {
    return dos::kAccessDenied;
  }
  const std::string host = HostPath(loc);
  if (IsReadOnly(host)) return dos::kAccessDenied;
  const std::string dir = HostDir(loc.drive, loc.parent);
  // Another entry may hold exactly that spelling on a case-sensitive host: never replace it.
  if (::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, JoinHost(dir, newName).c_str(),
                  RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? dos::kAccessDenied : DosCodeOfErrno(errno, false);
  }
  aliases_.CaseChanged(dir, loc.name, newName);
  return dos::kOk;
}

namespace {

// NAME_MAX limits bytes, not characters, so a UTF-8 name with accented letters reaches it sooner.
// An embedded NUL is refused because the host calls take C strings and would see a shortened name.
bool CanBeHostName(const std::string& name) {
  return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Another entry of the directory holds the name, perhaps in other case: the program finds
// entries by their names ignoring case, so two such names would answer for each other.
bool AnotherHasName(const std::string& dir, const std::string& self, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const struct dirent* e = ::readdir(d)) {
    // The entry being renamed is skipped by its exact spelling, so changing "a.txt" to "A.txt" is
    // not blocked by itself, though a separate "A.TXT" would block it.
    if (e->d_name != self && ::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

// The new name is taken as host bytes, without the code page conversion that RenameCase applies.
// On success the caller gets the alias the entry now answers to.
DosCode PosixEntries::RenameHostName(const std::string& path, const std::string& hostName,
                                    std::string& alias) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  const std::string dir = HostDir(loc.drive, loc.parent);
  if (hostName == loc.name) {
    // Nothing is renamed, but the caller still expects the alias.
    alias = aliases_.AliasOf(dir, loc.name);
    return dos::kOk;
  }
  if (!CanBeHostName(hostName) || AnotherHasName(dir, loc.name, hostName)) {
    return dos::kAccessDenied;
  }
  const std::string host = HostPath(loc);
  if (IsReadOnly(host)) return dos::kAccessDenied;
  const std::string target = JoinHost(dir, hostName);
  int rc = ::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {
    // A file system without the no-replace flag: check, then rename.
    if (::access(target.c_str(), F_OK) == 0) return dos::kAccessDenied;
    rc = ::rename(host.c_str(), target.c_str());
  }
  if (rc != 0) return errno == EEXIST ? dos::kAccessDenied : DosCodeOfErrno(errno, false);
  if (::strcasecmp(hostName.c_str(), loc.name.c_str()) == 0) {
    aliases_.CaseChanged(dir, loc.name, hostName);
  } else {
    // A new name is a new entry to the user: it gets the alias it would have if found so.
    aliases_.Made(dir, hostName);
    aliases_.Removed(dir);
  }
  // The alias is asked for only after the table has learned the new name.
  alias = aliases_.AliasOf(dir, hostName);
  // Current directories at or below a renamed directory follow it.
  std::vector<std::string> oldComps = loc.parent;
  oldComps.push_back(loc.name);
  for (auto& drive : drives_) {
    if (&drive - drives_ != loc.drive || drive.cwd.size() < oldComps.size()) continue;
    if (!std::equal(oldComps.begin(), oldComps.end(), drive.cwd.begin())) continue;
    // The entry stays in its directory, so one component changes in place: with {A, B} renamed to
    // X, {A, B, C} has its element 1 replaced and becomes {A, X, C}.
    drive.cwd[oldComps.size() - 1] = hostName;
  }
  return dos::kOk;
}

// The path is rebuilt from the host names that the lookup found, so aliases and typed letter case
// in the input give way to the names on disk.
DosCode PosixEntries::LfnLongPathName(const std::string& path, std::string& longPath) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  // Drive 0 is A, so drive 2 starts the path as "C:\". This prefix already ends in a backslash,
  // which is why the loop adds none before the first component; the root comes out as the prefix
  // alone.
  longPath = std::string(1, static_cast<char>('A' + loc.drive)) + ":\\";
  std::vector<std::string> comps = loc.parent;
  if (!loc.isRoot) comps.push_back(loc.name);
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i > 0) longPath += '\\';
    longPath += cp437::FromUtf8(comps[i]);
  }
  return dos::kOk;
}

DosCode PosixEntries::GetAttributes(const std::string& path, uint8_t& attributes) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  return AttributesAt(loc, attributes);
}

DosCode PosixEntries::SetAttributes(const std::string& path, uint8_t attributes) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  // The root can be asked for its attributes through GetAttributes, but not given new ones.
  if (loc.isRoot) return dos::kAccessDenied;
  return ChangeAttributes(loc, attributes);
}

}  // namespace sys
