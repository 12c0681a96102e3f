// What presents the toolkit's screen and delivers its keys: the terminal, or a headless script.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/key_codes.h"
#include "platform/system.h"

namespace tk {

using sys::KeyPair;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  int cols = 80;
  int rows = 25;
  std::vector<Cell> cells;  // row-major, cols * rows
  Cell& at(int col, int row) { return cells[(row - 1) * cols + (col - 1)]; }
  const Cell& at(int col, int row) const { return cells[(row - 1) * cols + (col - 1)]; }
};

// What a back end must do: tell the size, present the screen, deliver keys, keep time.
class Backend : public sys::TerminalControl {
 public:
  // Keys: the program's one keyboard. ReadKey blocks without using CPU.
  virtual bool KeyAvailable() = 0;
  virtual KeyPair ReadKey() = 0;
  // The host screen's size in cells (the toolkit picks 25, 43 or 50 rows from it).
  virtual void HostSize(int& cols, int& rows) = 0;
  // Show the screen; only cells that changed since the last call need to be sent.
  virtual void Present(const Screen& screen, int cursorCol, int cursorRow, bool cursorVisible) = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual uint64_t NowMilliseconds() = 0;
  virtual void Bell() = 0;
  // Called when the screen size changes, so that the next Present sends everything.
  virtual void Invalidate() = 0;
  // A screen without colours starts in the monochrome text mode.
  virtual bool HasColours() const { return true; }
  // While a child has the terminal: a line on the terminal's own screen, every control byte
  // shown harmlessly, and one key read there.
  virtual void WriteReleased(std::string_view text) { (void)text; }
  virtual KeyPair ReadKeyReleased() { return ReadKey(); }
  // While a child has the terminal: the text at the start of its bottom line in the attribute,
  // the rest of the line cleared and the cursor hidden; then that line cleared again.
  virtual void WriteReleasedBottomLine(std::string_view text, uint8_t attr) {
    (void)attr;
    WriteReleased(text);
  }
  virtual void ClearReleasedBottomLine() { WriteReleased("\n"); }
};

}  // namespace tk
