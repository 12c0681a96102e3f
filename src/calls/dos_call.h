// The system call layer: every file and directory change records its outcome in DosStatus; the
// first unsuppressed failure of a command is held for the error report (ui/error_report.h).
#pragma once

#include <cstdint>
#include <string>

#include "base/dos.h"

struct Program;

namespace calls {

void RecordResult(Program& p, uint8_t code);
// One call through the layer: follows ReportFunction while nothing is held, then records.
void RecordCall(Program& p, uint8_t function, sys::DosCode code);

// Raises QuietDepth for its lifetime.
class QuietSection {
 public:
  explicit QuietSection(Program& p);
  ~QuietSection();
  QuietSection(const QuietSection&) = delete;
  QuietSection& operator=(const QuietSection&) = delete;

 private:
  Program& p_;
};

uint8_t GetSetAttributes(Program& p, const std::string& path, uint8_t clearMask, uint8_t setMask);
void RenameFile(Program& p, const std::string& oldPath, const std::string& newPath);
sys::Handle OpenFile(Program& p, const std::string& path, uint8_t mode);
void CloseFile(Program& p, sys::Handle handle);
void MakeDir(Program& p, const std::string& path);
void DeletePath(Program& p, const std::string& path);
sys::Handle CreateFile(Program& p, const std::string& path, uint8_t attributes);
sys::Handle CreateReplacing(Program& p, const std::string& path, uint8_t attributes);
uint32_t ReadBlock(Program& p, sys::Handle handle, void* buffer, uint32_t count);
void WriteBlock(Program& p, sys::Handle handle, const void* buffer, uint32_t count);

}  // namespace calls
