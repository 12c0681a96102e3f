// Pointer movement, command dispatch and the quit dialog.
#pragma once

#include "base/key_codes.h"

struct Program;

namespace core {

// Returns whether the key was a movement key; always adjusts the view.
bool MoveCommand(Program& p, KeyCode key);
void DispatchCommand(Program& p, KeyCode key);
void QuitDialog(Program& p);

}  // namespace core
