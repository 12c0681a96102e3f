// The file list: one buffer of 23-byte entries with the view and the running totals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/window_handle.h"

namespace filelist {

// The size is the host's 64-bit size: a DOS 32-bit field would cut files past 2 GiB.
struct FileEntry {
  uint8_t attr = 0;
  uint32_t stamp = 0;
  int64_t size = 0;
  config::PString<12> name;
  uint8_t mark = 0;  // bit 0 marked by the user, bit 1 done by the marked copy
  // The system, archive and stored hidden bits are still to be read (CompleteAttributes).
  bool attrPending = false;
  // The host name, in FileList::hostNames, when it is not the alias itself (hostLength 0).
  uint8_t hostLength = 0;
  uint32_t hostAt = 0;
};

// The list buffer is counted in entries of the DOS size, which is what sets its capacity.
inline constexpr uint16_t kMaxBufferBytes = 65500;
inline constexpr uint16_t kEntryBytes = 23;

struct FileList {
  std::vector<FileEntry> entries;  // slot 0 is the sentinel; empty before the first read
  std::string hostNames;           // the host names the entries point into, one after another
  uint16_t bufferSize = 0;
  uint16_t ListCapacity = 0;
  uint16_t count = 0;
  bool attrsPending = false;  // some entry's attributes are still to be completed
  int16_t pointer = 1;
  int16_t top = 1;
  uint8_t pointerRow = 1;
  uint16_t page = 0;
  int64_t totalKB = 0;
  uint16_t markedCount = 0;
  int64_t markedKB = 0;
  int32_t OtherCount = 0;
  bool emptyRead = false;
};

// The main screen's windows and the drawing state of the list and the status panel.
struct ListView {
  tk::WindowHandle listWindow = nullptr;
  tk::WindowHandle statusWindow = nullptr;
  tk::WindowHandle miniHelpWindow = nullptr;
  tk::WindowHandle treeHelpWindow = nullptr;
  uint8_t markerRow = 0;
  uint8_t baseWindowCount = 0;
  std::string dateString;
  std::string timeString;
  bool dateTimeEditView = false;
  char lastDiskDrive = 0;  // drive letter of the last successful disk-figures read
  bool treeModeActive = false;
  // While a read runs: when it began, and whether its popup still waits to be shown.
  uint64_t readStartMs = 0;
  bool readingPopupPending = false;
};

}  // namespace filelist
