// Sizes as the status panel and the disk figures show them.
#pragma once

#include <cstdint>
#include <string>

namespace filelist {

// "976k", "1.5m", "12m": a size in kilobytes in at most five characters.
std::string FormatSizeK(int32_t kilobytes);
// "512k", "1.5m", "123m", "12.3g": a byte count of a disk.
std::string FormatDiskSize(double bytes);

}  // namespace filelist
