// Whole-file copies: staged files put in place by one rename, the data copy through the kernel's
// offload or a large buffer, sparse files, host metadata, flushing to disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/cp437.h"
#include "base/limits.h"
#include "posix/posix_handles.h"
#include "posix/posix_copy.h"
#include "posix/posix_util.h"

namespace sys {
namespace {

// Large enough that the per-call cost vanishes (a 1 MiB buffer runs at cp's speed here), small
// enough that the progress check, and so Esc, comes several times a second on a slow disk.
constexpr size_t kBufferBytes = size_t{1} << 20;
constexpr int64_t kChunkBytes = int64_t{8} << 20;

constexpr uint8_t kStoredBits = attr::kHidden | attr::kSystem | attr::kArchive;
constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr const char* kTempPrefix = ".~bv9";

std::string LastPart(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string TempName() {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = kTempPrefix;
  for (int i = 0; i < 8; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
  return name + ".tmp";
}

DosCode WriteErrorCode(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos::kDiskFull;
    case EIO: return dos::kWriteFault;
    default: return DosCodeOfErrno(error);
  }
}

DosCode ReadErrorCode(int error) {
  return error == EIO ? dos::kReadFault : DosCodeOfErrno(error);
}

// The directory's entries on disk, as a move needs before it deletes its source.
DosCode FlushDirectory(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return DosCodeOfErrno(errno);
  const int rc = ::fsync(dfd);
  const int error = errno;
  ::close(dfd);
  return rc != 0 ? WriteErrorCode(error) : dos::kOk;
}

// Reasons the kernel gives for not offloading a copy between these two files.
bool OffloadRefused(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == ENOTSUP || error == EBADF || error == EPERM || error == ETXTBSY;
}

// Copies [from, to) of one data extent at the same offsets; `offload` turns off for good when
// the kernel refuses. Returns 0 or a DOS code; `copied` counts the bytes written.
class ExtentCopier {
 public:
  ExtentCopier(int in, int out, const CopyProgress& progress, uint64_t total)
      : in_(in), out_(out), progress_(progress), total_(total) {}

  DosCode Copy(int64_t from, int64_t to) {
    int64_t at = from;
    while (at < to) {
      int64_t want = std::min(kChunkBytes, to - at);
      int64_t got = offload_ ? Offload(at, want) : -1;
      if (got == -1) got = Buffered(at, want);
      if (got < 0) return code_;
      if (got == 0) return dos::kOk;  // the source became shorter
      at += got;
      done_ += static_cast<uint64_t>(got);
      if (progress_ && !progress_(done_, total_)) return dos::kStopped;
    }
    return dos::kOk;
  }

  // Reads on from `from` to the end of the data, for a file longer than its size said: a kernel
  // file whose size reads 0, or one that grew. `end` is where the data stopped.
  DosCode CopyRest(int64_t from, int64_t& end) {
    end = from;
    // The look past the size costs a regular file one read, and no buffer.
    char probe[4096];
    ssize_t n;
    do {
      n = ::pread(in_, probe, sizeof probe, end);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return ReadErrorCode(errno);
    if (n == 0) return dos::kOk;
    if (DosCode code = Write(probe, n, end); code != dos::kOk) return code;
    end += n;
    done_ += static_cast<uint64_t>(n);
    for (;;) {
      // The end is not known: the progress stays short of it, so Esc is still looked for.
      if (progress_ && !progress_(done_, done_ + 1)) return dos::kStopped;
      const int64_t got = Buffered(end, kChunkBytes);
      if (got < 0) return code_;
      if (got == 0) return dos::kOk;
      end += got;
      done_ += static_cast<uint64_t>(got);
    }
  }

 private:
  DosCode Write(const char* data, ssize_t n, int64_t at) {
    for (ssize_t put = 0; put < n;) {
      ssize_t w = ::pwrite(out_, data + put, static_cast<size_t>(n - put), at + put);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return WriteErrorCode(w < 0 ? errno : ENOSPC);
      put += w;
    }
    return dos::kOk;
  }

  // -1 to fall back to reads and writes; -2 with code_ on a failure.
  int64_t Offload(int64_t at, int64_t want) {
    loff_t inAt = at, outAt = at;
    int64_t got = 0;
    while (got < want) {
      ssize_t n = ::copy_file_range(in_, &inAt, out_, &outAt, static_cast<size_t>(want - got), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (got == 0 && OffloadRefused(errno)) {
          offload_ = false;
          return -1;
        }
        code_ = WriteErrorCode(errno);
        return -2;
      }
      if (n == 0) break;
      got += n;
    }
    return got;
  }

  int64_t Buffered(int64_t at, int64_t want) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    int64_t got = 0;
    while (got < want) {
      size_t ask = static_cast<size_t>(std::min<int64_t>(want - got, kBufferBytes));
      ssize_t n = ::pread(in_, buffer_.get(), ask, at + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code_ = ReadErrorCode(errno);
        return -2;
      }
      if (n == 0) break;
      if (DosCode code = Write(buffer_.get(), n, at + got); code != dos::kOk) {
        code_ = code;
        return -2;
      }
      got += n;
    }
    return got;
  }

  int in_, out_;
  const CopyProgress& progress_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool offload_ = true;
  std::unique_ptr<char[]> buffer_;
  DosCode code_ = dos::kOk;
};

// Puts the DOS attributes on an open file the way the attribute services read them back: the
// owner's write permission for read-only, user.DOSATTRIB for the rest (none needed when only
// archive is set, which is what a file without it reads as).
// `mode`: the file's permission bits, -1 when not known; kept up to date.
void ApplyAttributes(int fd, int& knownMode, uint8_t attributes, bool mayHaveStored) {
  if (knownMode < 0) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    knownMode = static_cast<int>(st.st_mode & 07777);
  }
  const uint8_t stored = attributes & kStoredBits;
  if (stored == attr::kArchive) {
    if (mayHaveStored) ::fremovexattr(fd, kDosAttribName);
  } else {
    char text[8];
    int len = std::snprintf(text, sizeof text, "0x%x",
                            attributes & (kStoredBits | attr::kReadOnly));
    // A file system without extended attributes keeps what it can, as a create does.
    ::fsetxattr(fd, kDosAttribName, text, static_cast<size_t>(len) + 1, 0);
  }
  const auto old = static_cast<mode_t>(knownMode);
  // Read-only cleared as `chmod +w` clears it, as the attribute command does.
  const mode_t mode = (attributes & attr::kReadOnly) ? (old & ~mode_t{0222})
                      : (old & S_IWUSR)              ? old
                                                     : WithWriteAllowed(old);
  if (mode != old && ::fchmod(fd, mode) == 0) knownMode = static_cast<int>(mode);
}

// Copies a regular file of `st` from `in` to `out` extent by extent: only the data extents are
// copied, so the holes of a sparse file stay holes; where the file system cannot tell, the whole
// file is one extent.
DosCode CopyExtents(int in, int out, const struct stat& st, const CopyProgress& progress) {
  const int64_t size = st.st_size;
  ExtentCopier copier(in, out, progress, static_cast<uint64_t>(size));
  int64_t at = 0, end = 0;
  // Only a file with fewer blocks than its size can hold holes; the others go as one extent.
  bool seekable = st.st_blocks * 512 < size;
  while (at < size) {
    int64_t data = seekable ? ::lseek(in, at, SEEK_DATA) : at;
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      seekable = false;
      data = at;
    }
    int64_t hole = seekable ? ::lseek(in, data, SEEK_HOLE) : size;
    if (hole < 0) hole = size;
    hole = std::min(hole, size);
    if (data >= hole) break;
    if (DosCode code = copier.Copy(data, hole); code != dos::kOk) return code;
    at = end = hole;
  }
  int64_t dataEnd = 0;
  if (DosCode code = copier.CopyRest(size, dataEnd); code != dos::kOk) return code;
  if (dataEnd > size) return dos::kOk;
  // A hole at the end has no data to write; the size says where the file ends. (Setting the size
  // a file already has costs ext4 a pass over its cached pages.)
  if (end < size && ::ftruncate(out, size) != 0) return WriteErrorCode(errno);
  return dos::kOk;
}

bool ProcFdWorks() {
  static const bool works = ::access("/proc/self/fd", X_OK) == 0;
  return works;
}

}  // namespace

