// The drives and their current directories, and the bridge between DOS paths and host paths.
#pragma once

#include <cstdint>
#include <string>

#include "base/dos.h"

namespace sys {

struct DiskSpace {
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
};

// Drive numbers: 0 = A, 1 = B, 2 = C ... for CurrentDrive/SelectDrive; 0 = default, 1 = A,
// 2 = B ... where a DOS call takes a "drive number" (GetCurrentDirectory, DiskFree).
class Drives {
 public:
  virtual ~Drives() = default;

  virtual int CurrentDrive() = 0;
  virtual DosCode SelectDrive(int drive) = 0;  // kInvalidDrive when it does not exist
  virtual bool DriveExists(int drive) = 0;
  // The current directory of a drive without drive and leading backslash ("WORK\SUB", "" at root).
  virtual DosCode GetCurrentDirectory(int driveNumber, std::string& dir) = 0;
  // Changes the current directory of the drive the path names (or of the current drive).
  // Does not select the drive. On failure nothing changes.
  virtual DosCode ChangeDirectory(const std::string& path) = 0;
  virtual DosCode MakeDirectory(const std::string& path) = 0;
  virtual DosCode RemoveDirectory(const std::string& path) = 0;
  // The canonical full name ("C:\WORK\README.TXT") in 8.3 form.
  virtual DosCode TrueName(const std::string& path, std::string& canonical) = 0;
  // The logical drive map: 0 when only one letter refers to the drive (always, here).
  virtual DosCode LogicalDriveMap(int driveNumber, int& mappedDrive) = 0;
  virtual DosCode DiskFree(int driveNumber, DiskSpace& space) = 0;

  // For what leaves the program (children, the shell, the program file): the host path of a
  // DOS path, and the DOS path of a host path inside a drive.
  virtual DosCode HostPathOf(const std::string& path, std::string& hostPath) = 0;
  virtual DosCode DosPathOfHost(const std::string& hostPath, std::string& path) = 0;
  // A path typed in host form ("/usr/share", "~/work", "../notes/*.txt"; code page 437 as the
  // program holds it) in its DOS form; a last part that does not exist (a mask, a name to make)
  // keeps its case. kFileNotFound when the text is not in host form (a DOS path), kInvalidDrive
  // when it lies outside every drive, kPathNotFound when its directory is missing or too deep.
  virtual DosCode DosPathOfTyped(const std::string& typed, std::string& path) = 0;
};

}  // namespace sys
