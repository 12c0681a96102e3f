// Open files: handles, the printer, reads and writes, stamps.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/cp437.h"
#include "posix/posix_handles.h"
#include "posix/posix_files.h"
#include "posix/posix_util.h"

namespace sys {
namespace {


// Only the printer is a device here, and only by its bare name, as a copy target or a printing
// command gives it: any name with a directory or an extension, and any listed entry, is a file
// ("con.log", "LPT1.TXT", "C:\PRN"). CON and NUL open nothing: a file of that name is a file.
bool NamesPrinter(const std::string& path) {
  const std::string name = DosUpper(path);
  if (name == "PRN") return true;
  return name.size() == 4 && name.compare(0, 3, "LPT") == 0 && name[3] >= '1' && name[3] <= '9';
}

}  // namespace

bool NamesDevice(const std::string& path) { return NamesPrinter(path); }

PosixFiles::~PosixFiles() { ReapAbandonedPrinters(); }

void PosixFiles::ReapAbandonedPrinters() {
  std::erase_if(abandonedPrinters_, [](pid_t pid) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    return waited == pid || (waited < 0 && errno == ECHILD);
  });
}

Handle OpenFileTable::AddHandle(std::shared_ptr<OpenFileEntry> entry, DosCode& code) {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i]) {
      handles_[i] = std::move(entry);
      code = dos::kOk;
      return static_cast<Handle>(kFirstHandle + i);
    }
  }
  if (handles_.size() + kFirstHandle >= 0xFFFF) {
    code = dos::kNoHandles;
    return 0;
  }
  handles_.push_back(std::move(entry));
  code = dos::kOk;
  return static_cast<Handle>(kFirstHandle + handles_.size() - 1);
}

OpenFileEntry* OpenFileTable::EntryOf(Handle handle) {
  if (handle < kFirstHandle || handle - kFirstHandle >= static_cast<int>(handles_.size())) {
    return nullptr;
  }
  return handles_[handle - kFirstHandle].get();
}

DosCode PosixFiles::OpenDevice(Device device, bool forWrite, Handle& handle) {
  auto entry = std::make_shared<OpenFileEntry>();
  if (device == Device::kPrinter) {
    auto it = env_.vars.find("BV9_PRN");
    std::string target = it != env_.vars.end() && !it->second.empty() ? it->second : "|lpr";
    if (target[0] == '|') {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) return DosCodeOfErrno(errno);
      pid_t pid = ::fork();
      if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return dos::kNoMemory;
      }
      if (pid == 0) {
        // A group of its own, so that giving up on it ends what the shell started too.
        ::setpgid(0, 0);
        ::dup2(fds[0], 0);
        // The printer command must not write over the program's screen.
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
          ::dup2(null, 1);
          ::dup2(null, 2);
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", target.c_str() + 1, static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::setpgid(pid, pid);
      ::close(fds[0]);
      entry->fd = fds[1];
      entry->isPipe = true;
      entry->printer = std::make_shared<PrinterChild>();
      entry->printer->pid = pid;
    } else {
      entry->fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (entry->fd < 0) return DosCodeOfErrno(errno);
      // A stream like any printer: a copy appends, and never sizes or stamps the spool file.
      entry->isDevice = true;
    }
    entry->canWrite = true;
  } else {
    if (device == Device::kConsole) {
      entry->fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (entry->fd < 0) entry->fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (entry->fd < 0) return DosCodeOfErrno(errno);
    entry->isDevice = true;
    entry->canRead = true;
    entry->canWrite = true;
  }
  (void)forWrite;
  DosCode code;
  handle = AddHandle(std::move(entry), code);
  return code;
}

