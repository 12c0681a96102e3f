// Marking, pruning and the "Goto File:" search.
#pragma once

struct Program;

namespace filelist {

bool IsMarkable(const Program& p, int index);
void MarkAll(Program& p);
void OtherSelectOptions(Program& p);
void GotoFile(Program& p);

}  // namespace filelist
