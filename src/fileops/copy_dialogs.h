// The questions a copy or move asks the user, apart from the engine that copies.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace fileops {

// Warns when `k` kilobytes may not fit on the destination's drive ("Copy" or "Move" as verb).
// True when the user chose to stop. Without a drive letter the free space last read is used.
bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k);

}  // namespace fileops
