// The screen toolkit: an 80-column cell screen of code page 437 bytes and attribute bytes, a stack
// of framed windows over it, output to the current window, timing and the keyboard.
//
// The toolkit keeps the whole screen in memory; a back end (terminal or headless) presents it.
// Coordinates are 1-based: columns and rows of the screen, or of a window's inner area.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/colours.h"
#include "base/window_handle.h"
#include "platform/backend.h"

namespace tk {

using sys::KeyPair;

// Frame characters in the order upper-left, lower-left, upper-right, lower-right, top line,
// bottom line, left side, right side.
using FrameChars = std::array<uint8_t, 8>;

// Option bits of a new window.
namespace window_option {
inline constexpr uint32_t kSound = 16;
}

// Video modes: the low byte is the text mode, kFontVariant asks for the 43/50-row screen.
namespace video {
inline constexpr uint16_t kColour80 = 3;
inline constexpr uint16_t kBlackWhite80 = 2;
inline constexpr uint16_t kMono = 7;
inline constexpr uint16_t kFontVariant = 0x0100;
}  // namespace video


class Toolkit {
 public:
  explicit Toolkit(Backend& backend);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  Backend& backend() { return backend_; }

  // Video.
  void SetMode(uint16_t mode);
  uint16_t CurrentMode() const;
  int Rows() const;
  int Cols() const;
  void SetSnow(bool on);

  // Live effect switches (copied from the settings at start-up).
  bool explode = false;
  uint16_t explodeDelay = 12;
  bool shadow = true;
  bool sound = false;
  bool snow = false;

  // Window stack. The frame characters apply to windows created afterwards.
  void SetFrameChars(const FrameChars& chars);
  // Inner area x1..x2, y1..y2 in screen coordinates; the frame lies around it.
  WindowHandle CreateWindow(int x1, int y1, int x2, int y2, const ColourSet& colours, uint32_t options);
  void SetWindowFrameChars(WindowHandle window, const FrameChars& chars);
  void SetHeader(WindowHandle window, std::string_view header);
  void SetShadow(WindowHandle window, bool on);
  void SetExplode(WindowHandle window, bool on, uint16_t stepDelay);
  void SetWindowCursorHidden(WindowHandle window, bool hidden);
  // Shows the window on top of the stack and makes it current. A window whose cursor is hidden
  // hides the cursor while it is on top; popping it brings back the cursor state it found.
  void Draw(WindowHandle window);
  // Makes a window on the stack current without changing the stacking.
  void Select(WindowHandle window);
  // Removes the top window, restores what it covered and destroys it.
  void Pop();
  int StackCount() const;
  // Whether the handle's window is on the stack (drawn and not yet popped).
  bool IsOpen(WindowHandle window) const;
  WindowHandle Current() const;
  WindowHandle Top() const;
  // Inner geometry of a window, screen coordinates.
  int WindowLeft(WindowHandle window) const;
  int WindowTop(WindowHandle window) const;
  int WindowWidth(WindowHandle window) const;
  int WindowHeight(WindowHandle window) const;
  // A full-screen window without frame that saves the whole screen and restores it when popped.
  // It is pushed and made current at once; the screen is left as it was (callers clear it).
  WindowHandle OpenFullScreenSave();

  // Output to the current window, in TextAttr. Column and row are of the inner area.
  uint8_t TextAttr = 0x07;
  // Clamped to the inner area; the column may also be one past the right edge.
  void GotoXY(int col, int row);
  int WhereX() const;
  int WhereY() const;
  // Writes at the cursor: wraps at the right edge, scrolls at the last row; 7 rings the bell,
  // 8 moves left, 13 to column 1, 10 down a row. A character written into the last column
  // leaves the cursor just past it, and the wrap happens only when another character follows,
  // so that a full last row does not scroll the window.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void ClrScr();
  void ClrEol();
  void InsLine();
  void WriteAt(int col, int row, std::string_view text, uint8_t attr);
  // Writes with four attributes; control characters 1, 2, 3 switch to attribute 1, 2, 3 and the
  // same character again switches back. The cursor does not move.
  void WriteAttrs(int col, int row, std::string_view text, const std::array<uint8_t, 4>& attrs);
  void ChangeAttr(int col, int row, int count, uint8_t attr);

  // Direct output at absolute screen positions, no interpretation of any byte.
  void FastWrite(std::string_view text, int row, int col, uint8_t attr);
  // The hardware cursor (the current window's cursor) in screen coordinates.
  void HardwareCursor(int& col, int& row) const;

  // Cursor shape.
  void SetCursorVisible(bool visible);
  bool CursorVisible() const;

  // Timing and keys. Waiting presents the screen first.
  void Delay(int milliseconds);
  bool KeyPressed();
  // Whether a key waits, without presenting: for drawing that a waiting key makes pointless,
  // where reading it next presents anyway.
  bool KeyWaiting();
  KeyPair ReadKey();
  void Bell();
  // Presents the screen now, or at most about 60 times a second when throttled.
  void Flush(bool throttled = false);
  // Milliseconds of the back end's clock (virtual in the headless back end).
  uint64_t Milliseconds();
  // Sends the whole screen at the next flush (after a child gave the terminal back).
  void Repaint();

  // The screen as the program has drawn it (for the back ends and the tests).
  const Screen& screen() const { return screen_; }

 private:
  struct Impl;
  // The window of a handle, or nullptr when it is gone.
  Window* Resolve(WindowHandle window) const;
  WindowHandle HandleOf(Window* window) const;
  Backend& backend_;
  Screen screen_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk
