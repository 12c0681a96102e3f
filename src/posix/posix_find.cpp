// Directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <memory>
#include <string_view>
#include <thread>

#include "base/cp437.h"
#include "posix/local_stamp.h"
#include "posix/posix_search.h"
#include "posix/posix_util.h"

namespace sys {
namespace {

// A name or a mask in the 11-character form DOS compares: base padded to 8, extension to 3.
// In a mask, '*' fills the rest of its part with '?', which also matches the padding.
struct Fcb {
  char c[11];
};

Fcb FcbForm(std::string_view name, bool mask) {
  Fcb out;
  std::memset(out.c, ' ', sizeof out.c);
  if (name == "." || name == "..") {
    std::memcpy(out.c, name.data(), name.size());
    return out;
  }
  size_t dot = name.find('.');
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (mask && part[i] == '*') {
        for (size_t k = i; k < width; ++k) out.c[at + k] = '?';
        return;
      }
      out.c[at + i] = static_cast<char>(DosUpper(static_cast<uint8_t>(part[i])));
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool FcbMatches(const Fcb& pattern, const Fcb& name) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern.c[i] != '?' && pattern.c[i] != name.c[i]) return false;
  }
  return true;
}

// The same rules for a host name: base and extension split at the last dot, of any length, a
// part's blank padding as long as the longer of the two, letter case ignored.
struct HostMask {
  std::string base, extension;
};

void SplitAtLastDot(std::string_view text, std::string& base, std::string& extension) {
  const size_t dot = text.rfind('.');
  base.assign(text.substr(0, dot));
  extension.assign(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
  for (char& c : base) c = static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
  for (char& c : extension) c = static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
}

HostMask HostMaskOf(std::string_view mask) {
  HostMask out;
  SplitAtLastDot(mask, out.base, out.extension);
  return out;
}

bool HostPartMatches(std::string_view mask, std::string_view name) {
  const size_t width = std::max(mask.size(), name.size());
  for (size_t i = 0; i < width; ++i) {
    const char m = i < mask.size() ? mask[i] : ' ';
    if (m == '*') return true;
    if (m != '?' && m != (i < name.size() ? name[i] : ' ')) return false;
  }
  return true;
}

bool HostMatches(const HostMask& mask, std::string_view host) {
  std::string base, extension;
  SplitAtLastDot(cp437::FromUtf8(std::string(host), '?'), base, extension);
  return HostPartMatches(mask.extension, extension) && HostPartMatches(mask.base, base);
}

constexpr uint8_t kStoredBits = attr::kHidden | attr::kSystem | attr::kArchive;
constexpr uint8_t kAskedBits = attr::kHidden | attr::kSystem | attr::kDirectory;

bool IsPlainAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c >= 127) return false;
  }
  return true;
}

// Below this many entries a part, handing work to another thread costs more than it saves.
constexpr size_t kMinPart = 32;

// Attributes that a deferred search took from the mode alone, completed as AttributesFrom would
// have made them.
uint8_t WithStoredBits(uint8_t fromMode, bool dotName, bool hasStored, uint8_t stored) {
  uint8_t a = fromMode & ~kStoredBits;
  if (dotName) a |= attr::kHidden;
  if (hasStored) {
    a |= stored & kStoredBits;
  } else if ((fromMode & attr::kDirectory) == 0) {
    a |= attr::kArchive;
  }
  return a;
}

}  // namespace

