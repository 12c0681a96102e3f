// Start-up, the main loop, redraw requests, restart and exit.
#pragma once

#include <cstdint>

struct Program;

namespace core {

// Levels of RequestRedraw.
inline constexpr int kRedrawPointer = 0;
inline constexpr int kRedrawStatus = 1;
inline constexpr int kRedrawList = 2;
inline constexpr int kRedrawDisk = 3;

void RequestRedraw(Program& p, int level);
// Runs StartUp, the loop until the quit flag, then the exit sequence; returns the exit code.
int MainLoop(Program& p);
void StartUp(Program& p);
void Restart(Program& p);
void CloseAllWindows(Program& p);

}  // namespace core