DosCode PosixFiles::OpenHost(const std::string& path, int flags, bool mustBeNew,
                              uint8_t attributes, Handle& handle) {
  bool creating = (flags & O_CREAT) != 0;
  // The printer takes data; read, its name is looked up as any file's.
  if (NamesPrinter(path) && (creating || (flags & O_ACCMODE) != O_RDONLY)) {
    return OpenDevice(Device::kPrinter, true, handle);
  }
  if (DosCode inRun; OpenInRun(path, flags, handle, inRun)) return inRun;
  Located loc;
  DosCode code = Locate(path, loc);
  if (code != dos::kOk) return dos::kPathNotFound;
  if (loc.isRoot) return dos::kAccessDenied;
  if (!creating && !loc.exists) return dos::kFileNotFound;
  if (creating && !loc.exists && HasWildcard(loc.name)) return dos::kPathNotFound;
  std::string host = HostPath(loc);
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    // Only regular files are files here: a FIFO or a device is refused, never waited on.
    if (!S_ISREG(st.st_mode)) return dos::kAccessDenied;
    if (mustBeNew) return dos::kFileExists;
    if (writing && (st.st_mode & S_IWUSR) == 0) return dos::kAccessDenied;
  } else if (errno != ENOENT) {
    return DosCodeOfErrno(errno);
  } else if (!creating) {
    return dos::kFileNotFound;
  }
  int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return mustBeNew ? dos::kFileExists : dos::kAccessDenied;
    return DosCodeOfErrno(errno, !creating);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return dos::kAccessDenied;
  }
  // O_NONBLOCK only kept a FIFO from holding up the open; reads and writes of a regular file do
  // not look at it, so it stays rather than cost two calls per file in a copy of many.
  auto entry = std::make_shared<OpenFileEntry>();
  entry->fd = fd;
  entry->hostName = loc.name;
  entry->hostDir = HostDir(loc.drive, loc.parent);
  entry->dev = st.st_dev;
  entry->ino = st.st_ino;
  entry->hasOpenStat = true;
  entry->openStat = st;
  entry->canRead = (flags & O_ACCMODE) != O_WRONLY;
  entry->canWrite = writing;
  if (creating) {
    aliases_.Made(HostDir(loc.drive, loc.parent), loc.name);
    loc.exists = true;
    uint8_t wanted = attributes & (attr::kReadOnly | attr::kHidden | attr::kSystem);
    // The handle stays writable whatever attributes the new file gets; attributes the file
    // system cannot keep are left off rather than failing the create.
    if (wanted != 0) (void)ChangeAttributes(loc, wanted | attr::kArchive);
  }
  handle = AddHandle(std::move(entry), code);
  return code;
}

DosCode PosixFiles::CreateFile(const std::string& path, uint8_t attributes, Handle& handle) {
  return OpenHost(path, O_RDWR | O_CREAT | O_TRUNC, false, attributes, handle);
}

DosCode PosixFiles::CreateNewFile(const std::string& path, uint8_t attributes, Handle& handle) {
  return OpenHost(path, O_RDWR | O_CREAT | O_EXCL, true, attributes, handle);
}

DosCode PosixFiles::OpenFile(const std::string& path, uint8_t mode, Handle& handle) {
  int flags;
  switch (mode & 0x07) {
    case open_mode::kRead: flags = O_RDONLY; break;
    case open_mode::kWrite: flags = O_WRONLY; break;
    case open_mode::kReadWrite: flags = O_RDWR; break;
    default: return dos::kInvalidAccess;
  }
  return OpenHost(path, flags, false, 0, handle);
}

DosCode PosixFiles::CloseFile(Handle handle) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  DosCode result = dos::kOk;
  // DOS keeps a stamp set on a handle; the host would move it with every later write.
  if (entry->hasStamp && entry->writtenAfterStamp) {
    time_t when = UnpackStamp(entry->stamp);
    struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (::futimens(entry->fd, times) != 0) result = DosCodeOfErrno(errno);
  }
  std::shared_ptr<OpenFileEntry>& slot = handles_[handle - kFirstHandle];
  // A network file system may report a failed write only here, at the last close.
  if (slot.use_count() == 1 && entry->fd >= 0 && !entry->staged) {
    const int fd = entry->fd;
    entry->fd = -1;
    if (::close(fd) != 0 && errno != EINTR && result == dos::kOk) {
      result = errno == EIO ? dos::kWriteFault : DosCodeOfErrno(errno);
    }
  }
  // The last handle of a printer command: a command that failed (no lpr, a refused job) lost
  // the text, and the program must not report the printing as done.
  std::shared_ptr<PrinterChild> printer = slot.use_count() == 1 ? entry->printer : nullptr;
  slot.reset();  // closes the pipe, so the command sees the end of its input
  ReapAbandonedPrinters();
  if (printer) {
    const DosCode printed = AwaitPrinter(*printer);
    if (printed != dos::kOk) return printed;
  }
  return result;
}

