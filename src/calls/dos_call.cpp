/*
 * Wraps the platform's file and directory calls so that their outcome lands in p.state.dos;
 * callers look at Failed afterwards instead of receiving an error code. The wrappers go through
 * RecordCall, which notes the function number and hands the code to RecordResult, which may hold
 * it for the report. Nothing here clears a held failure, so it survives later successes. Where one
 * attempt may fail harmlessly, a QuietSection keeps it out of the report while Failed still shows
 * it.
 */
#include "calls/dos_call.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace calls {

namespace fn = fileops::fn;

namespace code = fileops::code;

namespace {

bool PathTooLong(const std::string& path) { return path.size() > kMaxPathLength; }

}  // namespace

// Failed and the last codes follow every call, but ReportCode keeps the first unsuppressed
// failure: codes 5, 0, 3 in a row leave LastCode 3 and ReportCode 5.
void RecordResult(Program& p, uint8_t code) {
  fileops::DosStatus& dos = p.state.dos;
  dos.Failed = code != 0;
  dos.LastCode = code;
  dos.LastDosError = code;
  if (code != 0 && dos.QuietDepth == 0 && dos.ReportCode == 0) dos.ReportCode = code;
}

namespace {

// The host's codes that the report's table gives another number: a full disk (no free blocks or
// no free inodes) is the table's "Output Disk Full!".
sys::DosCode TableCode(sys::DosCode code) {
  return code == sys::dos::kDiskFull ? code::kDiskFull : code;
}

bool IsPrinterCode(sys::DosCode code) {
  return code == sys::dos::kNoPrinterCommand || code == sys::dos::kPrinterFailed;
}

}  // namespace

void RecordCall(Program& p, uint8_t function, sys::DosCode code) {
  // Whichever call on the printer met the failure, the user was printing.
  if (IsPrinterCode(code)) function = fn::kPrint;
  // This must precede RecordResult: once that has stored a new ReportCode, the test would fail and
  // the report would name an earlier function.
  if (p.state.dos.ReportCode == 0) p.state.dos.ReportFunction = function;
  RecordResult(p, TableCode(code));
}

// A depth rather than a flag, because sections nest: CreateReplacing holds one open while
// CreateFile and DeletePath open their own.
QuietSection::QuietSection(Program& p) : p_(p) { ++p_.state.dos.QuietDepth; }
QuietSection::~QuietSection() { --p_.state.dos.QuietDepth; }

uint8_t GetSetAttributes(Program& p, const std::string& path, uint8_t clearMask, uint8_t setMask) {
  if (PathTooLong(path)) {
    RecordCall(p, fn::kAttributes, sys::dos::kPathNotFound);
    return 0;
  }
  uint8_t old = 0;
  RecordCall(p, fn::kAttributes, p.system.GetAttributes(path, old));
  if (p.state.dos.Failed) return 0;
  // Clearing is applied last, so a bit in both masks ends up clear. Old 0x21 with set 0x02 and
  // clear 0x01 gives 0x22; two zero masks make this a plain read.
  const uint8_t updated = static_cast<uint8_t>((old | setMask) & ~clearMask);
  if (updated == old) return old;
  RecordCall(p, fn::kAttributes, p.system.SetAttributes(path, updated));
  return p.state.dos.Failed ? old : updated;
}

void RenameFile(Program& p, const std::string& oldPath, const std::string& newPath) {
  if (PathTooLong(oldPath) || PathTooLong(newPath)) {
    RecordCall(p, fn::kRename, sys::dos::kPathNotFound);
    return;
  }
  RecordCall(p, fn::kRename, p.system.RenameFile(oldPath, newPath));
}

sys::Handle OpenFile(Program& p, const std::string& path, uint8_t mode) {
  if (PathTooLong(path)) {
    RecordCall(p, fn::kOpen, sys::dos::kPathNotFound);
    return 0;
  }
  sys::Handle handle = 0;
  RecordCall(p, fn::kOpen, p.system.OpenFile(path, mode, handle));
  return p.state.dos.Failed ? 0 : handle;
}

void CloseFile(Program& p, sys::Handle handle) {
  // A successful close resets Failed, so the outcome of a preceding read or write has to be
  // checked before closing.
  RecordCall(p, fn::kClose, p.system.CloseFile(handle));
}

void MakeDir(Program& p, const std::string& path) {
  RecordCall(p, fn::kMakeDir, p.system.MakeDirectory(path));
}

void DeletePath(Program& p, const std::string& path) {
  uint8_t attributes = 0;
  {
    // Read-only, hidden and system would stop the removal.
    QuietSection quiet(p);
    // Unreadable attributes come back as 0, which selects the file branch below; the delete's own
    // error is then the one recorded outside the quiet section.
    attributes = GetSetAttributes(p, path, sys::attr::kReadOnly | sys::attr::kHidden |
                                               sys::attr::kSystem, 0);
  }
  if (PathTooLong(path)) {
    RecordCall(p, (attributes & sys::attr::kDirectory) ? fn::kRemoveDir : fn::kDelete,
               sys::dos::kPathNotFound);
  } else if (attributes & sys::attr::kDirectory) {
    RecordCall(p, fn::kRemoveDir, p.system.RemoveDirectory(path));
  } else {
    RecordCall(p, fn::kDelete, p.system.DeleteFile(path));
  }
  core::RequestRedraw(p, core::kRedrawDisk);
}

sys::Handle CreateFile(Program& p, const std::string& path, uint8_t attributes) {
  if (PathTooLong(path)) {
    RecordCall(p, fn::kCreate, sys::dos::kPathNotFound);
    return 0;
  }
  sys::Handle handle = 0;
  {
    QuietSection quiet(p);
    RecordCall(p, fn::kCreate, p.system.CreateFile(path, attributes, handle));
  }
  if (!p.state.dos.Failed) return handle;
  // Other attribute bits (directory, volume) make the system refuse the create.
  const uint8_t basic = attributes & (sys::attr::kReadOnly | sys::attr::kHidden |
                                      sys::attr::kSystem);
  handle = 0;
  // This retry follows any failure of the first create, not just refused bits, and being outside
  // the quiet section it is the one that can be reported.
  RecordCall(p, fn::kCreate, p.system.CreateFile(path, basic, handle));
  return p.state.dos.Failed ? 0 : handle;
}

sys::Handle CreateReplacing(Program& p, const std::string& path, uint8_t attributes) {
  sys::Handle handle = 0;
  {
    QuietSection quiet(p);
    handle = CreateFile(p, path, attributes);
    if (!p.state.dos.Failed) return handle;
    // A read-only, hidden or system file in the way.
    DeletePath(p, path);
  }
  // Runs after the section has closed, whatever became of the delete, so only this last attempt
  // can leave a failure to report.
  return CreateFile(p, path, attributes);
}

uint32_t ReadBlock(Program& p, sys::Handle handle, void* buffer, uint32_t count) {
  uint32_t got = 0;
  RecordCall(p, fn::kRead, p.system.ReadFile(handle, buffer, count, got));
  return p.state.dos.Failed ? 0 : got;
}

void WriteBlock(Program& p, sys::Handle handle, const void* buffer, uint32_t count) {
  uint32_t written = 0;
  const sys::DosCode result = p.system.WriteFile(handle, buffer, count, written);
  RecordCall(p, fn::kWrite, result);
  // A short write counts as a full disk even when the call itself succeeded, as with 200 of 512
  // bytes written. After a failing call, LastCode becomes disk full too, but a code already held
  // in ReportCode stays.
  if (result != 0 || written != count) RecordResult(p, code::kDiskFull);
}

}  // namespace calls
