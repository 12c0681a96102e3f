// The open-file table of the POSIX system services, shared by the file and the copy services.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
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
  // The host name the file was opened by, and its identity.
  std::string hostName;
  std::string hostDir;
  dev_t dev = 0;
  ino_t ino = 0;
  // For a file opened only for reading: its stat at the open, which later questions take.
  bool hasOpenStat = false;
  struct stat openStat {};
  // The permission bits last given to the file, -1 when not known.
  int mode = -1;
  // The file's stat: the one taken at the open for a file only read, else a fresh one.
  int Stat(struct stat& st) const {
    if (hasOpenStat && !canWrite) {
      st = openStat;
      return 0;
    }
    return ::fstat(fd, &st);
  }
  // A staged file: the directory it will be linked into, and its temporary name there ("" for
  // an unnamed file). Until it is committed, closing it leaves nothing behind.
  bool staged = false;
  std::string stagedDir;
  std::string tempName;
  bool dosAttribCopied = false;  // the source's stored DOS attributes came along
  // The destination it was staged for and the new host name it takes there, when that name was
  // free at the time.
  std::string stagedFor;
  std::string stagedNewName;
  // The source whose data and metadata a staged file took: its host name and alias.
  std::string sourceHostName;
  std::string sourceAlias;  // the source's stored DOS attributes came along
  ~OpenFileEntry() {
    if (fd >= 0) ::close(fd);
    if (staged && !tempName.empty()) ::unlink(JoinHost(stagedDir, tempName).c_str());
  }
};

// Whether a path's last component names a DOS device (PRN, LPTn, CON, NUL), in any directory.
bool NamesDevice(const std::string& path);

}  // namespace sys