void PosixCopyStaging::BeginCopyRun(const std::string& targetDir) {
  run_.reset();
  examined_.reset();
  Located loc;
  if (targetDir.empty() || NamesDevice(targetDir) || Locate(targetDir, loc) != dos::kOk ||
      !loc.exists) {
    return;
  }
  std::vector<std::string> comps = loc.parent;
  if (!loc.isRoot) comps.push_back(loc.name);
  auto run = std::make_shared<CopyRun>();
  run->hostDir = HostDir(loc.drive, comps);
  // O_PATH: a directory the user may write and search but not list still takes the copies.
  run->fd = ::open(run->hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (run->fd < 0) return;
  run->prefix = targetDir;
  if (run->prefix.back() != '\\') run->prefix += '\\';
  run->dosLength = DosForm(loc.drive, comps).size();
  if (!comps.empty()) ++run->dosLength;
  run->sourceDrive = current_;
  run->sourceComps = drives_[current_].cwd;
  run->sourceHostDir = HostDir(current_, run->sourceComps);
  run->sourceFd = ::open(run->sourceHostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  run->sourceDosLength = DosForm(current_, run->sourceComps).size();
  if (!run->sourceComps.empty()) ++run->sourceDosLength;
  run_ = std::move(run);
}

void PosixCopyStaging::EndCopyRun() {
  run_.reset();
  examined_.reset();
}

void PosixCopyStaging::ForgetPlaced() { placed_.clear(); }

DosCode PosixCopyStaging::UnchangedSinceOpen(Handle handle, bool& unchanged) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  unchanged = false;
  if (!entry->hasOpenStat) return dos::kOk;
  struct stat st;
  if (::fstat(entry->fd, &st) != 0) return DosCodeOfErrno(errno);
  const struct stat& was = entry->openStat;
  auto same = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  unchanged = st.st_size == was.st_size && same(st.st_mtim, was.st_mtim) &&
              same(st.st_ctim, was.st_ctim);
  return dos::kOk;
}

bool CopyRunHolder::OpenInRun(const std::string& path, int flags, Handle& handle, DosCode& code) {
  // Only a plain name in the run's own source directory, read as a source is read.
  if (!run_ || run_->sourceFd < 0 || (flags & (O_ACCMODE | O_CREAT | O_TRUNC)) != O_RDONLY) {
    return false;
  }
  if (path.empty() || path == "." || path == ".." || path.find_first_of("\\/:") != std::string::npos ||
      current_ != run_->sourceDrive || drives_[current_].cwd != run_->sourceComps ||
      run_->sourceDosLength + path.size() > kMaxPathLength) {
    return false;
  }
  AliasTable::Dir& dir = aliases_.Of(run_->sourceHostDir);
  const uint32_t i = dir.FindAlias(DosUpper(path));
  if (i == AliasTable::Dir::kNone) return false;
  const std::string host(dir.Host(i));
  struct stat st;
  // Only regular files are files here: a FIFO or a device is refused, never opened.
  if (::fstatat(run_->sourceFd, host.c_str(), &st, 0) != 0) {
    code = errno == ENOENT || errno == ENOTDIR ? dos::kFileNotFound : DosCodeOfErrno(errno);
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    code = dos::kAccessDenied;
    return true;
  }
  const int fd = ::openat(run_->sourceFd, host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    code = DosCodeOfErrno(errno, true);
    return true;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    code = dos::kAccessDenied;
    return true;
  }
  auto entry = std::make_shared<OpenFileEntry>();
  entry->fd = fd;
  entry->hostName = host;
  entry->hostDir = run_->sourceHostDir;
  entry->dev = st.st_dev;
  entry->ino = st.st_ino;
  entry->hasOpenStat = true;
  entry->openStat = st;
  entry->canRead = true;
  handle = AddHandle(std::move(entry), code);
  return true;
}

bool PosixCopyStaging::InCopyRun(const std::string& destination, const std::string& typed) const {
  return run_ && destination.size() > run_->prefix.size() &&
         destination.compare(0, run_->prefix.size(), run_->prefix) == 0 &&
         destination.find_first_of("\\/:", run_->prefix.size()) == std::string::npos &&
         typed != "." && typed != ".." && run_->dosLength + typed.size() <= kMaxPathLength;
}

PosixCopyStaging::Lookup PosixCopyStaging::PlaceInRun(const std::string& typed, CopyPlace& place,
                                            std::string& typedHost) {
  place.hostDir = run_->hostDir;
  place.run = run_;
  place.dirFd = run_->fd;
  // The run's directory is held open: its own stat tells the alias table whether it changed.
  struct stat st;
  if (::fstat(run_->fd, &st) == 0) {
    checkedDir_.host = place.hostDir;
    checkedDir_.st = st;
  }
  const Lookup found = FindComponent(place.hostDir, typed, typedHost);
  if (found == Lookup::kMissing) typedHost = cp437::ToUtf8(typed);
  return found;
}

std::string PosixCopyStaging::KeepLongName(CopyPlace& place, const std::string& typedHost) {
  place.typedName = typedHost;
  place.typedExists = place.exists;
  const std::string& sourceHost = place.sourceHost;
  const std::string longName = cp437::FromUtf8(sourceHost);
  if (cp437::ToUtf8(longName) == sourceHost) {
    // Found by its host name, in any case, never by an alias: another file there may have
    // the alias the name spells. The very same name comes before another case of it.
    struct stat st;
    AliasTable::Dir& dir = aliases_.Of(place.hostDir);
    if (::fstatat(place.AtFd(), place.At(sourceHost).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        aliases_.Find(place.hostDir, dir, sourceHost) != AliasTable::Dir::kNone) {
      place.name = sourceHost;
      place.exists = true;
    } else {
      std::string host;
      const Lookup found = FindComponent(place.hostDir, longName, host, false);
      place.name = found == Lookup::kMissing ? sourceHost : host;
      place.exists = found == Lookup::kFound;
    }
    return longName;
  }
  // No DOS spelling stands for this name: only the very same host name is this file's, never
  // another file that has the same alias there.
  struct stat st;
  place.name = sourceHost;
  place.exists = ::fstatat(place.AtFd(), place.At(sourceHost).c_str(), &st,
                           AT_SYMLINK_NOFOLLOW) == 0;
  return std::string();
}

void PosixCopyStaging::NoteCaseName(CopyPlace& place, const std::string& written) {
  if (!place.exists || written.empty()) return;
  const std::string writtenHost = cp437::ToUtf8(written);
  if (writtenHost != place.name && written != aliases_.AliasOf(place.hostDir, place.name) &&
      DosUpper(written) == DosUpper(cp437::FromUtf8(place.name))) {
    place.caseName = writtenHost;
  }
}

DosCode PosixCopyStaging::PlaceCopy(const std::string& destination, const std::string& sourceHost,
                               const std::string& sourceAlias, CopyPlace& place) {
  place.destination = destination;
  place.sourceHost = sourceHost;
  place.sourceAlias = sourceAlias;
  const std::string typed = LastPart(destination);
  std::string typedHost;
  Lookup typedFound = Lookup::kMissing;
  // What PlaceInRun learns of the run's directory holds for this look-up only.
  struct ForgetChecked {
    CheckedDir& checked;
    ~ForgetChecked() { checked.host.clear(); }
  } forget{checkedDir_};
  if (InCopyRun(destination, typed)) {
    typedFound = PlaceInRun(typed, place, typedHost);
  } else {
    Located loc;
    if (Locate(destination, loc) != dos::kOk) return dos::kPathNotFound;
    if (loc.isRoot) return dos::kAccessDenied;
    place.hostDir = HostDir(loc.drive, loc.parent);
    typedHost = loc.name;
    typedFound = loc.exists ? Lookup::kFound : loc.gone ? Lookup::kGone : Lookup::kMissing;
  }
  place.name = typedHost;
  place.exists = typedFound == Lookup::kFound;
  std::string written = typed;
  if (!sourceHost.empty() && !sourceAlias.empty() &&
      (DosUpper(typed) == sourceAlias || cp437::ToUtf8(typed) == sourceHost) &&
      typedHost != sourceHost) {
    // Written as its source's own alias or host name, a copy keeps the source's long name.
    written = KeepLongName(place, typedHost);
  }
  NoteCaseName(place, written);
  return dos::kOk;
}

DosCode PosixCopyStaging::ExamineTarget(dev_t dev, ino_t ino, const std::string& sourceHost,
                                   const std::string& sourceDir, const std::string& destination,
                                   CopyTarget& target, std::shared_ptr<CopyPlace>* examined) {
  auto place = std::make_shared<CopyPlace>();
  const std::string alias =
      sourceHost.empty() ? std::string() : aliases_.AliasOf(sourceDir, sourceHost);
  DosCode code = PlaceCopy(destination, sourceHost, alias, *place);
  if (code != dos::kOk) return code;
  struct stat st;
  auto isSource = [&](const std::string& name) {
    return ::fstatat(place->AtFd(), place->At(name).c_str(), &st, 0) == 0 && st.st_dev == dev &&
           st.st_ino == ino;
  };
  if ((place->typedExists && isSource(place->typedName)) || (place->exists && isSource(place->name))) {
    target.isSource = true;
    return dos::kOk;
  }
  if (place->exists) {
    target.exists = true;
    target.placedByRun =
        !placed_.empty() && placed_.contains(JoinHost(place->hostDir, place->name));
    // The stamp a search for plain files finds: none for a hidden or system file or a directory.
    if (::fstatat(place->AtFd(), place->At(place->name).c_str(), &st, 0) == 0 &&
        S_ISREG(st.st_mode)) {
      const std::string host = JoinHost(place->hostDir, place->name);
      const uint8_t a = AttributesOf(host, place->name, st, XattrsSupported(place->hostDir, st.st_dev));
      if ((a & (attr::kHidden | attr::kSystem)) == 0) target.stamp = PackStamp(st.st_mtime);
    }
  }
  if (examined != nullptr) *examined = std::move(place);
  return dos::kOk;
}

DosCode PosixCopyStaging::ExamineCopyTarget(Handle source, const std::string& destination,
                                       CopyTarget& target) {
  target = CopyTarget{};
  examined_.reset();
  OpenFileEntry* in = EntryOf(source);
  if (in == nullptr) return dos::kInvalidHandle;
  if (in->isPipe || in->isDevice || NamesDevice(destination)) return dos::kOk;
  return ExamineTarget(in->dev, in->ino, in->hostName, in->hostDir, destination, target,
                       &examined_);
}

DosCode PosixCopyStaging::ExamineMoveTarget(const std::string& source, const std::string& destination,
                                       CopyTarget& target) {
  target = CopyTarget{};
  target.isPrinter = NamesDevice(destination);
  if (NamesDevice(source) || target.isPrinter) return dos::kOk;
  Located loc;
  DosCode code = LocateExisting(source, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  struct stat st;
  if (::stat(HostPath(loc).c_str(), &st) != 0) return DosCodeOfErrno(errno);
  return ExamineTarget(st.st_dev, st.st_ino, loc.name, HostDir(loc.drive, loc.parent), destination,
                       target, nullptr);
}

DosCode PosixCopyStaging::CreateStaged(const std::string& destination, Handle& handle) {
  // A device takes the data as it comes; there is nothing to put in place.
  if (NamesDevice(destination)) return OpenFile(destination, open_mode::kWrite, handle);
  std::shared_ptr<CopyPlace> place;
  if (examined_ && examined_->destination == destination) place = std::move(examined_);
  examined_.reset();
  if (!place) {
    place = std::make_shared<CopyPlace>();
    if (DosCode code = PlaceCopy(destination, "", "", *place); code != dos::kOk) return code;
  }
  if (place->exists) {
    struct stat st;
    if (::fstatat(place->AtFd(), place->At(place->name).c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode)) {
      return dos::kAccessDenied;
    }
  }
  auto entry = std::make_shared<OpenFileEntry>();
  entry->staged = true;
  entry->stagedDir = place->hostDir;
  entry->stagedFor = destination;
  if (!place->exists) entry->stagedNewName = place->name;
  entry->canRead = entry->canWrite = true;
  const int dirFd = place->AtFd();
  const std::string here = place->dirFd >= 0 ? std::string(".") : place->hostDir;
  // An unnamed file vanishes with the process, whatever ends it.
  const bool unnamed = ProcFdWorks() && !stageUnderNames_;
  if (unnamed) entry->fd = ::openat(dirFd, here.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (entry->fd < 0) {
    if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
        errno != ENOENT) {
      return DosCodeOfErrno(errno);
    }
    for (int attempt = 0; attempt < 100 && entry->fd < 0; ++attempt) {
      std::string name = TempName();
      entry->fd = ::openat(dirFd, place->At(name).c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (entry->fd >= 0) {
        entry->tempName = name;
      } else if (errno != EEXIST) {
        return DosCodeOfErrno(errno);
      }
    }
    if (entry->fd < 0) return dos::kAccessDenied;
  }
  entry->stagedPlace = std::move(place);
  DosCode code;
  handle = AddHandle(std::move(entry), code);
  return code;
}

DosCode PosixCopyStaging::CommitStaged(Handle staged, const std::string& destination,
                                  uint8_t attributes, bool flush) {
  OpenFileEntry* entry = EntryOf(staged);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (!entry->staged) return CloseFile(staged);
  DosCode code = PutStagedInPlace(*entry, destination, attributes, flush);
  // Closing an uncommitted file removes it.
  DosCode closed = CloseFile(staged);
  return code != dos::kOk ? code : closed;
}

// The four ways a staged file takes its final name `target` in `place`: an unnamed file is linked
// there (under a temporary name first when it replaces a file), a named temporary is renamed.
// Each returns 0, or -1 with errno set.
struct PosixCopyStaging::StagedLink {
  static std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

  // To a free name: a file made there since the name was found free is someone else's and
  // stays, as the no-replace rename of a named temporary leaves it (EEXIST).
  static int LinkUnnamed(const OpenFileEntry& entry, const CopyPlace& place,
                         const std::string& target) {
    // Linking by the descriptor itself spares the walk through /proc where it is allowed.
    // Once refused (it needs a capability ordinary users lack), the way through /proc is taken
    // at once: no errno of an earlier call decides it.
    static bool emptyPathLinks = true;
    if (emptyPathLinks) {
      const int rc = ::linkat(entry.fd, "", place.AtFd(), target.c_str(), AT_EMPTY_PATH);
      if (rc == 0 || errno == EEXIST) return rc;
      emptyPathLinks = false;
    }
    return ::linkat(AT_FDCWD, ProcPath(entry.fd).c_str(), place.AtFd(), target.c_str(),
                    AT_SYMLINK_FOLLOW);
  }

  // Over an existing file: replacing needs a name to rename from, which lives only until the
  // rename (the entry holds it, so that closing an uncommitted file removes it).
  static int ReplaceByUnnamed(OpenFileEntry& entry, const std::shared_ptr<CopyPlace>& place,
                              const std::string& target) {
    int rc = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TempName();
      rc = ::linkat(AT_FDCWD, ProcPath(entry.fd).c_str(), place->AtFd(), place->At(name).c_str(),
                    AT_SYMLINK_FOLLOW);
      if (rc == 0) {
        entry.tempName = name;
        entry.stagedPlace = place;
        break;
      }
      if (errno != EEXIST) break;
    }
    if (rc != 0) return rc;
    return ::renameat(place->AtFd(), place->At(entry.tempName).c_str(), place->AtFd(),
                      target.c_str());
  }

  static int ReplaceByNamed(const OpenFileEntry& entry, const CopyPlace& place,
                            const std::string& target) {
    return ::renameat(place.AtFd(), place.At(entry.tempName).c_str(), place.AtFd(),
                      target.c_str());
  }

  // To a free name, never over a file made there meanwhile; where the file system has no
  // no-replace rename, a name found taken counts as made meanwhile.
  static int RenameNamedToFree(const OpenFileEntry& entry, const CopyPlace& place,
                               const std::string& target) {
    const int dirFd = place.AtFd();
    const std::string from = place.At(entry.tempName);
    int rc = ::renameat2(dirFd, from.c_str(), dirFd, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
      if (::faccessat(dirFd, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        rc = ::renameat(dirFd, from.c_str(), dirFd, target.c_str());
      }
    }
    return rc;
  }
};

DosCode PosixCopyStaging::PlaceStagedAgain(const OpenFileEntry& entry, const std::string& destination,
                                      std::shared_ptr<CopyPlace>& place) {
  auto again = std::make_shared<CopyPlace>();
  if (PlaceCopy(destination, entry.sourceHostName, entry.sourceAlias, *again) != dos::kOk) {
    return dos::kPathNotFound;
  }
  if (again->hostDir != entry.stagedDir) return dos::kAccessDenied;
  if (again->dirFd < 0 && place && place->dirFd >= 0) {
    again->run = place->run;
    again->dirFd = place->dirFd;
  }
  if (again->exists) {
    struct stat st;
    if (::fstatat(again->AtFd(), again->At(again->name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      return dos::kAccessDenied;
    }
  }
  place = std::move(again);
  return dos::kOk;
}

void PosixCopyStaging::NotePlaced(const CopyPlace& place, const std::string& target) {
  const std::string& dir = place.hostDir;
  const std::string& caseName = place.caseName;
  if (place.exists && !caseName.empty() &&
      ::renameat2(place.AtFd(), target.c_str(), place.AtFd(), place.At(caseName).c_str(),
                  RENAME_NOREPLACE) == 0) {
    aliases_.Renamed(dir, place.name, caseName);
    placed_.insert(JoinHost(dir, caseName));
  } else {
    if (!place.exists) aliases_.Made(dir, place.name);
    placed_.insert(JoinHost(dir, place.name));
  }
}

DosCode PosixCopyStaging::PutStagedInPlace(OpenFileEntry& entry, const std::string& destination,
                                      uint8_t attributes, bool flush) {
  std::shared_ptr<CopyPlace> place = entry.stagedPlace;
  // Still a new name, as when the file was staged for it; the no-replace link finds out if not.
  // Anything else is looked up again, by the rules ExamineCopyTarget gave.
  const bool asStaged = place && destination == entry.stagedFor && !entry.stagedNewName.empty() &&
                        place->sourceHost == entry.sourceHostName;
  if (!asStaged) {
    if (DosCode code = PlaceStagedAgain(entry, destination, place); code != dos::kOk) return code;
  }
  const bool hidden = !place->name.empty() && place->name[0] == '.';
  ApplyAttributes(entry.fd, entry.mode, hidden ? attributes | attr::kHidden : attributes,
                  entry.dosAttribCopied);
  if (flush && ::fsync(entry.fd) != 0) return WriteErrorCode(errno);

  const std::string target = place->At(place->name);
  int rc;
  if (entry.tempName.empty()) {
    rc = place->exists ? StagedLink::ReplaceByUnnamed(entry, place, target)
                       : StagedLink::LinkUnnamed(entry, *place, target);
  } else {
    rc = place->exists ? StagedLink::ReplaceByNamed(entry, *place, target)
                       : StagedLink::RenameNamedToFree(entry, *place, target);
  }
  if (rc != 0) return WriteErrorCode(errno);
  entry.tempName.clear();
  entry.staged = false;
  NotePlaced(*place, target);
  return flush ? FlushDirectory(place->hostDir) : dos::kOk;
}

DosCode PosixCopyStaging::CopyData(Handle source, Handle target, const CopyProgress& progress) {
  OpenFileEntry* in = EntryOf(source);
  OpenFileEntry* out = EntryOf(target);
  if (in == nullptr || out == nullptr) return dos::kInvalidHandle;
  if (!in->canRead || !out->canWrite) return dos::kAccessDenied;
  if (out->hasStamp) out->writtenAfterStamp = true;
  // The commit names the copy by its source; known here, whatever else fails later.
  if (out->staged && !in->hostName.empty() && out->sourceHostName != in->hostName) {
    out->sourceHostName = in->hostName;
    const std::shared_ptr<CopyPlace>& place = out->stagedPlace;
    out->sourceAlias = place && place->sourceHost == in->hostName
                           ? place->sourceAlias
                           : aliases_.AliasOf(in->hostDir, in->hostName);
  }
  struct stat st;
  if (in->Stat(st) != 0) return ReadErrorCode(errno);
  if (out->isPipe || out->isDevice) {
    // A device takes a stream: read and write in order.
    auto buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    uint64_t done = 0;
    for (;;) {
      uint32_t got = 0, written = 0;
      if (DosCode code = ReadFile(source, buffer.get(), kBufferBytes, got); code != dos::kOk) {
        return code;
      }
      if (got == 0) return dos::kOk;
      if (DosCode code = WriteFile(target, buffer.get(), got, written); code != dos::kOk) {
        return code;
      }
      if (written != got) return dos::kDiskFull;
      done += got;
      if (progress && !progress(done, static_cast<uint64_t>(st.st_size))) return dos::kStopped;
    }
  }
  return CopyExtents(in->fd, out->fd, st, progress);
}

DosCode PosixCopyStaging::CopyHostMetadata(Handle source, Handle target) {
  OpenFileEntry* in = EntryOf(source);
  OpenFileEntry* out = EntryOf(target);
  if (in == nullptr || out == nullptr) return dos::kInvalidHandle;
  if (out->isPipe || out->isDevice) return dos::kOk;
  struct stat st;
  if (in->Stat(st) != 0) return DosCodeOfErrno(errno);
  // Only a privileged program can give the copy the source's owner; the set-id bits are kept
  // only with it, as cp -p does.
  mode_t keep = 0777;
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  if (st.st_uid == user && st.st_gid == group) {
    keep = 07777;  // the new file has the source's owner already
  } else if (user == 0 && ::fchown(out->fd, st.st_uid, st.st_gid) == 0) {
    keep = 07777;
  }
  if (::fchmod(out->fd, st.st_mode & keep) != 0) return DosCodeOfErrno(errno);
  out->mode = static_cast<int>(st.st_mode & keep);

  // The user's extended attributes; one the target's file system refuses is left off.
  ssize_t listSize = ::flistxattr(in->fd, nullptr, 0);
  if (listSize > 0) {
    std::vector<char> names(static_cast<size_t>(listSize));
    listSize = ::flistxattr(in->fd, names.data(), names.size());
    std::vector<char> value;
    for (ssize_t i = 0; i < listSize;) {
      const char* name = names.data() + i;
      i += static_cast<ssize_t>(std::strlen(name)) + 1;
      if (std::strncmp(name, "user.", 5) != 0) continue;
      ssize_t n = ::fgetxattr(in->fd, name, nullptr, 0);
      if (n < 0) continue;
      value.resize(static_cast<size_t>(n) + 1);
      n = ::fgetxattr(in->fd, name, value.data(), value.size());
      if (n >= 0 && ::fsetxattr(out->fd, name, value.data(), static_cast<size_t>(n), 0) == 0 &&
          std::strcmp(name, kDosAttribName) == 0) {
        out->dosAttribCopied = true;
      }
    }
  }

  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(out->fd, times) != 0) return DosCodeOfErrno(errno);
  // DOS keeps a stamp once set; later writes through the handle must not move it.
  out->hasStamp = false;
  return dos::kOk;
}

DosCode PosixCopyStaging::SameAsOpenFile(Handle handle, const std::string& path, bool& same) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  same = false;
  if (entry->isPipe || entry->isDevice || NamesDevice(path)) return dos::kOk;
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  struct stat st;
  if (::stat(HostPath(loc).c_str(), &st) != 0) return DosCodeOfErrno(errno);
  same = st.st_dev == entry->dev && st.st_ino == entry->ino;
  return dos::kOk;
}

DosCode PosixCopyStaging::LongNameOf(const std::string& path, std::string& longName) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kFileNotFound;
  longName = cp437::FromUtf8(loc.name);
  if (cp437::ToUtf8(longName) != loc.name) return dos::kFileNotFound;
  return dos::kOk;
}

DosCode PosixCopyStaging::LongNameOfOpenFile(Handle handle, std::string& longName) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (entry->hostName.empty()) return dos::kFileNotFound;
  longName = cp437::FromUtf8(entry->hostName);
  // A name with characters the code page lacks cannot be written back as it is: there is no
  // long name to give a copy, rather than a wrong one.
  if (cp437::ToUtf8(longName) != entry->hostName) return dos::kFileNotFound;
  return dos::kOk;
}

DosCode PosixCopyStaging::FlushFile(Handle handle) {
  OpenFileEntry* entry = EntryOf(handle);
  if (entry == nullptr) return dos::kInvalidHandle;
  if (entry->isPipe || entry->isDevice) return dos::kOk;
  return ::fsync(entry->fd) == 0 ? dos::kOk : WriteErrorCode(errno);
}

DosCode PosixCopyStaging::FlushDirectoryOf(const std::string& path) {
  Located loc;
  if (Locate(path, loc) != dos::kOk) return dos::kPathNotFound;
  const std::string dir = loc.isRoot ? HostDir(loc.drive, {}) : HostDir(loc.drive, loc.parent);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return DosCodeOfErrno(errno, false);
  int rc = ::fsync(dfd);
  int error = errno;
  ::close(dfd);
  return rc == 0 ? dos::kOk : WriteErrorCode(error);
}

DosCode PosixCopyStaging::RenameReplacing(const std::string& from, const std::string& to) {
  if (NamesDevice(from) || NamesDevice(to)) return dos::kAccessDenied;
  Located src, dst;
  DosCode code = LocateExisting(from, src);
  if (code != dos::kOk) return code;
  if (Locate(to, dst) != dos::kOk) return dos::kPathNotFound;
  if (src.drive != dst.drive) return dos::kNotSameDevice;
  const std::string srcDir = HostDir(src.drive, src.parent);
  const std::string dstDir = HostDir(dst.drive, dst.parent);
  struct stat sst;
  const std::string srcAlias = src.isRoot ? std::string() : aliases_.AliasOf(srcDir, src.name);
  // A name the code page cannot hold has no spelling but its alias, which in another directory
  // may be another file's.
  const bool noSpelling = !src.isRoot && cp437::ToUtf8(cp437::FromUtf8(src.name)) != src.name;
  // Written as its own host name, the file's destination is an entry of that name (in any case),
  // not one found by its alias.
  const bool hostNamed = !src.isRoot && cp437::ToUtf8(LastPart(to)) == src.name;
  if (!src.isRoot && !dst.isRoot && srcDir != dstDir &&
      (!dst.exists || noSpelling ||
       (hostNamed && DosUpper(cp437::FromUtf8(dst.name)) != DosUpper(LastPart(to)))) &&
      (DosUpper(LastPart(to)) == srcAlias || hostNamed) &&
      ::lstat(HostPath(src).c_str(), &sst) == 0 && !S_ISDIR(sst.st_mode)) {
    // Moved under its own alias, a file keeps its host name, also one the code page cannot hold,
    // and only a file of that name is in its way.
    CopyPlace place;
    if (PlaceCopy(to, src.name, srcAlias, place) != dos::kOk) return dos::kPathNotFound;
    const std::string target = JoinHost(dstDir, place.name);
    struct stat dstSt;
    if (place.exists && ::lstat(target.c_str(), &dstSt) == 0) {
      if (S_ISDIR(dstSt.st_mode)) return dos::kAccessDenied;
      if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) return dos::kOk;
    }
    if (IsReadOnly(HostPath(src))) return dos::kAccessDenied;
    if (::renameat2(AT_FDCWD, HostPath(src).c_str(), AT_FDCWD, target.c_str(),
                    place.exists ? 0 : RENAME_NOREPLACE) != 0) {
      return errno == EEXIST ? dos::kAccessDenied : DosCodeOfErrno(errno, false);
    }
    aliases_.Removed(srcDir);
    if (!place.exists) {
      aliases_.Made(dstDir, place.name);
    } else if (!place.caseName.empty() &&
               ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD,
                           JoinHost(dstDir, place.caseName).c_str(), RENAME_NOREPLACE) == 0) {
      aliases_.Renamed(dstDir, place.name, place.caseName);
    }
    return dos::kOk;
  }
  // A new name, or the same entry: the plain rename's rules hold.
  if (!dst.exists || HostPath(dst) == HostPath(src)) return RenameFile(from, to);
  if (src.isRoot || dst.isRoot) return dos::kAccessDenied;
  const std::string srcHost = HostPath(src), dstHost = HostPath(dst);
  struct stat dstSt;
  if (::lstat(srcHost.c_str(), &sst) != 0) return DosCodeOfErrno(errno);
  if (::lstat(dstHost.c_str(), &dstSt) != 0) return DosCodeOfErrno(errno);
  if (S_ISDIR(sst.st_mode) || S_ISDIR(dstSt.st_mode)) return dos::kAccessDenied;
  if (IsReadOnly(srcHost)) return dos::kAccessDenied;
  if (::rename(srcHost.c_str(), dstHost.c_str()) != 0) return DosCodeOfErrno(errno, false);
  aliases_.Removed(HostDir(src.drive, src.parent));
  return dos::kOk;
}

}  // namespace sys
