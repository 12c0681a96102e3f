// Colours, framed windows, popups, highlighted text and the cursor.
#pragma once

#include <string>
#include <string_view>

#include "base/window_handle.h"

struct Program;

namespace ui {

// A popup's window as its dialog holds it: closing it twice, or after a restart or the closing
// of the popups left open took it away, does nothing.
using PopupWindow = tk::WindowHandle;

void SetupColours(Program& p);
void CreateFramedWindow(Program& p, PopupWindow& window, int x1, int y1, int x2, int y2,
                        bool popup);
void OpenPopup(Program& p, PopupWindow& window, int x, int y, int width, int height,
               std::string_view title);
void ClosePopup(Program& p);
// Closes the window (and any opened over it) if it is still open, and empties the handle.
void CloseWindow(Program& p, PopupWindow& window);
void ClosePopupsLeftOpen(Program& p);
void SelectWindow(Program& p, tk::WindowHandle window);
void HiWrite(Program& p, std::string_view text);
void HiWriteLn(Program& p, std::string_view text);
void HiWritePara(Program& p, std::string_view text);
void FastWriteAtCursor(Program& p, std::string_view text);
void SetCursorVisible(Program& p, int flag);
// The main quadruple becomes current (after a popup closes).
void UseMainQuadruple(Program& p);

}  // namespace ui

namespace ui {

// Closes every window, popups first, then the main screen's (a restart, the exit).
void CloseAllWindows(Program& p);

}  // namespace ui
