// Key codes: what the key translation makes of a BIOS key pair, and what the commands test.
#pragma once

#include <cstdint>

namespace sys {

// The BIOS keyboard pair: a character, or character 0 and a scan code for an extended key.
struct KeyPair {
  uint8_t ch = 0;
  uint8_t scan = 0;
  // A character typed that the code page lacks, with ch and scan 0: no key code stands for it,
  // but a name can hold it.
  char32_t text = 0;
  // Compares both fields: extended keys all have character 0 and differ only in the scan code.
  bool operator==(const KeyPair&) const = default;
};

}  // namespace sys

namespace core {

using KeyCode = uint8_t;

namespace key {
// A key code is a single byte, so each value here must be unique within 0-255. The codes up to 32
// are the ASCII values of their keys.
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kSpace = 32;
// The ten are consecutive, so key n is kF1 + n - 1. kUp follows directly at 138, which leaves no
// room to extend the run.
inline constexpr KeyCode kF1 = 128;  // F1..F10 = 128..137
inline constexpr KeyCode kF2 = 129;
inline constexpr KeyCode kF3 = 130;
inline constexpr KeyCode kF4 = 131;
inline constexpr KeyCode kF5 = 132;
inline constexpr KeyCode kF6 = 133;
inline constexpr KeyCode kF7 = 134;
inline constexpr KeyCode kF8 = 135;
inline constexpr KeyCode kF9 = 136;
inline constexpr KeyCode kF10 = 137;
inline constexpr KeyCode kUp = 138;
inline constexpr KeyCode kDown = 139;
inline constexpr KeyCode kLeft = 140;
inline constexpr KeyCode kRight = 141;
inline constexpr KeyCode kHome = 142;
inline constexpr KeyCode kEnd = 143;
inline constexpr KeyCode kPgUp = 144;
inline constexpr KeyCode kPgDn = 145;
inline constexpr KeyCode kIns = 146;
inline constexpr KeyCode kDel = 147;
inline constexpr KeyCode kCtrlLeft = 148;
inline constexpr KeyCode kCtrlRight = 149;
inline constexpr KeyCode kCtrlHome = 150;
inline constexpr KeyCode kCtrlEnd = 151;
inline constexpr KeyCode kAltC = 152;
inline constexpr KeyCode kAltD = 153;
inline constexpr KeyCode kAltM = 154;
inline constexpr KeyCode kAltA = 155;
// The Ctrl-letter keys named here have codes of their own, not their ASCII control values; Ctrl-W
// would be 23 there.
inline constexpr KeyCode kCtrlW = 156;
inline constexpr KeyCode kCtrlZ = 157;
inline constexpr KeyCode kCtrlY = 158;
inline constexpr KeyCode kCtrlPgUp = 159;
inline constexpr KeyCode kCtrlPgDn = 160;
// Only the first of each shifted run has a name, but all ten values are taken: Alt-F5 is 200 + 4 =
// 204. A new code must not land anywhere in 200-229, even where no constant is shown.
inline constexpr KeyCode kAltF1 = 200;    // ..209
inline constexpr KeyCode kCtrlF1 = 210;   // ..219
inline constexpr KeyCode kShiftF1 = 220;  // ..229
inline constexpr KeyCode kAltX = 230;
inline constexpr KeyCode kAltT = 231;
inline constexpr KeyCode kAltS = 232;
inline constexpr KeyCode kAltY = 233;
inline constexpr KeyCode kAltV = 234;
inline constexpr KeyCode kAltP = 235;
inline constexpr KeyCode kAltO = 236;
}  // namespace key

}  // namespace core
