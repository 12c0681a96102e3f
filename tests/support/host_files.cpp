/*
 * Reads, hashes and lists host files, and mounts small file systems for tests to work on. The two
 * mount classes follow one pattern: the constructor tries its steps in order and stores a reason
 * in why_ when one fails, and the destructor unmounts what was mounted. A test therefore checks
 * ok() before it uses path().
 */
#include "support/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {

uint64_t ChecksumOf(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  // c is unsigned so that bytes from 0x80 up are mixed in as 128 to 255, as FileChecksum does with
  // its buffer; the sums of equal bytes then agree.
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
  // The xorshift steps below would stay at zero for ever from a zero state; the + 1 makes seed 0
  // start at 1.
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
  // Zeroed first, so a path that does not exist gives a stat of all zeros.
  struct stat st {};
  ::lstat(hostPath.c_str(), &st);
  return st;
}

std::string Slurp(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HostExists(const std::string& hostPath) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing.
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

namespace {

// The first line a shell command prints, and whether it succeeded.
bool Run(const std::string& command, std::string* firstLine = nullptr) {
  // The cd makes relative paths resolve from the root, so paths in the command need to be
  // absolute.
  FILE* p = ::popen(("cd / && " + command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return false;
  char line[512] = "";
  if (std::fgets(line, sizeof line, p) == nullptr) line[0] = '\0';
  const int status = ::pclose(p);
  if (firstLine != nullptr) {
    *firstLine = line;
    while (!firstLine->empty() && firstLine->back() == '\n') firstLine->pop_back();
  }
  return status == 0;
}

}  // namespace

ExfatImage::ExfatImage(const std::string& mountPoint, std::size_t bytes)
    : path_(mountPoint), image_(mountPoint + ".img") {
  // Returning early still completes the constructor, so the destructor runs later and clears up
  // after the steps that were done.
  if (!Run("command -v mkfs.exfat") || !Run("command -v mount.exfat-fuse")) {
    why_ = "exfatprogs and exfat-fuse are not installed";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = "no /dev/fuse here";
    return;
  }
  const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (fd >= 0) ::close(fd);
  if (!sized || !Run("mkfs.exfat '" + image_ + "'")) {
    why_ = "cannot make an exFAT image";
    return;
  }
  if (!Run("losetup -f --show '" + image_ + "'", &loop_) || loop_.empty()) {
    // An empty loop_ tells the destructor that there is no device to detach.
    loop_.clear();
    why_ = "no loop device can be set up here";
    return;
  }
  ::mkdir(path_.c_str(), 0777);
  if (!Run("mount.exfat-fuse '" + loop_ + "' '" + path_ + "'")) {
    why_ = "cannot mount exFAT through FUSE here";
    return;
  }
  mounted_ = true;
}

ExfatImage::~ExfatImage() {
  // The plain unmount is refused while the file system is busy; the lazy one then detaches it
  // anyway.
  if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  // The FUSE daemon lets go of the loop device a moment after the unmount.
  if (!loop_.empty()) {
    // At most 50 tries with 20 ms after each failure, so about a second of waiting before it gives
    // up.
    for (int i = 0; i < 50 && !Run("losetup -d '" + loop_ + "'"); ++i) ::usleep(20'000);
  }
  ::rmdir(path_.c_str());
  ::unlink(image_.c_str());
}

}  // namespace testing_support