// A search reads the directory's names as it goes and looks at each entry only when it is
// asked for, so a reader that stops early never reads or touches the rest.
struct PosixSearch::Search {
  struct Result {
    uint8_t attr;
    uint32_t stamp;
    uint64_t size;
    std::string name, longName, hostName;
  };
  std::vector<Result> ready;  // "." and "..", or the one name asked for
  size_t readyNext = 0;
  AliasTable::Dir* dir = nullptr;
  size_t next = 0;  // the next of the directory's entries, in the order they were first seen
  Fcb pattern;
  HostMask hostMask;
  bool everything = false;
  int dfd = -1;
  std::string hostDir;
  uint8_t attributes = 0;
  bool xattrs = false;
  bool deferStored = false;  // the stored bits are left to ReadStoredBits
  // Entries are looked at ahead of the reader a window at a time, as today's windows grow; a
  // reader that says how many results it takes has the windows those reach opened at once.
  // Each read of names goes to the pool's threads as it comes, so that the next read and the
  // giving of aliases go on while they look.
  struct Looked {
    bool ok;
    bool stored;
    uint8_t storedBits;
    mode_t mode;
    time_t mtime;
    uint64_t size;
  };
  struct Batch {
    std::vector<uint32_t> index;  // the directory's entries
    std::string names;            // their host names, each ended by a NUL, for the threads
    std::vector<uint32_t> nameAt;
    std::vector<Looked> looked;
    std::shared_ptr<WorkPool::Job> job;
    // The pool's part: the entries [from, to) looked at, each thread writing its own slots.
    void LookAt(int dfd, const std::string& hostDir, bool readStored, size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        Looked& e = looked[k];
        e = {};
        if (nameAt[k] == UINT32_MAX) continue;
        const char* name = names.data() + nameAt[k];
        struct stat st;
        e.ok = ::fstatat(dfd, name, &st, 0) == 0 || ::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!e.ok) continue;
        e.mode = st.st_mode;
        e.mtime = st.st_mtime;
        e.size = static_cast<uint64_t>(st.st_size);
        if (readStored) e.stored = ReadDosAttribAt(dfd, hostDir, name, e.storedBits);
      }
    }
  };
  std::deque<std::unique_ptr<Batch>> batches;
  size_t frontNext = 0;  // the next entry of the first batch to give
  size_t queued = 0;     // matching entries handed to the threads
  size_t frontier = 0;   // matching entries the windows opened so far hold
  size_t windowSize = kFirstWindow;
  static constexpr size_t kFirstWindow = 128;
  static constexpr size_t kLastWindow = 1024;
  LocalStamps stamps;
  // Names read on a pool thread, a few reads ahead, while the caller gives the ones read
  // before their aliases; only reads the windows opened are sure to need.
  struct Reader {
    static constexpr size_t kRing = 2;
    std::mutex mu;
    std::condition_variable cv;
    AliasTable::Chunk ring[kRing];
    AliasTable::Chunk from[kRing];  // the pass each read began at
    size_t produced = 0, taken = 0;
    size_t budget = 0;  // names after which no read is sure to be needed
    bool stop = false, ended = false;
    AliasTable::Chunk pass;  // where its next read begins; the pool thread's own
    // The pool thread's part: reads into the ring, kRing ahead of the taker at most, until the
    // directory or the budget ends or it is stopped.
    void Read(int dfd) {
      size_t names = 0;
      for (;;) {
        std::unique_lock lock(mu);
        cv.wait(lock, [this] { return stop || produced - taken < kRing; });
        if (stop) return;
        const size_t slot = produced % kRing;
        lock.unlock();
        AliasTable::Chunk& c = ring[slot];
        AliasTable::Chunk& began = from[slot];
        began.scanned = c.scanned = pass.scanned;
        began.resumeAt = c.resumeAt = pass.resumeAt;
        began.restarts = c.restarts = pass.restarts;
        AliasTable::ReadChunk(dfd, c);
        names += AliasTable::NamesIn(c);
        AliasTable::PassAfter(c, pass);
        const bool last = c.n <= 0 || names >= budget;
        lock.lock();
        ++produced;
        ended = last;
        lock.unlock();
        cv.notify_all();
        if (last) return;
      }
    }
  };
  AliasTable::Chunk chunk;
  std::unique_ptr<Reader> reader;
  std::shared_ptr<WorkPool::Job> readerJob;
  void StopReader() {
    if (!reader) return;
    {
      std::lock_guard lock(reader->mu);
      reader->stop = true;
    }
    reader->cv.notify_all();
    WorkPool::Cancel(*readerJob);
    readerJob.reset();
    reader.reset();
  }
  // Hands the entries gathered in batch to the pool's threads to look at.
  void Submit(WorkPool& pool, std::unique_ptr<Batch>& batch, bool readStored) {
    if (!batch) return;
    Batch* b = batch.get();
    b->looked.resize(b->index.size());
    const int fd = dfd;
    const std::string* dirName = &hostDir;
    b->job = pool.Start(b->index.size(), kMinPart, [b, fd, dirName, readStored](size_t from, size_t to) {
      b->LookAt(fd, *dirName, readStored, from, to);
    });
    batches.push_back(std::move(batch));
  }
  // The next read of names, given their aliases; false when the directory has no more. While
  // the windows are sure to need the names after it as well, a pool thread reads those
  // meanwhile; a masked search cannot tell, and reads as it goes.
  bool ReadNames(WorkPool& pool, AliasTable& aliases) {
    if (dir->complete) return false;
    if (bool more; reader && TakeFromReader(aliases, more)) return more;
    AliasTable::PassOf(*dir, chunk);
    AliasTable::ReadChunk(dfd, chunk);
    const size_t sure = queued + AliasTable::NamesIn(chunk);
    if (everything && chunk.n > 0 && sure < frontier && pool.Warm()) StartReader(pool, sure);
    return aliases.TakeChunk(*dir, chunk);
  }
  void StartReader(WorkPool& pool, size_t sure) {
    reader = std::make_unique<Reader>();
    Reader* r = reader.get();
    r->budget = frontier - sure;
    AliasTable::PassAfter(chunk, r->pass);
    const int fd = dfd;
    readerJob = pool.Start(1, 1, [r, fd](size_t, size_t) { r->Read(fd); }, true);
  }
  // Takes the reader's next read; false when there is none to take, the reader stopped and the
  // caller to read for itself.
  bool TakeFromReader(AliasTable& aliases, bool& more) {
    Reader& r = *reader;
    std::unique_lock lock(r.mu);
    if (r.produced == r.taken && !r.ended) {
      lock.unlock();
      // Not begun (its threads are busy elsewhere): the caller reads for itself.
      if (WorkPool::Withdraw(*readerJob)) {
        StopReader();
      } else {
        lock.lock();
        r.cv.wait(lock, [&r] { return r.produced > r.taken || r.ended; });
      }
    }
    if (reader && r.produced > r.taken) {
      const size_t slot = r.taken % Reader::kRing;
      lock.unlock();
      AliasTable::Chunk now;
      AliasTable::PassOf(*dir, now);
      const AliasTable::Chunk& began = r.from[slot];
      // Should the directory's pass have moved meanwhile, read on from where it is.
      if (now.resumeAt == began.resumeAt && now.restarts == began.restarts &&
          now.scanned.tv_sec == began.scanned.tv_sec && now.scanned.tv_nsec == began.scanned.tv_nsec) {
        more = aliases.TakeChunk(*dir, r.ring[slot]);
        lock.lock();
        ++r.taken;
        lock.unlock();
        r.cv.notify_all();
        return true;
      }
      StopReader();
    } else if (reader) {
      lock.unlock();
      StopReader();  // it read all it was sure of
    }
    return false;
  }
  void OpenWindow() {
    frontier += windowSize;
    windowSize = std::min(windowSize * 2, kLastWindow);
  }
  ~Search() {
    StopReader();
    for (auto& batch : batches) {
      if (batch->job) WorkPool::Cancel(*batch->job);
    }
    if (dfd >= 0) ::close(dfd);
  }
};

