// The system call layer: every file and directory change records its outcome in DosStatus, and
// the first unsuppressed failure of a command is shown in the error popup before the next key.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/system.h"

struct Program;

namespace fileops {

// System function numbers, as the error report names the activity.
namespace fn {
inline constexpr uint8_t kMakeDir = 0x39;
inline constexpr uint8_t kRemoveDir = 0x3A;
inline constexpr uint8_t kChangeDir = 0x3B;
inline constexpr uint8_t kCreate = 0x3C;
inline constexpr uint8_t kOpen = 0x3D;
inline constexpr uint8_t kClose = 0x3E;
inline constexpr uint8_t kRead = 0x3F;
inline constexpr uint8_t kWrite = 0x40;
inline constexpr uint8_t kDelete = 0x41;
inline constexpr uint8_t kSeek = 0x42;
inline constexpr uint8_t kAttributes = 0x43;
inline constexpr uint8_t kFindFirst = 0x4E;
inline constexpr uint8_t kRename = 0x56;
inline constexpr uint8_t kFileStamp = 0x57;
}  // namespace fn

// Codes the program records for its own conditions.
namespace code {
inline constexpr uint8_t kDiskFull = 20;
inline constexpr uint8_t kTooManyFiles = 21;
inline constexpr uint8_t kBadDate = 22;
inline constexpr uint8_t kNoRoom = 25;
inline constexpr uint8_t kNoFernwalk = 99;
}  // namespace code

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

// The texts of the two tables (empty when the table has no entry).
std::string ErrorMessage(uint8_t code);
std::string ActivityName(uint8_t function);
void ShowErrorReport(Program& p);
// Closes the error popup if it is open; true when it was.
bool CloseErrorReport(Program& p);

}  // namespace fileops
