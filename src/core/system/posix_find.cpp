// Directory search and attributes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/system/cp437.h"
#include "core/system/posix_system.h"
#include "core/system/posix_util.h"

namespace sys {
namespace {

// A name or a mask in the 11-character form DOS compares: base padded to 8, extension to 3.
// In a mask, '*' fills the rest of its part with '?', which also matches the padding.
std::string FcbForm(const std::string& name, bool mask) {
  std::string out(11, ' ');
  // Split at the dot, these two names would come out as eleven blanks, so they are copied in
  // whole.
  if (name == "." || name == "..") {
    out.replace(0, name.size(), name);
    return out;
  }
  size_t dot = name.find('.');
  auto fill = [&](const std::string& part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (mask && part[i] == '*') {
        for (size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = static_cast<char>(DosUpper(static_cast<uint8_t>(part[i])));
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

// Both strings must be in the 11-character form of FcbForm, as the loop reads that many without
// checking lengths.
bool FcbMatches(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// Read-only and directory are left out because AttributesOf takes them from the file mode.
constexpr uint8_t kStoredBits = attr::kHidden | attr::kSystem | attr::kArchive;
// An entry with one of these bits is listed only when the caller asked for that bit; read-only and
// archive never keep an entry out.
constexpr uint8_t kAskedBits = attr::kHidden | attr::kSystem | attr::kDirectory;

}  // namespace

// The whole result of a search, gathered by FindFirst before it returns. FindNext only moves next
// along it, so later changes on the disk do not disturb a listing in progress.
struct PosixSystem::Search {
  struct Result {
    uint8_t attr;
    uint32_t stamp;
    uint64_t size;
    std::string name, longName;
  };
  std::vector<Result> results;
  size_t next = 0;
};

bool PosixSystem::XattrsSupported(const std::string& hostDir, dev_t dev) {
  auto it = xattrByDevice_.find(dev);
  if (it != xattrByDevice_.end()) return it->second;
  // One probe per file system: where it has no extended attributes, nothing is asked per file.
  ssize_t n = ::getxattr(hostDir.c_str(), "user.DOSATTRIB", nullptr, 0);
  // Only "not supported" counts as a no. A directory that merely lacks the attribute also makes
  // the call fail, yet its file system can store one.
  bool supported = !(n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP));
  xattrByDevice_[dev] = supported;
  return supported;
}

uint8_t PosixSystem::AttributesOf(const std::string& hostPath, const std::string& hostName,
                                  const struct stat& st, bool xattrs) {
  uint8_t a = 0;
  bool dir = S_ISDIR(st.st_mode);
  if (dir) a |= attr::kDirectory;
  if ((st.st_mode & S_IWUSR) == 0) a |= attr::kReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= attr::kHidden;
  uint8_t stored = 0;
  if (xattrs && ReadDosAttrib(hostPath, stored)) {
    a |= stored & kStoredBits;
  } else if (!dir) {
    // A file with no stored attributes shows as archive, while a directory shows none; a stored
    // value replaces this default even when its archive bit is clear.
    a |= attr::kArchive;
  }
  return a;
}

bool PosixSystem::IsReadOnly(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

DosCode PosixSystem::AttributesAt(const Located& loc, uint8_t& attributes) {
  std::string host = HostPath(loc);
  struct stat st;
  // stat follows a symbolic link; when its target is missing, lstat describes the link itself, so
  // a dangling link still has attributes.
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) {
    return DosCodeOfErrno(errno);
  }
  std::string dir = loc.isRoot ? host : HostDir(loc.drive, loc.parent);
  attributes = AttributesOf(host, loc.name, st, XattrsSupported(dir, st.st_dev));
  // The host directory behind a drive root may have a dot name or lack write permission, neither
  // of which is shown for the root.
  if (loc.isRoot) attributes &= attr::kDirectory;
  return dos::kOk;
}

DosCode PosixSystem::ChangeAttributes(const Located& loc, uint8_t attributes) {
  std::string host = HostPath(loc);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return DosCodeOfErrno(errno);
  bool xattrs = XattrsSupported(HostDir(loc.drive, loc.parent), st.st_dev);
  uint8_t current = AttributesOf(host, loc.name, st, xattrs);
  uint8_t want = attributes & (attr::kReadOnly | kStoredBits);
  // A dot name is hidden by its name; that part cannot be cleared, like the directory bit.
  if (!loc.name.empty() && loc.name[0] == '.') want |= attr::kHidden;
  bool storedChanges = (want & kStoredBits) != (current & kStoredBits);
  bool wantReadOnly = (want & attr::kReadOnly) != 0;
  bool readOnlyChanges = wantReadOnly != ((current & attr::kReadOnly) != 0);
  // Refused before anything has been changed. Without extended attributes a plain file always
  // shows archive, so a request that drops that bit fails here, while one that keeps it can still
  // switch read-only.
  if (storedChanges && !xattrs) return dos::kAccessDenied;

  auto setMode = [&]() -> DosCode {
    mode_t mode = st.st_mode & 07777;
    // Setting removes write permission for everyone, clearing returns it to the owner alone: 0664
    // becomes 0444 and then 0644.
    mode = wantReadOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    return ::chmod(host.c_str(), mode) == 0 ? dos::kOk : DosCodeOfErrno(errno);
  };
  // The extended attribute needs a writable file, so write access comes first when cleared
  // and goes last when set.
  if (readOnlyChanges && !wantReadOnly) {
    if (DosCode code = setMode(); code != dos::kOk) return code;
  }
  if (xattrs && (storedChanges || readOnlyChanges)) {
    int error = WriteDosAttrib(host, want);
    // When only read-only changes, a failed write is ignored, since AttributesOf reads that bit
    // from the mode and not from the stored value.
    if (error != 0 && storedChanges) return DosCodeOfErrno(error);
  }
  if (readOnlyChanges && wantReadOnly) {
    if (DosCode code = setMode(); code != dos::kOk) return code;
  }
  return dos::kOk;
}

DosCode PosixSystem::GetAttributes(const std::string& path, uint8_t& attributes) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  return AttributesAt(loc, attributes);
}

DosCode PosixSystem::SetAttributes(const std::string& path, uint8_t attributes) {
  Located loc;
  DosCode code = LocateExisting(path, loc);
  if (code != dos::kOk) return code;
  if (loc.isRoot) return dos::kAccessDenied;
  return ChangeAttributes(loc, attributes);
}

DosCode PosixSystem::FindFirst(const std::string& spec, uint8_t attributes, FindData& found) {
  // Dropped first, so that after a failed FindFirst a call to FindNext reports no more files
  // instead of continuing an older search.
  found.search.reset();
  std::string s = spec;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  std::string dirPart, mask;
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
  bool xattrs = XattrsSupported(hostDir, dirStat.st_dev);

  auto search = std::make_shared<Search>();
  // "." and ".." are not hidden for their dots: they are passed without a host name.
  auto add = [&](const std::string& alias, const std::string& host, const struct stat& st,
                 const std::string& hostPath) {
    uint8_t a = AttributesOf(hostPath, host, st, xattrs);
    // Leaves the entry out when it is hidden, system or a directory and the caller's attributes
    // lack that bit.
    if ((a & kAskedBits & ~attributes) != 0) return;
    search->results.push_back({a, PackStamp(st.st_mtime), static_cast<uint64_t>(st.st_size),
                               alias, host.empty() ? alias : cp437::FromUtf8(host)});
  };
  auto statAt = [&](const std::string& host, struct stat& st) {
    return ::fstatat(dfd, host.c_str(), &st, 0) == 0 ||
           ::fstatat(dfd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  };

  bool wild = mask.find_first_of("*?") != std::string::npos;
  if (!wild && mask != "." && mask != "..") {
    // One name asked for: resolve it the way a typed path component resolves.
    std::string host;
    struct stat st;
    if (FindComponent(hostDir, mask, host) == Lookup::kFound && statAt(host, st)) {
      add(aliases_.AliasOf(hostDir, host), host, st, JoinHost(hostDir, host));
    }
  } else {
    std::string pattern = FcbForm(mask, true);
    // A drive root has no "." and ".." entries, and elsewhere they are directories, so they appear
    // only when directories were asked for.
    if (!loc.isRoot && (attributes & attr::kDirectory) != 0) {
      struct stat parentStat;
      std::string parent = HostDir(loc.drive, loc.parent);
      if (FcbMatches(pattern, FcbForm(".", false))) add(".", "", dirStat, hostDir);
      if (FcbMatches(pattern, FcbForm("..", false)) && ::stat(parent.c_str(), &parentStat) == 0) {
        add("..", "", parentStat, parent);
      }
    }
    // closedir closes the descriptor it was given, so it gets a duplicate; dfd is still needed by
    // statAt and fchdir.
    DIR* d = ::fdopendir(::dup(dfd));
    std::vector<std::string> names;
    if (d != nullptr) {
      while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
      }
      ::closedir(d);
    }
    AliasTable::Dir& aliases = aliases_.With(hostDir, names);
    // Names relative to the directory spare the kernel a walk of the whole path per entry.
    bool relative = xattrs && ::fchdir(dfd) == 0;
    for (const auto& host : names) {
      const std::string& alias = aliases.byHost[host];
      // The mask is compared with the alias, not the long name: *.HTM finds page.html through
      // PAGE~1.HTM. Testing before statAt also spares a system call for each name that does not
      // match.
      if (!FcbMatches(pattern, FcbForm(alias, false))) continue;
      struct stat st;
      // A name can vanish between the reading of the directory and this call; it is skipped and
      // the search goes on.
      if (!statAt(host, st)) continue;
      add(alias, host, st, relative ? host : JoinHost(hostDir, host));
    }
    // fchdir moved the working directory of the whole process, so until this call a relative host
    // path resolves inside the searched directory.
    if (relative) FollowCurrentDirectory();
  }
  ::close(dfd);
  if (search->results.empty()) return dos::kFileNotFound;
  found.search = search;
  // The first result is delivered by the same code as the later ones, so the caller's next
  // FindNext starts at the second.
  return FindNext(found);
}

DosCode PosixSystem::FindNext(FindData& found) {
  auto search = std::static_pointer_cast<Search>(found.search);
  // Covers a FindData without a search as well as one that is used up; the fields of the last
  // entry stay as they were.
  if (!search || search->next >= search->results.size()) return dos::kNoMoreFiles;
  const Search::Result& r = search->results[search->next++];
  found.attr = r.attr;
  found.stamp = r.stamp;
  found.size = r.size;
  found.name = r.name;
  found.longName = r.longName;
  return dos::kOk;
}

}  // namespace sys
