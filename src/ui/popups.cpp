#include "ui/popups.h"

#include <algorithm>
#include <string>

#include "base/limits.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/pointer_marker.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

namespace {

// The order is dim, highlight and border for the main windows, the same three for popups, then the
// header.
constexpr LiveColours kLaptopColours{3, 15, 15, 3, 15, 15, 112};
constexpr LiveColours kMonoColours{7, 15, 7, 7, 15, 7, 112};

constexpr std::size_t kMaxHighlightLength = 255;

constexpr char kBar = '|';
constexpr char kCaret = '^';
constexpr char kToggleHigh = 1;  // the toolkit's switch to quadruple entry 1 and back

// Carets escape control characters: "^Z" is 26, "^^" a caret itself; a final caret is dropped.
std::string ApplyCaretEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kCaret) {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;
    const char next = text[i];
    out += next == kCaret ? kCaret : static_cast<char>(static_cast<unsigned char>(next) - 64);
  }
  return out;
}

}  // namespace

// The LCD option wins over the colour flag. Quadruples and sets are copies, so a change of the
// colour settings shows only after another call.
void SetupColours(Program& p) {
  const config::Settings& s = p.settings;
  UiState& ui = p.state.ui;
  if (p.state.core.LcdOption) {
    ui.live = kLaptopColours;
  } else if (p.state.core.ColourFlag) {
    ui.live = LiveColours{s.MainDimColor, s.MainHiColor, s.MainBorderColor, s.SubDimColor,
                          s.SubHiColor,   s.SubBorderColor, s.HeaderColor};
  } else {
    ui.live = kMonoColours;
  }
  const LiveColours& live = ui.live;
  // Entry 0 is normal text and 1 highlighted text, which is what HiWrite relies on; border and
  // header follow.
  ui.mainQuad = {live.mainDim, live.mainHi, live.mainBorder, live.header};
  ui.popupQuad = {live.subDim, live.subHi, live.subBorder, live.header};

  ui.mainSet = tk::ColourSet{};
  ui.mainSet.header = live.header;
  // Copied while only the header is filled in, which both sets share; text and frame are set apart
  // below.
  ui.popupSet = ui.mainSet;
  ui.mainSet.text = live.mainDim;
  ui.mainSet.frame = live.mainBorder;
  ui.popupSet.text = live.subDim;
  ui.popupSet.frame = live.subBorder;

  ui.currentQuad = ui.mainQuad;
}

// The corners are those of the frame and the text area lies one cell inside: x1 = 10 and x2 = 46
// leave columns 11 to 45.
void CreateFramedWindow(Program& p, PopupWindow& window, int x1, int y1, int x2, int y2,
                        bool popup) {
  tk::Toolkit& t = p.toolkit;
  const tk::ColourSet colours = popup ? p.state.ui.popupSet : p.state.ui.mainSet;
  uint32_t options = p.state.ui.windowOptions;
  if (t.sound) options += tk::window_option::kSound;
  window = t.CreateWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1, colours, options);
  t.SetExplode(window, t.explode, t.explodeDelay);
  t.SetShadow(window, popup && t.shadow);
  t.SetWindowCursorHidden(window, true);
}

void OpenPopup(Program& p, PopupWindow& window, int x, int y, int width, int height,
               std::string_view title) {
  if (title.size() > kMaxTextLength) title = title.substr(0, kMaxTextLength);
  ui::ErasePointerMarker(p);
  window = nullptr;
  p.toolkit.TextAttr = p.state.ui.live.subDim;
  // A popup placed for short texts moves left (or up) to stay whole on the screen, and is never
  // placed off its first column.
  const int cols = p.toolkit.Cols();
  const int rows = p.toolkit.Rows();
  width = std::min(width, cols - 1);
  height = std::min(height, rows - 1);
  x = std::clamp(x, 1, cols - width);
  y = std::clamp(y, 1, rows - height);
  CreateFramedWindow(p, window, x, y, x + width, y + height, true);
  if (!title.empty()) {
    p.toolkit.SetHeader(window, " * " + std::string(title) + " * ");
  }
  p.toolkit.Draw(window);
  p.state.ui.currentQuad = p.state.ui.popupQuad;
}

// Takes away the top window, whichever it is, and leaves the caller's handle unchanged;
// CloseWindow goes by the handle and clears it.
void ClosePopup(Program& p) {
  p.toolkit.Pop();
  UseMainQuadruple(p);
}

