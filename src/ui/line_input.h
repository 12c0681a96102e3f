// The single-line field editor and the yes/no question.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Program;

namespace ui {

std::string EditLine(Program& p, std::string text, uint8_t width);
// Returns 'Y', 'N' or 27.
uint8_t AskYesNo(Program& p, std::string_view prompt);

}  // namespace ui
