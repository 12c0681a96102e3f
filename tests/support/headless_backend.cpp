/*
 * Feeds a program scripted keys and records what it does to the terminal, with no real waiting.
 * The Push methods append to one queue and ReadKey takes from its front, so keys arrive in the
 * order pushed. Sleep is what moves the clock on, and most other calls update counters and fields
 * that a test can read.
 */
#include "support/headless_backend.h"

#include <cstdio>
#include <cstdlib>

namespace tk {

namespace {
// A test whose script ran out answers Esc for a while, so that dialogs close; past this it is
// plainly looping on input it never gets.
constexpr int kMaxExhaustedReads = 200;
}  // namespace

HeadlessBackend::HeadlessBackend(int cols, int rows) : hostCols(cols), hostRows(rows) {}

void HeadlessBackend::PushKey(sys::KeyPair key) { keys_.push_back(key); }

void HeadlessBackend::PushChars(std::string_view chars) {
  for (char ch : chars) keys_.push_back(sys::KeyPair{static_cast<uint8_t>(ch), 0});
}

void HeadlessBackend::PushExtended(uint8_t scan) { keys_.push_back(sys::KeyPair{0, scan}); }

size_t HeadlessBackend::PendingKeys() const { return keys_.size(); }

// Rows and columns count from 1; a row off the screen gives an empty string.
std::string HeadlessBackend::RowText(const Screen& s, int row) const {
  std::string text;
  if (row < 1 || row > s.rows) return text;
  text.reserve(s.cols);
  for (int col = 1; col <= s.cols; ++col) text.push_back(static_cast<char>(s.at(col, row).ch));
  return text;
}

void HeadlessBackend::HostSize(int& cols, int& rows) {
  cols = hostCols;
  rows = hostRows;
}

void HeadlessBackend::Present(const Screen&, int col, int row, bool visible) {
  ++presentCount;
  cursorCol = col;
  cursorRow = row;
  cursorVisible = visible;
}

// Zero or less leaves the clock alone; a negative value cast to unsigned would throw it far ahead.
void HeadlessBackend::Sleep(int milliseconds) {
  if (milliseconds > 0) clockMs += static_cast<uint64_t>(milliseconds);
}

uint64_t HeadlessBackend::NowMilliseconds() { return clockMs; }

void HeadlessBackend::Bell() { ++bellCount; }

void HeadlessBackend::Invalidate() { ++invalidateCount; }

bool HeadlessBackend::KeyAvailable() { return !keys_.empty(); }

sys::KeyPair HeadlessBackend::ReadKey() {
  if (keys_.empty()) {
    // 200 reads get Esc and the 201st aborts, since a failed expectation alone would not break the
    // caller's loop.
    if (++exhaustedReads > kMaxExhaustedReads) {
      std::fprintf(stderr, "HeadlessBackend: the test read %d keys past the end of its script\n",
                   exhaustedReads);
      std::abort();
    }
    return sys::KeyPair{27, 0};
  }
  sys::KeyPair key = keys_.front();
  keys_.pop_front();
  return key;
}

void HeadlessBackend::ReleaseTerminal() { released = true; }

void HeadlessBackend::ReclaimTerminal() { released = false; }

void HeadlessBackend::WriteReleased(std::string_view text) { releasedOutput += text; }

}  // namespace tk
