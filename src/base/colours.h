// Colour attributes: low nibble foreground, high nibble background, as the PC text screen has them.
#pragma once

#include <cstdint>

namespace tk {

struct ColourSet {
  uint8_t text = 0x07;
  uint8_t frame = 0x07;
  uint8_t header = 0x70;
};

}  // namespace tk
