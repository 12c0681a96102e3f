// Choosing where to go: the stack popup, the drive list, typed paths, and the one-key jumps.
#pragma once

#include <string>

struct Program;

namespace nav {

// Returns whether the entry was accepted (not Esc); the ending key is LastKey.
bool BottomInput(Program& p, const std::string& title, std::string& text);
void ChooseDirectory(Program& p, std::string& result);
// calledFromTarget: the target-path dialog takes the new CurrentPath and changes back itself.
void ChooseDrive(Program& p, bool calledFromTarget = false);
void TypeNewPath(Program& p);
void GoParent(Program& p);
void GoRoot(Program& p);
void GoPrevious(Program& p);
void DirStackCommand(Program& p);

}  // namespace nav