DosCode PosixFiles::AwaitPrinter(PrinterChild& printer) {
  if (printer.pid <= 0) return printer.outcome;
  const pid_t pid = printer.pid;
  printer.pid = -1;
  // The command finishes the job at its own pace; Esc gives up on one that does not finish
  // (a hung lpr), which is then ended and reaped later.
  constexpr int kPollMs = 20;
  // What sh says when it cannot find or cannot run the command.
  constexpr int kShellNotFound = 127;
  constexpr int kShellCannotRun = 126;
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) {
      const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      printer.outcome = exit == 0                                             ? dos::kOk
                        : exit == kShellNotFound || exit == kShellCannotRun ? dos::kNoPrinterCommand
                                                                            : dos::kPrinterFailed;
      break;
    }
    if (waited < 0 && errno != EINTR) break;
    if (terminal_ != nullptr && terminal_->EscTyped()) {
      ::kill(-pid, SIGTERM);
      abandonedPrinters_.push_back(pid);
      printer.outcome = dos::kPrinterFailed;
      break;
    }
    ::poll(nullptr, 0, kPollMs);
  }
  return printer.outcome;
}

DosCode PosixFiles::ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (!entry->canRead) return dos::kAccessDenied;
  auto* out = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::read(entry->fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return got > 0 ? dos::kOk : (errno == EIO ? dos::kReadFault : DosCodeOfErrno(errno));
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
    if (entry->isDevice) break;
  }
  return dos::kOk;
}

DosCode PosixFiles::WriteFile(Handle handle, const void* buffer, uint32_t count,
                               uint32_t& written) {
  written = 0;
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (!entry->canWrite) return dos::kAccessDenied;
  if (entry->hasStamp) entry->writtenAfterStamp = true;
  if (count == 0) {
    // A write of nothing sets the end of the file at the current position, as in DOS.
    if (entry->isPipe) return dos::kOk;
    off_t at = ::lseek(entry->fd, 0, SEEK_CUR);
    struct stat st;
    if (at >= 0 && ::fstat(entry->fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::ftruncate(entry->fd, at) != 0) {
      return DosCodeOfErrno(errno);
    }
    return dos::kOk;
  }
  // A printer command that has gone away must not take the program with it.
  struct sigaction ignore {}, saved {};
  if (entry->isPipe) {
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
  }
  const auto* in = static_cast<const char*>(buffer);
  int error = 0;
  while (written < count) {
    ssize_t n = ::write(entry->fd, in + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<uint32_t>(n);
  }
  if (entry->isPipe) ::sigaction(SIGPIPE, &saved, nullptr);
  // A full disk is a short count, not a failure: the caller compares the count.
  if (error == 0 || written > 0 || error == ENOSPC || error == EDQUOT || error == EFBIG) {
    return dos::kOk;
  }
  // A printer command that stopped reading has ended or is ending: how it ended says why.
  if (error == EPIPE && entry->printer) {
    // One that ended well without taking the text has still lost it.
    if (AwaitPrinter(*entry->printer) == dos::kOk) entry->printer->outcome = dos::kPrinterFailed;
    return entry->printer->outcome;
  }
  return error == EPIPE || error == EIO ? dos::kWriteFault : DosCodeOfErrno(error);
}

DosCode PosixFiles::SeekFile(Handle handle, int64_t offset, SeekFrom from, int64_t& position) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(entry->fd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    if (errno == ESPIPE) {
      position = 0;
      return dos::kOk;
    }
    return errno == EINVAL ? dos::kSeekError : DosCodeOfErrno(errno);
  }
  position = at;
  return dos::kOk;
}

DosCode PosixFiles::DuplicateHandle(Handle handle, Handle& duplicate) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  auto copy = std::make_shared<OpenFileEntry>(*entry);
  // The original alone decides whether a staged file is put in place or removed.
  copy->staged = false;
  copy->tempName.clear();
  copy->fd = ::fcntl(entry->fd, F_DUPFD_CLOEXEC, 0);
  if (copy->fd < 0) {
    int error = errno;
    copy->fd = -1;
    return DosCodeOfErrno(error);
  }
  DosCode code;
  duplicate = AddHandle(std::move(copy), code);
  return code;
}

DosCode PosixFiles::GetFileStamp(Handle handle, uint32_t& stamp) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (entry->hasStamp) {
    stamp = entry->stamp;
    return dos::kOk;
  }
  struct stat st;
  if (entry->Stat(st) != 0) return DosCodeOfErrno(errno);
  stamp = PackStamp(st.st_mtime);
  return dos::kOk;
}

DosCode PosixFiles::SetFileStamp(Handle handle, uint32_t stamp) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  time_t when = UnpackStamp(stamp);
  if (when == -1) return 13;  // invalid data
  struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (!entry->isPipe && ::futimens(entry->fd, times) != 0) return DosCodeOfErrno(errno);
  entry->hasStamp = true;
  entry->writtenAfterStamp = false;
  entry->stamp = stamp;
  return dos::kOk;
}

}  // namespace sys
