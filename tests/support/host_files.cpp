#include "support/host_files.h"

#include <dirent.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace testing_support {

uint64_t ChecksumOf(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

uint64_t FileChecksum(const std::string& hostPath) {
  FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (f == nullptr) return 0;
  uint64_t h = 1469598103934665603ull;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    for (size_t i = 0; i < n; ++i) h = (h ^ buf[i]) * 1099511628211ull;
  }
  std::fclose(f);
  return h;
}

std::string PatternBytes(std::size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x);
  }
  return s;
}

struct stat HostStat(const std::string& hostPath) {
  struct stat st {};
  ::lstat(hostPath.c_str(), &st);
  return st;
}

bool HostExists(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0;
}

std::vector<std::string> HostNames(const std::string& hostDir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(hostDir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.push_back(e->d_name);
    }
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

SmallTmpfs::SmallTmpfs(const std::string& mountPoint, std::size_t bytes) : path_(mountPoint) {
  ::mkdir(path_.c_str(), 0777);
  std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
  }
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace testing_support
