// The small dialog in which a date and a time are typed (mask marking by dates, Alt-T).
#pragma once

#include <string>
#include <string_view>

struct Program;

namespace selection {

// Edits date (MM-DD-YY) and time (HH:MM:SS) in place; false when it was left with Esc.
bool DateTimeBox(Program& p, std::string_view title, std::string& date, std::string& time);

}  // namespace selection
