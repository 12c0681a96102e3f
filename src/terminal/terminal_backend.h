// The toolkit's screen on a real terminal, over its terminfo description: the alternate screen,
// raw keys decoded to BIOS pairs, the 16 PC colours, resizes, and the terminal restored on every
// way out.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"

namespace tk {

class TerminalBackend : public Backend {
 public:
  // The terminal on standard input and output, or nullptr (with a message on standard error)
  // when they are not a terminal or the terminal type is unknown, the message starting with the
  // program's name. One at a time.
  static std::unique_ptr<TerminalBackend> Open(const char* program = "bv9");
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // What quitting from the "please enlarge" screen does (Alt-X, or Q or Esc then Y); it must
  // not return. Without one the terminal is restored and the process exits with 0.
  void SetQuitHandler(std::function<void()> quit);
  // How long a lone ESC waits for the rest of a key sequence before it counts as Esc.
  void SetEscapeDelay(int milliseconds);
  // Whether the terminal shows colours; without them attributes become plain, bold and reverse.
  bool HasColours() const override;

  void HostSize(int& cols, int& rows) override;
  void Present(const Screen& screen, int cursorCol, int cursorRow, bool cursorVisible) override;
  void Sleep(int milliseconds) override;
  uint64_t NowMilliseconds() override;
  void Bell() override;
  void Invalidate() override;
  bool KeyAvailable() override;
  KeyPair ReadKey() override;
  void ReleaseTerminal() override;
  void ReclaimTerminal() override;
  bool EscTyped() override;
  void WriteReleased(std::string_view text) override;
  KeyPair ReadKeyReleased() override;
  void WriteReleasedBottomLine(std::string_view text, uint8_t attr) override;
  void ClearReleasedBottomLine() override;

 private:
  struct Impl;
  explicit TerminalBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk
