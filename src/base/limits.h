// The longest path the program and the system take: DOS's 80 characters. A longer one is refused
// or shown cut, never cut and then used, since the cut name could be another file.
#pragma once

#include <cstddef>

inline constexpr std::size_t kMaxPathLength = 80;

// The longest text a field, a prompt, a title, a word or a stored command holds: the program's
// strings are 80 characters, a screen's width. A text is cut to it, as it is only shown or
// matched; a path is refused instead (above).
inline constexpr std::size_t kMaxTextLength = 80;
