// Children over POSIX: host programs and the shell, started in the program's current directory
// with the environment the program was started with.
#pragma once

#include <string>
#include <vector>

#include "platform/children.h"
#include "platform/drives.h"
#include "platform/host_environment.h"
#include "posix/drive_map.h"

namespace sys {

// Finds a DOS-named program through the drive services, and reads what a child reports through
// the host-file services, of the system it is part of.
class PosixChildren : public virtual Children,
                      protected virtual DriveMap,
                      protected virtual Drives,
                      protected virtual HostEnvironment {
 public:
  // Handed the terminal around every child.
  void SetTerminalControl(TerminalControl* terminal) { terminal_ = terminal; }

  DosCode RunProgram(const std::string& program, const std::vector<std::string>& args,
                     int& exitCode) override;
  DosCode RunShell(const std::string& command, int& exitCode) override;
  DosCode RunChild(const ChildRequest& request, ChildResult& result) override;
  std::string LocateFile(const std::string& name, bool program, bool currentFirst) override;

 private:
  bool ResolveProgram(const std::string& program, std::string& hostPath);
  DosCode Spawn(const std::string& path, const std::vector<std::string>& argv, int& exitCode,
                const std::vector<std::string>& extraEnv = {}, bool terminalReleased = false);

  TerminalControl* terminal_ = nullptr;
};

}  // namespace sys
