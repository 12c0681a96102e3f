#include "posix/posix_util.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {

std::string RealPathOr(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (root.empty()) return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

DosCode DosCodeOfErrno(int error, bool lastComponent) {
  switch (error) {
    case 0: return dos::kOk;
    case ENOENT: return lastComponent ? dos::kFileNotFound : dos::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EINVAL:
    case ENOTSUP: return dos::kAccessDenied;
    case EMFILE:
    case ENFILE: return dos::kNoHandles;
    case ENOMEM: return dos::kNoMemory;
    case EXDEV: return dos::kNotSameDevice;
    case EBADF: return dos::kInvalidHandle;
    case ENOSPC:
    case EDQUOT: return dos::kDiskFull;
    case EIO: return dos::kWriteFault;
    case EWOULDBLOCK: return dos::kSharingViolation;
    default: return dos::kGeneralFailure;
  }
}

uint32_t PackStamp(time_t when) {
  struct tm t {};
  if (localtime_r(&when, &t) == nullptr || t.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (t.tm_year > 207) {
    t = {};
    t.tm_year = 207, t.tm_mon = 11, t.tm_mday = 31, t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 58;
  }
  uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | time;
}

time_t UnpackStamp(uint32_t stamp) {
  uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  struct tm t {};
  t.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  t.tm_mday = static_cast<int>(date & 0x1F);
  t.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  t.tm_min = static_cast<int>((time >> 5) & 0x3F);
  t.tm_sec = static_cast<int>(time & 0x1F) * 2;
  t.tm_isdst = -1;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday == 0 || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 59) {
    return -1;
  }
  return mktime(&t);
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (name.empty()) return dir.empty() ? "/" : dir;
  if (dir.empty() || dir == "/") return "/" + name;
  return dir + "/" + name;
}

mode_t WithWriteAllowed(mode_t mode) {
  // Read from /proc: setting the umask to read it would race with files made on other threads.
  mode_t mask = 022;
  bool known = false;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        known = true;
        break;
      }
    }
    std::fclose(f);
  }
  if (!known) {
    mask = ::umask(0);
    ::umask(mask);
  }
  return mode | (0222 & ~mask);
}

namespace {
constexpr const char* kDosAttrib = "user.DOSATTRIB";

uint32_t Le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
}  // namespace

bool ReadDosAttrib(const std::string& hostPath, uint8_t& attributes) {
  return ReadDosAttrib(hostPath.c_str(), attributes);
}

// The attribute byte of a stored value of n bytes in buf (which has room for one more).
static bool ParseDosAttrib(unsigned char* buf, ssize_t n, uint8_t& attributes) {
  if (n <= 0) return false;
  buf[n] = 0;
  // Samba's older form, and the one written here: the byte as a hex string "0x20".
  if (n >= 3 && buf[0] == '0' && (buf[1] == 'x' || buf[1] == 'X')) {
    attributes = static_cast<uint8_t>(std::strtoul(reinterpret_cast<char*>(buf) + 2, nullptr, 16));
    return true;
  }
  // Samba's NDR blob: an empty hex string, the version (16 bits, aligned), the same again as the
  // union switch, then for versions 3 and up valid flags and the attribute (32 bits, aligned).
  size_t pos = std::strlen(reinterpret_cast<char*>(buf)) + 1;
  pos = (pos + 1) & ~size_t{1};
  if (pos + 4 > static_cast<size_t>(n)) return false;
  uint32_t version = Le(buf + pos, 2);
  pos += 4;
  pos = (pos + 3) & ~size_t{3};
  size_t at = version == 1 ? pos : pos + 4;  // version 1 holds the attribute first
  if (version == 0 || version > 5 || at + 4 > static_cast<size_t>(n)) return false;
  attributes = static_cast<uint8_t>(Le(buf + at, 4));
  return true;
}

bool ReadDosAttrib(const char* hostPath, uint8_t& attributes) {
  unsigned char buf[256];
  return ParseDosAttrib(buf, ::getxattr(hostPath, kDosAttrib, buf, sizeof buf - 1), attributes);
}

namespace {
// getxattrat(2), new in Linux 6.13; the C library may not name it yet.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
std::atomic<bool> haveGetxattrat{true};
}  // namespace

bool ReadDosAttribAt(int dfd, const std::string& hostDir, const char* name,
                     uint8_t& attributes) {
  unsigned char buf[256];
  if (haveGetxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(buf), sizeof buf - 1, 0};
    long n = ::syscall(SYS_getxattrat, dfd, name, 0, kDosAttrib, &args, sizeof args);
    // A kernel without the call says ENOSYS; a filter that refuses it may say EPERM, which a
    // read of a user attribute never gives otherwise.
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return ParseDosAttrib(buf, n, attributes);
    if (errno == ENOSYS) haveGetxattrat.store(false, std::memory_order_relaxed);
  }
  // Through the open directory itself: its path may by now name another directory (a rename, or
  // another PosixSystem that moved the working directory).
  char path[PATH_MAX];
  const int len = std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dfd, name);
  if (len > 0 && static_cast<size_t>(len) < sizeof path) {
    const ssize_t n = ::getxattr(path, kDosAttrib, buf, sizeof buf - 1);
    if (n >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
      return ParseDosAttrib(buf, n, attributes);
    }
  }
  const size_t nameLen = std::strlen(name);
  if (hostDir.size() + nameLen + 2 > sizeof path) return false;
  std::memcpy(path, hostDir.data(), hostDir.size());
  path[hostDir.size()] = '/';
  std::memcpy(path + hostDir.size() + 1, name, nameLen + 1);
  return ParseDosAttrib(buf, ::getxattr(path, kDosAttrib, buf, sizeof buf - 1), attributes);
}

void UseGetxattrat(bool use) { haveGetxattrat.store(use, std::memory_order_relaxed); }

int WriteDosAttrib(const std::string& hostPath, uint8_t attributes) {
  char text[8];
  int len = std::snprintf(text, sizeof text, "0x%x", attributes);
  if (::setxattr(hostPath.c_str(), kDosAttrib, text, static_cast<size_t>(len) + 1, 0) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace sys
