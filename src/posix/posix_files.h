// Open files over POSIX: host files opened by their DOS names, and the printer, whose data goes
// to a printing command through a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/children.h"
#include "platform/files.h"
#include "posix/drive_map.h"
#include "posix/posix_handles.h"

namespace sys {

class PosixFiles : public virtual Files,
                   protected virtual DriveMap,
                   protected virtual OpenFileTable,
                   protected virtual CopyRunHolder {
 public:
  PosixFiles() = default;
  ~PosixFiles() override;

  // Asked for an Esc while a printing command is waited for.
  void SetTerminalControl(TerminalControl* terminal) { terminal_ = terminal; }

  DosCode CreateFile(const std::string& path, uint8_t attributes, Handle& handle) override;
  DosCode CreateNewFile(const std::string& path, uint8_t attributes, Handle& handle) override;
  DosCode OpenFile(const std::string& path, uint8_t mode, Handle& handle) override;
  DosCode CloseFile(Handle handle) override;
  DosCode ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) override;
  DosCode WriteFile(Handle handle, const void* buffer, uint32_t count,
                    uint32_t& written) override;
  DosCode SeekFile(Handle handle, int64_t offset, SeekFrom from, int64_t& position) override;
  DosCode DuplicateHandle(Handle handle, Handle& duplicate) override;
  DosCode GetFileStamp(Handle handle, uint32_t& stamp) override;
  DosCode SetFileStamp(Handle handle, uint32_t stamp) override;

 private:
  enum class Device : uint8_t { kNone, kPrinter, kConsole, kNull };
  DosCode OpenHost(const std::string& path, int flags, bool mustBeNew, uint8_t attributes,
                   Handle& handle);
  DosCode OpenDevice(Device device, bool forWrite, Handle& handle);
  void ReapAbandonedPrinters();
  DosCode AwaitPrinter(PrinterChild& printer);

  TerminalControl* terminal_ = nullptr;
  // Printer commands given up on while they ran; reaped once they end.
  std::vector<pid_t> abandonedPrinters_;
};

}  // namespace sys
