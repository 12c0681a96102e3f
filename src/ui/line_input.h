// The single-line field editor and the yes/no question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Program;

namespace ui {

// The longest host name a directory entry may have, in bytes.
inline constexpr std::size_t kMaxHostName = 255;

// `width` columns on the screen; a `capacity` beyond the width (at most the path limit) lets the
// text grow past them, the field scrolling to keep the cursor in view.
std::string EditLine(Program& p, std::string text, uint8_t width, std::size_t capacity = 0);
// The same field over a host name (UTF-8 bytes, in and out): letters keep the case typed, every
// character of the name stays as it was unless edited, and the name grows to kMaxHostName bytes.
// Characters the screen cannot show stand in as one cell each.
std::string EditHostName(Program& p, const std::string& name, uint8_t width);
// Returns 'Y', 'N' or 27.
uint8_t AskYesNo(Program& p, std::string_view prompt);

}  // namespace ui