namespace {

// The directory part of a search spec (with its backslash or its drive's colon) and the mask.
void SplitSpec(const std::string& spec, std::string& dirPart, std::string& mask) {
  std::string s = spec;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  size_t cut = s.rfind('\\');
  if (cut != std::string::npos) {
    dirPart = s.substr(0, cut + 1);
    mask = s.substr(cut + 1);
  } else if (s.size() >= 2 && s[1] == ':') {
    dirPart = s.substr(0, 2);
    mask = s.substr(2);
  } else {
    mask = s;
  }
}

}  // namespace

DosCode PosixSearch::FindFirst(const std::string& spec, uint8_t attributes, FindData& found) {
  found.search.reset();
  std::string dirPart, mask;
  SplitSpec(spec, dirPart, mask);
  if (mask.empty()) return dos::kPathNotFound;
  Located loc;
  if (Locate(dirPart.empty() ? "." : dirPart, loc) != dos::kOk || !loc.exists) {
    return dos::kPathNotFound;
  }
  std::string hostDir = HostPath(loc);
  int dfd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errno == EACCES ? dos::kAccessDenied : dos::kPathNotFound;
  struct stat dirStat;
  ::fstat(dfd, &dirStat);

  auto search = std::make_shared<Search>();
  search->hostDir = hostDir;
  search->attributes = attributes;
  search->xattrs = XattrsSupported(hostDir, dirStat.st_dev);
  bool wild = mask.find_first_of("*?") != std::string::npos;
  if (!wild && mask != "." && mask != "..") {
    FindNamed(*search, dfd, mask);
    ::close(dfd);
  } else {
    StartListing(*search, loc, dfd, dirStat, mask, found);
  }
  if (search->ready.empty() && search->dir == nullptr) return dos::kFileNotFound;
  found.search = search;
  DosCode code = FindNext(found);
  if (code == dos::kNoMoreFiles) {
    found.search.reset();
    return dos::kFileNotFound;
  }
  return code;
}

