// W: marking, unmarking or pruning the list by several wildcards or by a range of dates.
#pragma once

#include <string>

struct Program;

namespace selection {

void MarkByMaskOrDate(Program& p);
// Returns whether the box was left with the last edit accepted (not Esc).
bool DateTimeBox(Program& p, const std::string& title, std::string& date, std::string& time);

}  // namespace selection
