// Start-up, the main loop, redraw requests, restart and exit.
#pragma once

#include <cstdint>

#include "base/redraw.h"

struct Program;

namespace core {

// Runs StartUp, the loop until the quit flag, then the exit sequence; returns the exit code.
int MainLoop(Program& p);
void StartUp(Program& p);
void Restart(Program& p);

}  // namespace core
