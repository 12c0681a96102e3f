// The pointer movement keys, shared by the main loop and the editors that move over the list.
#pragma once

#include "base/key_codes.h"

struct Program;

namespace filelist {

// Returns whether the key was a movement key; always adjusts the view.
bool MovePointer(Program& p, core::KeyCode key);

}  // namespace filelist
