#include "base/format.h"

#include <cstdio>

namespace filelist {
namespace {

// Rounding half away from zero, as llround does, without pulling in the maths library.
long long RoundedDiskFigure(double value) {
  return value < 0 ? -static_cast<long long>(-value + 0.5) : static_cast<long long>(value + 0.5);
}

}  // namespace

std::string FormatSizeK(int32_t kilobytes) {
  if (kilobytes <= 976) return std::to_string(kilobytes) + "k";
  // 64 bits: a file near 2 GB would overflow the byte count.
  const std::string bytes = std::to_string(static_cast<int64_t>(kilobytes) * 1024);
  const std::string millions = bytes.substr(0, bytes.size() - 6);
  const char tenths = bytes[bytes.size() - 6];
  if (tenths != '0' && millions.size() < 3) return millions + "." + tenths + "m";
  return millions + "m";
}

std::string FormatDiskSize(double bytes) {
  char text[40];
  if (bytes < 1e6) {
    std::snprintf(text, sizeof text, "%lldk", RoundedDiskFigure(bytes / 1024));
  } else if (bytes < 1e9) {
    std::snprintf(text, sizeof text, "%.1fm", bytes / 1e6);
  } else if (bytes < 1e10) {
    std::snprintf(text, sizeof text, "%lldm", RoundedDiskFigure(bytes / 1e6));
  } else {
    std::snprintf(text, sizeof text, "%.1fg", bytes / 1e9);
  }
  return text;
}

}  // namespace filelist
