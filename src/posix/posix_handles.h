// The open-file table of the POSIX system services, shared by the file and the copy services.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "posix/posix_system.h"
#include "posix/posix_util.h"

namespace sys {

// The printer command fed through a pipe; waited for when the last handle on it is closed.
struct PrinterChild {
  pid_t pid = -1;
  ~PrinterChild() {
    if (pid <= 0) return;
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

struct PosixSystem::OpenFileEntry {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool isPipe = false;
  bool isDevice = false;      // reads give what is there, as a console read gives one line
  bool hasStamp = false;      // a stamp was set and must survive later writes
  bool writtenAfterStamp = false;
  uint32_t stamp = 0;
  std::shared_ptr<PrinterChild> printer;
  // A staged file: the directory it will be linked into, and its temporary name there ("" for
  // an unnamed file). Until it is committed, closing it leaves nothing behind.
  bool staged = false;
  std::string stagedDir;
  std::string tempName;
  bool dosAttribCopied = false;  // the source's stored DOS attributes came along
  ~OpenFileEntry() {
    if (fd >= 0) ::close(fd);
    if (staged && !tempName.empty()) ::unlink(JoinHost(stagedDir, tempName).c_str());
  }
};

// Whether a path's last component names a DOS device (PRN, LPTn, CON, NUL), in any directory.
bool NamesDevice(const std::string& path);

}  // namespace sys
