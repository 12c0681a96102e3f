// The directory stack and the disk figures.
#pragma once

#include <array>
#include <cstdint>

namespace nav {

struct DirStack {
  std::array<uint8_t, 255> pool{};
  std::array<uint8_t, 11> offset{};  // offset[1..10]
  uint16_t used = 0;
  uint8_t count = 0;
};

struct DiskFigures {
  double total = -1;
  double free = 0;
  double used = 0;
  uint32_t clusterBytes = 0;
  double clusterBytesF = 0;
  uint32_t sectorBytes = 512;
  bool failed = false;
};

}  // namespace nav
