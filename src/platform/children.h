// Child processes: host programs and shell commands run with the terminal handed over.
#pragma once

#include <string>
#include <vector>

#include "base/dos.h"

namespace sys {

// Who owns the terminal: a child gets it while it runs, the program takes it back afterwards.
class TerminalControl {
 public:
  virtual ~TerminalControl() = default;
  virtual void ReleaseTerminal() = 0;
  virtual void ReclaimTerminal() = 0;
  // Takes an Esc typed since the last key read, without waiting, so that a long wait can be
  // given up; any other key stays for later.
  virtual bool EscTyped() { return false; }
};

// One child run: a host program with its arguments, or a command line for the shell.
struct ChildRequest {
  std::string program;            // host path; empty: `command` runs through the shell
  std::vector<std::string> args;  // the arguments after the program's own name
  std::string command;
  // The child is told (in BV9_CHOOSEDIR) where to write the directory it ends in; a shell
  // command writes its final directory there itself.
  bool reportDirectory = false;
  // The caller has released the terminal and takes it back itself.
  bool terminalReleased = false;
};

struct ChildResult {
  int exitCode = 0;
  std::string finalDirectory;  // host path reported by the child, empty when none
};

class Children {
 public:
  virtual ~Children() = default;

  // The program is given the terminal back when they end. The result is 0 or the DOS
  // code of a failure to start (kFileNotFound for an unknown program); exitCode is the child's.
  virtual DosCode RunProgram(const std::string& program, const std::vector<std::string>& args,
                             int& exitCode) = 0;
  virtual DosCode RunShell(const std::string& command, int& exitCode) = 0;
  virtual DosCode RunChild(const ChildRequest& request, ChildResult& result) = 0;
  // The host path of a file found the way a program is: a name with a drive or a directory as
  // it stands, else in the current directory, then each directory of PATH, then the program's
  // own directory. `program` asks for an executable, and a DOS program name answers to the host
  // one ("FW.EXE" is found as "fw"). Empty when nothing is found.
  virtual std::string LocateFile(const std::string& name, bool program, bool currentFirst) = 0;
};

}  // namespace sys
