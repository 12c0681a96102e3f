// Drives and directories, disk figures, and the bridge between DOS and host paths.
#include "posix/posix_drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "base/cp437.h"
#include "base/limits.h"
#include "posix/posix_util.h"
#include "posix/shell_bridge.h"

namespace sys {

int PosixDrives::CurrentDrive() { return current_; }

bool PosixDrives::DriveExists(int drive) {
  return drive >= 0 && drive < 26 && drives_[drive].exists;
}

DosCode PosixDrives::SelectDrive(int drive) {
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  current_ = drive;
  FollowCurrentDirectory();
  return dos::kOk;
}

DosCode PosixDrives::GetCurrentDirectory(int driveNumber, std::string& dir) {
  int drive = driveNumber == 0 ? current_ : driveNumber - 1;
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  dir = DosForm(drive, drives_[drive].cwd).substr(3);
  return dos::kOk;
}

DosCode PosixDrives::ChangeDirectory(const std::string& path) {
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

DosCode PosixDrives::MakeDirectory(const std::string& path) {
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

DosCode PosixDrives::RemoveDirectory(const std::string& path) {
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

DosCode PosixDrives::TrueName(const std::string& path, std::string& canonical) {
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

DosCode PosixDrives::LogicalDriveMap(int driveNumber, int& mappedDrive) {
  int drive = driveNumber == 0 ? current_ : driveNumber - 1;
  if (!DriveExists(drive)) return dos::kInvalidDrive;
  mappedDrive = 0;
  return dos::kOk;
}

// ---- space, clock, memory ----------------------------------------------------------------------

DosCode PosixDrives::DiskFree(int driveNumber, DiskSpace& space) {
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

DosCode PosixDrives::HostPathOf(const std::string& path, std::string& hostPath) {
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return code;
  hostPath = HostPath(loc);
  return dos::kOk;
}

DosCode PosixDrives::DosPathOfHost(const std::string& hostPath, std::string& path) {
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

DosCode PosixDrives::DosPathOfTyped(const std::string& typed, std::string& path) {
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

}  // namespace sys
