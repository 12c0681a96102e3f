// The drives over POSIX: the drive map's letters, their current directories and disk figures,
// and the bridge between DOS paths and host paths.
#pragma once

#include <string>

#include "platform/drives.h"
#include "platform/host_environment.h"
#include "posix/drive_map.h"

namespace sys {

// Reads HOME for a typed "~" through the host environment of the system it is part of.
class PosixDrives : public virtual Drives,
                    protected virtual DriveMap,
                    protected virtual HostEnvironment {
 public:
  int CurrentDrive() override;
  DosCode SelectDrive(int drive) override;
  bool DriveExists(int drive) override;
  DosCode GetCurrentDirectory(int driveNumber, std::string& dir) override;
  DosCode ChangeDirectory(const std::string& path) override;
  DosCode MakeDirectory(const std::string& path) override;
  DosCode RemoveDirectory(const std::string& path) override;
  DosCode TrueName(const std::string& path, std::string& canonical) override;
  DosCode LogicalDriveMap(int driveNumber, int& mappedDrive) override;
  DosCode DiskFree(int driveNumber, DiskSpace& space) override;
  DosCode HostPathOf(const std::string& path, std::string& hostPath) override;
  DosCode DosPathOfHost(const std::string& hostPath, std::string& path) override;
  DosCode DosPathOfTyped(const std::string& typed, std::string& path) override;
};

}  // namespace sys
