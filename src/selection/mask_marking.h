// W: marking, unmarking or pruning the list by several wildcards or by a range of dates.
#pragma once

#include <string>

struct Program;

namespace selection {

void MarkByMaskOrDate(Program& p);

}  // namespace selection
