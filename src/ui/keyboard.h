// Reading keys: the translation of a key pair into a key code, the command and prompt reads (an
// error held by the call layer is shown before the read), and the abort test of long operations.
#pragma once

#include "base/key_codes.h"

struct Program;

namespace ui {

// The pure translation of a BIOS key pair (after upper-casing) into a KeyCode.
core::KeyCode TranslateKey(sys::KeyPair pair, bool lineInput);

core::KeyCode ReadCommandKey(Program& p);
core::KeyCode ReadPromptKey(Program& p);
bool CheckAbort(Program& p);

}  // namespace ui
