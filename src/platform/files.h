// Open files: handles over host files (and the printer), read, written and stamped as DOS does.
#pragma once

#include <cstdint>
#include <string>

#include "base/dos.h"

namespace sys {

// System inherits this interface virtually, so a class that reaches it by several routes still
// holds one Files base.
class Files {
 public:
  virtual ~Files() = default;

  virtual DosCode CreateFile(const std::string& path, uint8_t attributes, Handle& handle) = 0;
  virtual DosCode CreateNewFile(const std::string& path, uint8_t attributes, Handle& handle) = 0;
  virtual DosCode OpenFile(const std::string& path, uint8_t mode, Handle& handle) = 0;
  virtual DosCode CloseFile(Handle handle) = 0;
  // The result code and the byte count are separate: under DOS, reading at the end of a file
  // succeeds with `got` below `count`.
  virtual DosCode ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) = 0;
  virtual DosCode WriteFile(Handle handle, const void* buffer, uint32_t count,
                            uint32_t& written) = 0;
  // The offset is signed so that a seek can go backwards.
  virtual DosCode SeekFile(Handle handle, int64_t offset, SeekFrom from, int64_t& position) = 0;
  virtual DosCode DuplicateHandle(Handle handle, Handle& duplicate) = 0;
  // Packed DOS time counts seconds in twos: 13 is held as 6 and reads back as 12.
  virtual DosCode GetFileStamp(Handle handle, uint32_t& stamp) = 0;
  virtual DosCode SetFileStamp(Handle handle, uint32_t stamp) = 0;
};

}  // namespace sys
