// The DOS vocabulary every layer shares: result codes, attribute bits, open modes, handles,
// the system function numbers the error report names, and the program's own condition codes.
#pragma once

#include <cstdint>

namespace sys {

using DosCode = uint8_t;  // 0 success, otherwise a DOS error code

namespace dos {
inline constexpr DosCode kOk = 0;
inline constexpr DosCode kFileNotFound = 2;
inline constexpr DosCode kPathNotFound = 3;
inline constexpr DosCode kNoHandles = 4;
inline constexpr DosCode kAccessDenied = 5;
inline constexpr DosCode kInvalidHandle = 6;
inline constexpr DosCode kNoMemory = 8;
inline constexpr DosCode kInvalidAccess = 12;
inline constexpr DosCode kInvalidDrive = 15;
inline constexpr DosCode kCurrentDirectory = 16;  // removing the current directory
inline constexpr DosCode kNotSameDevice = 17;
inline constexpr DosCode kNoMoreFiles = 18;
inline constexpr DosCode kWriteFault = 29;
inline constexpr DosCode kReadFault = 30;
inline constexpr DosCode kGeneralFailure = 31;
inline constexpr DosCode kSharingViolation = 32;
inline constexpr DosCode kFileExists = 80;
inline constexpr DosCode kDiskFull = 39;  // insufficient disk space
// A seek to before the start of a file. DOS calls it 25, which the program's own "Not Enough
// Room on Destination!" holds, so it has a number of its own.
inline constexpr DosCode kSeekError = 132;
// Not DOS codes: the printer command could not be started (the shell did not find or could not
// run it), or it ran and failed.
inline constexpr DosCode kNoPrinterCommand = 133;
inline constexpr DosCode kPrinterFailed = 134;
// Not a DOS code: a data copy stopped because its progress check asked it to.
inline constexpr DosCode kStopped = 255;
}  // namespace dos

namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace attr

// Open modes: access in the low bits, sharing in bits 4-6, as the DOS open call takes them.
namespace open_mode {
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kWrite = 0x01;
inline constexpr uint8_t kReadWrite = 0x02;
inline constexpr uint8_t kDenyAll = 0x10;
inline constexpr uint8_t kDenyWrite = 0x20;
inline constexpr uint8_t kDenyRead = 0x30;
inline constexpr uint8_t kDenyNone = 0x40;
}  // namespace open_mode

enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

using Handle = uint16_t;

}  // namespace sys

namespace fileops {

// System function numbers, as the error report names the activity.
namespace fn {
inline constexpr uint8_t kPrint = 0x05;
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
inline constexpr uint8_t kExec = 0x4B;
inline constexpr uint8_t kRename = 0x56;
inline constexpr uint8_t kFileStamp = 0x57;
}  // namespace fn

// Codes the program records for its own conditions.
namespace code {
inline constexpr uint8_t kDiskFull = 20;
inline constexpr uint8_t kTooManyFiles = 21;
inline constexpr uint8_t kBadDate = 22;
inline constexpr uint8_t kNoRoom = 25;
inline constexpr uint8_t kNoPatchProgram = 97;
inline constexpr uint8_t kNoFernwalk = 99;
}  // namespace code

}  // namespace fileops