// "." and ".." are not hidden for their dots: they are passed without a host name.
void PosixSearch::AddReady(Search& search, const std::string& alias, const std::string& host,
                           const struct stat& st, const std::string& hostPath) {
  uint8_t a = AttributesOf(hostPath, host, st, search.xattrs);
  if ((a & kAskedBits & ~search.attributes) != 0) return;
  search.ready.push_back({a, PackStamp(st.st_mtime), static_cast<uint64_t>(st.st_size), alias,
                          host.empty() ? alias : cp437::FromUtf8(host), host});
}

// One name asked for: resolved the way a typed path component resolves.
void PosixSearch::FindNamed(Search& search, int dfd, const std::string& name) {
  const std::string& hostDir = search.hostDir;
  std::string host;
  struct stat st;
  if (FindComponent(hostDir, name, host) == Lookup::kFound &&
      (::fstatat(dfd, host.c_str(), &st, 0) == 0 ||
       ::fstatat(dfd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)) {
    AddReady(search, aliases_.AliasOf(hostDir, host), host, st, JoinHost(hostDir, host));
  }
}

// A mask: "." and ".." as they match, then the directory's entries as the reader asks for them.
void PosixSearch::StartListing(Search& search, const Located& loc, int dfd,
                               const struct stat& dirStat, const std::string& mask,
                               const FindData& found) {
  const std::string& hostDir = search.hostDir;
  Fcb pattern = FcbForm(mask, true);
  if (!loc.isRoot && (search.attributes & attr::kDirectory) != 0) {
    struct stat parentStat;
    std::string parent = HostDir(loc.drive, loc.parent);
    if (FcbMatches(pattern, FcbForm(".", false))) AddReady(search, ".", "", dirStat, hostDir);
    if (FcbMatches(pattern, FcbForm("..", false)) && ::stat(parent.c_str(), &parentStat) == 0) {
      AddReady(search, "..", "", parentStat, parent);
    }
  }
  AliasTable::Dir& dir = aliases_.Of(hostDir);
  aliases_.Refresh(hostDir, dir);
  // A first read that will take many names grows the name tables once, to as many as the
  // directory's size can hold (a record takes at least 12 bytes) or the reader takes.
  if (dir.size() == 0 && found.wanted > 0) {
    dir.Reserve(std::min<size_t>(found.wanted, static_cast<size_t>(dirStat.st_size) / 12));
  }
  search.pattern = pattern;
  search.hostMask = HostMaskOf(mask);
  search.everything = std::all_of(pattern.c, pattern.c + 11, [](char c) { return c == '?'; });
  search.dir = &dir;
  search.dfd = dfd;
  search.deferStored = found.deferStoredBits && search.xattrs &&
                       (search.attributes & (attr::kHidden | attr::kSystem)) ==
                           (attr::kHidden | attr::kSystem);
  // Every window the reader is sure to reach: each result takes at least one entry.
  const size_t fromDir = found.wanted > search.ready.size() ? found.wanted - search.ready.size() : 0;
  while (search.frontier < fromDir) search.OpenWindow();
}

// Reads names and hands the matching entries to the pool until the windows opened are full or
// the directory ends. Stats cost microseconds each and dominate reading a large directory, so
// they are shared among a few threads where the machine has the cores, and go on while the
// next names are read; the threads only read what a batch holds and write their own slots.
bool PosixSearch::LookAhead(Search& search) {
  const size_t before = search.queued;
  const bool readStored = search.xattrs && !search.deferStored;
  std::unique_ptr<Search::Batch> batch;
  while (search.queued < search.frontier) {
    if (search.next >= search.dir->size()) {
      search.Submit(pool_, batch, readStored);
      if (!search.ReadNames(pool_, aliases_)) break;
      continue;
    }
    auto i = static_cast<uint32_t>(search.next++);
    if (!search.everything &&
        !FcbMatches(search.pattern, FcbForm(search.dir->Alias(i), false)) &&
        !HostMatches(search.hostMask, search.dir->Host(i))) {
      continue;
    }
    if (!batch) batch = std::make_unique<Search::Batch>();
    std::string_view host = search.dir->Host(i);
    batch->index.push_back(i);
    if (host.size() >= NAME_MAX + 1) {
      batch->nameAt.push_back(UINT32_MAX);
    } else {
      batch->nameAt.push_back(static_cast<uint32_t>(batch->names.size()));
      batch->names.append(host).push_back('\0');
    }
    ++search.queued;
  }
  search.Submit(pool_, batch, readStored);
  return search.queued != before;
}

DosCode PosixSearch::FindNext(FindData& found) {
  auto* search = static_cast<Search*>(found.search.get());
  if (search == nullptr) return dos::kNoMoreFiles;
  auto give = [&found](uint8_t a, uint32_t stamp, uint64_t size) {
    found.attr = a;
    found.stamp = stamp;
    found.size = size;
    return dos::kOk;
  };
  if (search->readyNext < search->ready.size()) {
    const Search::Result& r = search->ready[search->readyNext++];
    found.storedBitsPending = false;
    found.name = r.name;
    found.longName = r.longName;
    found.hostName = r.hostName;
    return give(r.attr, r.stamp, r.size);
  }
  while (search->dir != nullptr) {
    if (!search->batches.empty() && search->frontNext >= search->batches.front()->index.size()) {
      search->batches.pop_front();
      search->frontNext = 0;
    }
    if (search->batches.empty()) {
      if (search->queued >= search->frontier) search->OpenWindow();
      if (!LookAhead(*search)) break;
    }
    Search::Batch& b = *search->batches.front();
    const size_t k = search->frontNext++;
    WorkPool::Wait(*b.job, k);
    const Search::Looked& e = b.looked[k];
    if (!e.ok) continue;
    std::string_view host = search->dir->Host(b.index[k]);
    const uint8_t a = AttributesFrom(e.mode, host, e.stored, e.storedBits);
    if ((a & kAskedBits & ~search->attributes) != 0) continue;
    found.storedBitsPending = search->deferStored;
    found.name.assign(search->dir->Alias(b.index[k]));
    found.hostName.assign(host);
    if (IsPlainAscii(host)) {
      found.longName.assign(host);
    } else {
      found.longName = cp437::FromUtf8(std::string(host));
    }
    return give(a, search->stamps.Pack(e.mtime), e.size);
  }
  return dos::kNoMoreFiles;
}

void PosixSearch::ReadStoredBits(const std::string& dir, const std::vector<std::string>& names,
                                 std::vector<uint8_t>& attrs) {
  Located loc;
  if (Locate(dir, loc) != dos::kOk || !loc.exists) return;
  const std::string hostDir = HostPath(loc);
  int dfd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  struct stat dirStat;
  // Without extended attributes the bits a deferred search gave are already the whole truth.
  if (::fstat(dfd, &dirStat) != 0 || !XattrsSupported(hostDir, dirStat.st_dev)) {
    ::close(dfd);
    return;
  }
  AliasTable::Dir& table = aliases_.Of(hostDir);
  std::vector<uint32_t> index(names.size(), AliasTable::Dir::kNone);
  for (size_t i = 0; i < names.size() && i < attrs.size(); ++i) {
    index[i] = table.FindAlias(names[i]);
  }
  auto read = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (index[i] == AliasTable::Dir::kNone) continue;
      std::string_view host = table.Host(index[i]);
      if (host.size() >= NAME_MAX + 1) continue;
      char name[NAME_MAX + 1];
      std::memcpy(name, host.data(), host.size());
      name[host.size()] = '\0';
      uint8_t stored = 0;
      const bool hasStored = ReadDosAttribAt(dfd, hostDir, name, stored);
      attrs[i] = WithStoredBits(attrs[i], name[0] == '.', hasStored, stored);
    }
  };
  pool_.Run(index.size(), kMinPart, read);
  ::close(dfd);
}

}  // namespace sys
