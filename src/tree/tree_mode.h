// Tree mode: the list shows the subdirectories, the arrows move down into them and back up.
#pragma once

struct Program;

namespace tree {

void ToggleTreeMode(Program& p);
void TreeLeft(Program& p);
void TreeRight(Program& p);
void TreeEnter(Program& p);
void TreeMakeDirectory(Program& p);
void TreeRemoveDirectory(Program& p);

}  // namespace tree
