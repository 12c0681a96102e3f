// The host around the program: version, clock, memory, environment, and the host files it keeps.
#pragma once

#include <cstdint>
#include <string>

#include "base/dos.h"

namespace sys {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

class HostEnvironment {
 public:
  virtual ~HostEnvironment() = default;

  // Version.
  virtual uint8_t DosVersionMajor() = 0;

  // Clock and memory.
  virtual DateTime Now() = 0;
  virtual uint32_t LargestFreeBlock() = 0;

  // Environment: PATH and COMSPEC in DOS form, anything else as the host has it.
  virtual std::string GetEnv(const std::string& name) = 0;

  // The program file and the host files the program keeps beside it.
  virtual std::string ProgramHostPath() = 0;
  // Atomically replaces a host file's contents, keeping its permissions.
  virtual DosCode ReplaceHostFile(const std::string& hostPath, const std::string& contents) = 0;
  virtual DosCode ReadHostFile(const std::string& hostPath, std::string& contents) = 0;
  // A new file of a fresh name (stem, a unique part, then suffix) in a host directory, made
  // exclusively and readable only by the user, holding contents; its path comes back in hostPath.
  virtual DosCode CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
                                        const std::string& suffix, const std::string& contents,
                                        std::string& hostPath) = 0;
  // A new directory that only this user may enter, inside the host directory `parent`, for the
  // files a child writes for the program (named there, so never a name another user planted).
  virtual DosCode MakePrivateHostDirectory(const std::string& parent, std::string& made) = 0;
  // Whether the program may create files in the host directory.
  virtual bool HostDirectoryWritable(const std::string& hostDir) = 0;
  // Removes a host file, or an empty host directory.
  virtual DosCode RemoveHostEntry(const std::string& hostPath) = 0;
};

}  // namespace sys
