// A back end without a terminal: keys come from a script, time is a virtual clock, and the tests
// read the toolkit's screen buffer directly.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "ui/toolkit/toolkit.h"

namespace tk {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int cols, int rows);

  void PushKey(sys::KeyPair key);
  // Each byte as a plain key {ch, 0}.
  void PushChars(std::string_view chars);
  // An extended key {0, scan}.
  void PushExtended(uint8_t scan);
  size_t PendingKeys() const;

  // The row's bytes, all columns.
  std::string RowText(const Screen& s, int row) const;

  // Backend.
  void HostSize(int& cols, int& rows) override;
  void Present(const Screen& screen, int cursorCol, int cursorRow, bool cursorVisible) override;
  void Sleep(int milliseconds) override;
  uint64_t NowMilliseconds() override;
  void Bell() override;
  void Invalidate() override;
  bool KeyAvailable() override;
  sys::KeyPair ReadKey() override;
  void ReleaseTerminal() override;
  void ReclaimTerminal() override;
  void WriteReleased(std::string_view text) override;

  int hostCols;
  int hostRows;
  int presentCount = 0;
  int bellCount = 0;
  int invalidateCount = 0;
  uint64_t clockMs = 0;
  bool released = false;
  std::string releasedOutput;  // what was written on the terminal's own screen
  // The cursor as last presented.
  int cursorCol = 0;
  int cursorRow = 0;
  bool cursorVisible = false;
  // Reads made after the script ran out (each answered with Esc).
  int exhaustedReads = 0;

 private:
  std::deque<sys::KeyPair> keys_;
};

}  // namespace tk
