// Directory entries by name: delete, rename, attributes, identity, and the long-name forms.
#pragma once

#include <cstdint>
#include <string>

#include "base/dos.h"

namespace sys {

class Entries {
 public:
  virtual ~Entries() = default;

  virtual DosCode DeleteFile(const std::string& path) = 0;
  // Renames or moves within one drive; kNotSameDevice across drives or host file systems.
  virtual DosCode RenameFile(const std::string& from, const std::string& to) = 0;
  // Gives an entry's host name the case of `name` when the two differ in case only.
  virtual DosCode RenameCase(const std::string& path, const std::string& name) = 0;
  virtual DosCode GetAttributes(const std::string& path, uint8_t& attributes) = 0;
  virtual DosCode SetAttributes(const std::string& path, uint8_t attributes) = 0;
  // Whether two paths name the same host file (device and inode), whatever their spelling.
  virtual DosCode SameFile(const std::string& a, const std::string& b, bool& same) = 0;

  // Long names. The long name of an entry is its host name.
  virtual DosCode LfnDelete(const std::string& name) = 0;
  virtual DosCode LfnGetAttributes(const std::string& name, uint16_t& attributes) = 0;
  virtual DosCode LfnSetAttributes(const std::string& name, uint16_t attributes) = 0;
  virtual DosCode LfnRename(const std::string& from, const std::string& to) = 0;
  virtual DosCode LfnLongPathName(const std::string& path, std::string& longPath) = 0;
  // Gives an entry another host name in its own directory (UTF-8 bytes, any but '/' and NUL, at
  // most 255), never replacing another entry: kAccessDenied when another entry has the name,
  // also in other case only, or when it cannot be a name. `alias` is the entry's alias after.
  virtual DosCode RenameHostName(const std::string& path, const std::string& hostName,
                                 std::string& alias) = 0;
};

}  // namespace sys
