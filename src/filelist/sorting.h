// The five orders of the list, their reversal, and the sort-order menu.
#pragma once

struct Program;

namespace filelist {

void SortList(Program& p);
void ReverseList(Program& p);
void ChangeSortOrder(Program& p);

}  // namespace filelist
