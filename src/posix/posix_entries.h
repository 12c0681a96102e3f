// Directory entries by name over POSIX: delete, rename, attributes, and the long-name forms.
#pragma once

#include <string>

#include "platform/directory_search.h"
#include "platform/entries.h"
#include "posix/drive_map.h"

namespace sys {

// Deletes by a wildcard through the directory search of the system it is part of.
class PosixEntries : public virtual Entries,
                     protected virtual DriveMap,
                     protected virtual DirectorySearch {
 public:
  DosCode DeleteFile(const std::string& path) override;
  DosCode RenameFile(const std::string& from, const std::string& to) override;
  DosCode RenameCase(const std::string& path, const std::string& name) override;
  DosCode GetAttributes(const std::string& path, uint8_t& attributes) override;
  DosCode SetAttributes(const std::string& path, uint8_t attributes) override;
  DosCode SameFile(const std::string& a, const std::string& b, bool& same) override;

  DosCode LfnDelete(const std::string& name) override;
  DosCode LfnGetAttributes(const std::string& name, uint16_t& attributes) override;
  DosCode LfnSetAttributes(const std::string& name, uint16_t attributes) override;
  DosCode LfnRename(const std::string& from, const std::string& to) override;
  DosCode LfnLongPathName(const std::string& path, std::string& longPath) override;
  DosCode RenameHostName(const std::string& path, const std::string& hostName,
                         std::string& alias) override;
};

}  // namespace sys