void CloseWindow(Program& p, PopupWindow& window) {
  tk::Toolkit& t = p.toolkit;
  // A window opened over this one goes with it; one already taken away is left alone.
  if (t.IsOpen(window)) {
    while (t.StackCount() > 0 && t.Top() != window) t.Pop();
    t.Pop();
  }
  window = nullptr;
}

void ClosePopupsLeftOpen(Program& p) {
  // Tree mode keeps its help window open as one more: a base count of 3 becomes 4, and a stack of
  // 5 then loses one popup.
  const int base = p.state.view.baseWindowCount + (p.state.view.treeModeActive ? 1 : 0);
  if (p.toolkit.StackCount() <= base) return;
  while (p.toolkit.StackCount() > base) p.toolkit.Pop();
  // Only the main windows remain, so their colours are the ones in force.
  UseMainQuadruple(p);
}

void SelectWindow(Program& p, tk::WindowHandle window) {
  if (window != p.toolkit.Current()) p.toolkit.Select(window);
}

// Text such as "| F1|Help" becomes a switch, " F1", a blank, a switch and "Help": 8 cells from 9
// characters. Carets are resolved before the bars are counted, so the width is that of the text on
// the screen.
void HiWrite(Program& p, std::string_view text) {
  if (text.size() > kMaxHighlightLength) text = text.substr(0, kMaxHighlightLength);
  const std::string plain = ApplyCaretEscapes(text);
  const bool leadingBar = !plain.empty() && plain[0] == kBar;
  const int width = static_cast<int>(plain.size()) - (leadingBar ? 1 : 0);

  // A leading bar only switches; every other bar shows as a blank and switches after it.
  std::string coded;
  coded.reserve(plain.size() * 2);
  bool high = false;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] != kBar) {
      coded += plain[i];
      continue;
    }
    if (i != 0) coded += ' ';
    coded += kToggleHigh;
    high = !high;
  }

  tk::Toolkit& t = p.toolkit;
  const Quadruple& quad = p.state.ui.currentQuad;
  const int col = t.WhereX();
  const int row = t.WhereY();
  t.WriteAttrs(col, row, coded, quad);
  t.GotoXY(col + width, row);
  // Text written next without marks continues in the colour in force at the end, highlighted after
  // an odd number of bars.
  t.TextAttr = high ? quad[1] : quad[0];
}

void HiWriteLn(Program& p, std::string_view text) {
  HiWrite(p, text);
  p.toolkit.WriteLn();
}

void HiWritePara(Program& p, std::string_view text) {
  HiWrite(p, text);
  p.toolkit.WriteLn();
  p.toolkit.WriteLn();
}

void FastWriteAtCursor(Program& p, std::string_view text) {
  tk::Toolkit& t = p.toolkit;
  int col = 0;
  int row = 0;
  // The hardware cursor gives the screen position that FastWrite needs, while GotoXY counts within
  // the window, so the two are kept apart. The cursor is moved past the text by hand.
  t.HardwareCursor(col, row);
  t.FastWrite(text, row, col, t.TextAttr);
  t.GotoXY(t.WhereX() + static_cast<int>(text.size()), t.WhereY());
}

void SetCursorVisible(Program& p, int flag) {
  // Only 1 shows the cursor; any other value hides it.
  const bool shown = flag == 1;
  p.toolkit.SetCursorVisible(shown);
  p.state.ui.cursorShown = shown;
}

void UseMainQuadruple(Program& p) { p.state.ui.currentQuad = p.state.ui.mainQuad; }

}  // namespace ui

namespace ui {

void CloseAllWindows(Program& p) {
  auto& v = p.state.view;
  // Listed from the top of the stack down. CloseWindow pops whatever lies above its window, so
  // another order would take main windows along early.
  tk::WindowHandle* mainWindows[] = {&v.treeHelpWindow, &v.statusWindow, &v.miniHelpWindow,
                                &v.listWindow};
  // Counts the main windows still open: with four of them and a stack of six, two popups are
  // popped first.
  int open = 0;
  for (tk::WindowHandle* w : mainWindows) open += p.toolkit.IsOpen(*w);
  // Popups still open lie above the main windows; they go first so that each close pops its own.
  while (p.toolkit.StackCount() > open) p.toolkit.Pop();
  for (tk::WindowHandle* w : mainWindows) {
    if (*w != nullptr) ui::CloseWindow(p, *w);
  }
  while (p.toolkit.StackCount() > 0) p.toolkit.Pop();
}

}  // namespace ui
