// Host-side helpers for the copy tests: checksums, stats, and a small tmpfs of a test's own.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// FNV-1a of a host file's bytes (0 when it cannot be read), and of bytes in memory.
uint64_t FileChecksum(const std::string& hostPath);
uint64_t ChecksumOf(const std::string& bytes);
// Deterministic bytes that differ at every offset worth comparing.
std::string PatternBytes(std::size_t size, uint32_t seed);
struct stat HostStat(const std::string& hostPath);
bool HostExists(const std::string& hostPath);
// The whole contents of a host file; empty when it cannot be read.
std::string Slurp(const std::string& hostPath);
// The names in a host directory, "." and ".." left out, sorted.
std::vector<std::string> HostNames(const std::string& hostDir);

// A tmpfs of the given size mounted on a new directory; unmounted when it goes. Mounting needs
// privileges a test may not have: then ok() is false and why() says so.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& mountPoint, std::size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

// An exFAT file system (through FUSE, on a loop device over an image file) mounted on a new
// directory: a file system that folds case, where each spelling of a name is a node of its own.
// Needs exfatprogs, exfat-fuse, loop devices and /dev/fuse: where any is missing, ok() is false
// and why() says which.
class ExfatImage {
 public:
  ExfatImage(const std::string& mountPoint, std::size_t bytes);
  ~ExfatImage();
  ExfatImage(const ExfatImage&) = delete;
  ExfatImage& operator=(const ExfatImage&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_, image_, loop_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testing_support
