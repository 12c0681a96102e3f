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
// A typed path as the program takes it: one in host form ("/usr/share", "~/work", "../notes")
// in its DOS form, a new last part keeping the case it was typed in; any other text upper-cased,
// as typed into a DOS field. False, with the reason recorded for the report, when a host path
// cannot be reached (outside every drive, or its directory missing).
bool TakeTypedPath(Program& p, std::string& text);
void GoParent(Program& p);
void GoRoot(Program& p);
void GoPrevious(Program& p);
void DirStackCommand(Program& p);

}  // namespace nav
