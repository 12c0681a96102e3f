// Byte counts of a disk as the status panel and the disk figures show them.
#pragma once

#include <cstdint>
#include <string>

namespace filelist {

// "512k", "1.5m", "123m", "12.3g": a byte count of a disk.
std::string FormatDiskSize(double bytes);

}  // namespace filelist
