#include "base/format.h"

#include <cstdio>

namespace filelist {
namespace {

// Rounding half away from zero, as llround does, without pulling in the maths library.
long long RoundedDiskFigure(double value) {
  return value < 0 ? -static_cast<long long>(-value + 0.5) : static_cast<long long>(value + 0.5);
}

}  // namespace

std::string FormatDiskSize(double bytes) {
  char text[40];
  if (bytes < 1e6) {
    std::snprintf(text, sizeof text, "%lldk", RoundedDiskFigure(bytes / 1024));
  } else if (bytes < 1e9) {
    std::snprintf(text, sizeof text, "%.1fm", bytes / 1e6);
  } else if (bytes < 1e10) {
    std::snprintf(text, sizeof text, "%lldm", RoundedDiskFigure(bytes / 1e6));
  } else if (bytes < 99999.95e9) {
    std::snprintf(text, sizeof text, "%.1fg", bytes / 1e9);
  } else if (bytes < 99999.95e12) {
    // The status panel's field holds eight characters; larger volumes exist on servers.
    std::snprintf(text, sizeof text, "%.1ft", bytes / 1e12);
  } else {
    std::snprintf(text, sizeof text, "%.1fp", bytes / 1e15);
  }
  return text;
}

}  // namespace filelist
