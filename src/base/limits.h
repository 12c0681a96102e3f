// The longest path the program and the system take: DOS's 80 characters. A longer one is refused
// or shown cut, never cut and then used, since the cut name could be another file.
#pragma once

#include <cstddef>

inline constexpr std::size_t kMaxPathLength = 80;
