// Small conversions between host and DOS terms shared by the POSIX system services.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace sys {

inline constexpr Handle kFirstHandle = 5;  // 0-4 are the DOS standard handles

// The DOS code for a host errno. lastComponent: ENOENT names the file itself (2), not a
// directory on the way to it (3).
DosCode DosCodeOfErrno(int error, bool lastComponent = true);

// Local time packed as a DOS stamp; before 1980 it reads as 1980-01-01 00:00:00.
uint32_t PackStamp(time_t when);
// The host time of a packed stamp, read as local time; -1 when the stamp is not a date.
time_t UnpackStamp(uint32_t stamp);

// The real path of a host path; the path itself when it cannot be resolved.
std::string RealPathOr(const std::string& path);
// Whether a host path is root or lies below it ("" stands for "/").
bool IsUnder(const std::string& path, const std::string& root);
// The non-empty parts of text between separators.
std::vector<std::string> SplitOn(const std::string& text, char sep);
bool HasWildcard(const std::string& name);

// The DOS attributes of a host entry: directory and read-only from its mode, hidden from a
// leading dot, the rest from the stored attribute (archive set when nothing is stored).
inline uint8_t AttributesFrom(mode_t mode, std::string_view hostName, bool hasStored,
                              uint8_t stored) {
  constexpr uint8_t kStored = attr::kHidden | attr::kSystem | attr::kArchive;
  uint8_t a = 0;
  const bool dir = S_ISDIR(mode);
  if (dir) a |= attr::kDirectory;
  if ((mode & S_IWUSR) == 0) a |= attr::kReadOnly;
  if (!hostName.empty() && hostName[0] == '.') a |= attr::kHidden;
  if (hasStored) {
    a |= stored & kStored;
  } else if (!dir) {
    a |= attr::kArchive;
  }
  return a;
}

inline uint8_t AttributesFrom(const struct stat& st, std::string_view hostName, bool hasStored,
                              uint8_t stored) {
  return AttributesFrom(st.st_mode, hostName, hasStored, stored);
}

// Host path joining; "" and "/" both stand for the host's root directory.
std::string JoinHost(const std::string& dir, const std::string& name);

// A mode given back write permission the way `chmod +w` gives it: where the umask allows.
mode_t WithWriteAllowed(mode_t mode);

// Reads and writes the DOS attribute byte kept in user.DOSATTRIB; false when there is none.
bool ReadDosAttrib(const std::string& hostPath, uint8_t& attributes);
// The same without allocating, for a path already terminated.
bool ReadDosAttrib(const char* hostPath, uint8_t& attributes);
// The same for a name in a directory that is open as dfd (hostDir is its path, for kernels
// without getxattrat): the name is looked up in that directory, wherever the process is.
bool ReadDosAttribAt(int dfd, const std::string& hostDir, const char* name, uint8_t& attributes);
// Whether ReadDosAttribAt may use getxattrat (tests turn it off to take the older kernels' way).
void UseGetxattrat(bool use);
// 0 or the errno of the failure.
int WriteDosAttrib(const std::string& hostPath, uint8_t attributes);

}  // namespace sys
