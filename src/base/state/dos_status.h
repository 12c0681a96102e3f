// The outcome of the last system call, and the first failure of a command held for the report.
#pragma once

#include <cstdint>
#include <string>

#include "base/window_handle.h"

namespace fileops {

struct DosStatus {
  bool Failed = false;
  uint8_t LastCode = 0;
  uint8_t ReportCode = 0;
  uint8_t ReportFunction = 0;
  uint8_t QuietDepth = 0;
  uint16_t LastDosError = 0;
  tk::WindowHandle errorPopup = nullptr;
  // The entry the held failure concerns, when it is not the one the command was given.
  std::string reportEntry;
};

}  // namespace fileops
