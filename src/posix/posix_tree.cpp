// Removing a directory with everything in it, without a shell and without leaving the directory:
// each level is opened relative to its parent and never through a link, links are removed as
// links, and a directory on which another file system is mounted stops the removal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "posix/posix_tree.h"
#include "posix/posix_util.h"

namespace sys {
namespace {

struct Removal {
  dev_t device;
  std::string failed;  // the first entry that could not be removed, relative to the top
  DosCode code = dos::kOk;

  bool Fail(const std::string& rel, int error) {
    failed = rel;
    code = error == EBUSY ? dos::kAccessDenied : DosCodeOfErrno(error, false);
    if (code == dos::kOk) code = dos::kAccessDenied;
    return false;
  }

  // A mount point below the top belongs to another file system; so does a bind mount.
  bool IsMountPoint(int fd, const struct stat& st) {
    if (st.st_dev != device) return true;
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, 0, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  }

  // Empties the directory `name` of `parent`; the caller removes the directory itself.
  bool Empty(int parent, const char* name, const std::string& rel) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(rel, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || IsMountPoint(fd, st)) {
      ::close(fd);
      return Fail(rel, EBUSY);
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = errno;
      ::close(fd);
      return Fail(rel, error);
    }
    // The names first: a directory read while it shrinks may skip entries.
    struct Entry {
      std::string name;
      unsigned char type;
    };
    std::vector<Entry> entries;
    errno = 0;
    while (const struct dirent* e = ::readdir(dir)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      entries.push_back({n, e->d_type});
    }
    bool ok = true;
    if (errno != 0) ok = Fail(rel, errno);
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
      const Entry& e = entries[i];
      unsigned char type = e.type;
      if (type == DT_UNKNOWN) {
        struct stat est;
        if (::fstatat(fd, e.name.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0) {
          ok = Fail(rel + "/" + e.name, errno);
          break;
        }
        type = S_ISDIR(est.st_mode) ? DT_DIR : DT_REG;
      }
      const std::string childRel = rel + "/" + e.name;
      if (type == DT_DIR) {
        ok = Empty(fd, e.name.c_str(), childRel);
        if (ok && ::unlinkat(fd, e.name.c_str(), AT_REMOVEDIR) != 0) ok = Fail(childRel, errno);
      } else if (::unlinkat(fd, e.name.c_str(), 0) != 0) {
        ok = Fail(childRel, errno);
      }
    }
    ::closedir(dir);
    return ok;
  }
};

}  // namespace

DosCode PosixTreeRemoval::RemoveTree(const std::string& path, std::string& failed) {
  failed.clear();
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  const std::string host = HostPath(loc);
  // Not while a drive's current directory lies inside it.
  for (int drive = 0; drive < 26; ++drive) {
    if (!drives_[drive].exists) continue;
    const std::string cwd = HostDir(drive, drives_[drive].cwd);
    if (cwd == host || cwd.compare(0, host.size() + 1, host + "/") == 0) {
      return dos::kCurrentDirectory;
    }
  }
  const std::string parentHost = HostDir(loc.drive, loc.parent);
  const int parent = ::open(parentHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return DosCodeOfErrno(errno, false);
  struct stat st;
  if (::fstatat(parent, loc.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    code = DosCodeOfErrno(errno);
  } else if (S_ISLNK(st.st_mode)) {
    // A link to a directory goes as a link; what it points to stays.
    if (::unlinkat(parent, loc.name.c_str(), 0) != 0) code = DosCodeOfErrno(errno, false);
  } else if (!S_ISDIR(st.st_mode)) {
    code = dos::kPathNotFound;
  } else {
    // The top itself must lie on its parent's file system: a mount point is refused whole.
    struct stat parentStat;
    ::fstat(parent, &parentStat);
    Removal removal{parentStat.st_dev};
    const std::string top = cp437::FromUtf8(loc.name);
    if (!removal.Empty(parent, loc.name.c_str(), top)) {
      code = removal.code;
      failed = cp437::FromUtf8(removal.failed);
    } else if (::unlinkat(parent, loc.name.c_str(), AT_REMOVEDIR) != 0) {
      code = DosCodeOfErrno(errno, false);
      failed = top;
    }
  }
  ::close(parent);
  aliases_.Removed(parentHost);
  return code;
}

}  // namespace sys
