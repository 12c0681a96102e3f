// Redraw levels: every command says how much of the screen the next update repaints.
#pragma once

#include <cstdint>

#include "base/program.h"

namespace core {

inline constexpr int kRedrawPointer = 0;
inline constexpr int kRedrawStatus = 1;
inline constexpr int kRedrawList = 2;
inline constexpr int kRedrawDisk = 3;

// Raises the pending level; level 0 (the pointer only) resets it.
inline void RequestRedraw(Program& p, int level) {
  auto& current = p.state.core.RedrawLevel;
  if (level == 0) {
    current = 0;
  } else if (level > current) {
    current = static_cast<uint8_t>(level);
  }
}

}  // namespace core
