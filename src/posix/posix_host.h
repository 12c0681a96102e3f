// The host environment over POSIX: the clock, the environment in DOS form, the program file and
// the host files the program keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/drives.h"
#include "platform/host_environment.h"
#include "posix/drive_map.h"

namespace sys {

// Gives PATH and COMSPEC in DOS form through the drive services of the system it is part of.
class PosixHost : public virtual HostEnvironment, protected virtual DriveMap, protected virtual Drives {
 public:
  // The clock Now reads, in seconds since 1970; the host's when none is set.
  void SetClock(std::function<int64_t()> unixSeconds) { clock_ = std::move(unixSeconds); }

  uint8_t DosVersionMajor() override;
  DateTime Now() override;
  uint32_t LargestFreeBlock() override;
  std::string GetEnv(const std::string& name) override;
  std::string ProgramHostPath() override;
  DosCode ReplaceHostFile(const std::string& hostPath, const std::string& contents) override;
  DosCode ReadHostFile(const std::string& hostPath, std::string& contents) override;
  DosCode CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
                                const std::string& suffix, const std::string& contents,
                                std::string& hostPath) override;
  DosCode MakePrivateHostDirectory(const std::string& parent, std::string& made) override;
  bool HostDirectoryWritable(const std::string& hostDir) override;
  DosCode RemoveHostEntry(const std::string& hostPath) override;

 private:
  std::function<int64_t()> clock_;
};

}  // namespace sys
