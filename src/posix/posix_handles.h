// The open-file table of the POSIX system services, shared by the file and the copy services,
// and the copy run both reach files through.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/copy_staging.h"
#include "posix/drive_map.h"
#include "posix/posix_util.h"

namespace sys {

// The printer command fed through a pipe; waited for when the last handle on it is closed.
struct PrinterChild {
  pid_t pid = -1;
  DosCode outcome = dos::kOk;  // once waited for
  ~PrinterChild() {
    if (pid <= 0) return;
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

// The two directories of a copy run, looked up once and held open (O_PATH) for the run.
struct CopyRun {
  std::string prefix;  // the target directory as the caller writes it, with its backslash
  std::string hostDir;
  int fd = -1;
  size_t dosLength = 0;  // of the target directory's DOS form, with its backslash
  int sourceDrive = 0;
  std::vector<std::string> sourceComps;
  std::string sourceHostDir;
  int sourceFd = -1;
  size_t sourceDosLength = 0;
  CopyRun() = default;
  CopyRun(const CopyRun&) = delete;
  CopyRun& operator=(const CopyRun&) = delete;
  ~CopyRun() {
    if (fd >= 0) ::close(fd);
    if (sourceFd >= 0) ::close(sourceFd);
  }
};

// Where one copy lands: the directory (reached through a run's descriptor where it has one) and
// the host name it takes there.
struct CopyPlace {
  std::string destination;  // as written
  std::string hostDir;
  std::shared_ptr<CopyRun> run;  // holds the descriptor below
  int dirFd = -1;                // -1: reach the directory by its path
  std::string name;
  bool exists = false;
  std::string typedName;  // what the written name itself finds, when it differs from `name`
  bool typedExists = false;
  std::string caseName;  // the written spelling an existing entry of another case takes
  std::string sourceHost, sourceAlias;
  // The descriptor and the path for a name in the directory, for the *at calls.
  int AtFd() const { return dirFd >= 0 ? dirFd : AT_FDCWD; }
  std::string At(const std::string& n) const { return dirFd >= 0 ? n : JoinHost(hostDir, n); }
};

struct OpenFileEntry {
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
  std::shared_ptr<CopyPlace> stagedPlace;  // where it was staged to go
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
    if (staged && !tempName.empty()) {
      if (stagedPlace) {
        ::unlinkat(stagedPlace->AtFd(), stagedPlace->At(tempName).c_str(), 0);
      } else {
        ::unlink(JoinHost(stagedDir, tempName).c_str());
      }
    }
  }
};

// The handles: handle = index + kFirstHandle.
class OpenFileTable {
 protected:
  OpenFileTable() = default;
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;
  ~OpenFileTable() = default;

  Handle AddHandle(std::shared_ptr<OpenFileEntry> entry, DosCode& code);
  OpenFileEntry* EntryOf(Handle handle);

  std::vector<std::shared_ptr<OpenFileEntry>> handles_;
};

// The copy run under way (CopyStaging::BeginCopyRun): the open-file services read the run's
// source files through its directory.
class CopyRunHolder : protected virtual DriveMap, protected virtual OpenFileTable {
 protected:
  CopyRunHolder() = default;
  ~CopyRunHolder() = default;

  // Opens a plain name in the run's source directory for reading; false when the run does not
  // cover it, and the caller looks the path up itself.
  bool OpenInRun(const std::string& path, int flags, Handle& handle, DosCode& code);

  std::shared_ptr<CopyRun> run_;
};

// Whether a path is the printer's bare name (PRN, LPT1..LPT9): the one device a name reaches.
bool NamesDevice(const std::string& path);

}  // namespace sys
