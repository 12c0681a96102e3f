// Reading keys: the translation of a key pair into a key code, the command and prompt reads (an
// error held by the call layer is shown before the read), and the abort test of long operations.
#pragma once

#include "base/key_codes.h"

struct Program;

namespace core {

// The pure translation of a BIOS key pair (after upper-casing) into a KeyCode.
KeyCode TranslateKey(sys::KeyPair pair, bool lineInput);

KeyCode ReadCommandKey(Program& p);
KeyCode ReadPromptKey(Program& p);
bool CheckAbort(Program& p);

}  // namespace core
