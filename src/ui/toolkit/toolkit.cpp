// The window stack over the cell screen.
//
// Every window saves the cells it covers (frame and shadow) when it is drawn. Output into a
// window always goes through Place(): a cell that an upper window covers is written into that
// window's saved cells instead of the screen, so a popup over the list never gets overwritten
// and shows the new contents beneath it when it closes.
#include "ui/toolkit/toolkit.h"

#include <algorithm>

namespace tk {

namespace {

constexpr uint8_t kShadowAttr = 0x08;  // dark grey on black
constexpr uint64_t kThrottleMs = 16;   // about 60 presents a second
constexpr FrameChars kSingleLineFrame = {218, 192, 191, 217, 196, 196, 179, 179};

enum FrameIndex { kUpperLeft, kLowerLeft, kUpperRight, kLowerRight, kTop, kBottom, kLeft, kRight };

enum class Cover { kNone, kBody, kShadow };

}  // namespace

class Window {
 public:
  // Inner area, screen coordinates.
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  bool framed = true;
  bool clearOnDraw = true;
  ColourSet colours;
  uint32_t options = 0;
  FrameChars frame{};
  std::string header;
  bool shadow = false;
  bool explode = false;
  uint16_t stepDelay = 0;
  bool cursorHidden = false;
  int curX = 1, curY = 1;

  uint64_t serial = 0;  // never reused: tells a live window from a freed one at the same address
  int stackIndex = -1;  // -1 while not on the stack
  bool cursorVisibleBefore = false;
  // Saved cells of the bounding box of frame and shadow.
  int sx1 = 0, sy1 = 0, sx2 = -1, sy2 = -1;
  std::vector<Cell> saved;

  int Width() const { return std::max(0, x2 - x1 + 1); }
  int Height() const { return std::max(0, y2 - y1 + 1); }
  int FrameLeft() const { return framed ? x1 - 1 : x1; }
  int FrameTop() const { return framed ? y1 - 1 : y1; }
  int FrameRight() const { return framed ? x2 + 1 : x2; }
  int FrameBottom() const { return framed ? y2 + 1 : y2; }

  Cover Covers(int col, int row) const {
    // Only what was saved counts (the screen may have grown since the window was drawn).
    if (col < sx1 || col > sx2 || row < sy1 || row > sy2) return Cover::kNone;
    const int fx1 = FrameLeft(), fy1 = FrameTop(), fx2 = FrameRight(), fy2 = FrameBottom();
    if (col >= fx1 && col <= fx2 && row >= fy1 && row <= fy2) return Cover::kBody;
    if (!shadow) return Cover::kNone;
    // Two columns right of the frame from its second row down, and one row below it from its
    // third column on: the shadow of a box lit from the upper left.
    if (col > fx2 && col <= fx2 + 2 && row > fy1 && row <= fy2 + 1) return Cover::kShadow;
    if (row == fy2 + 1 && col >= fx1 + 2 && col <= fx2 + 2) return Cover::kShadow;
    return Cover::kNone;
  }
  Cell& SavedAt(int col, int row) { return saved[(row - sy1) * (sx2 - sx1 + 1) + (col - sx1)]; }
};

struct Toolkit::Impl {
  uint16_t mode = video::kColour80;
  FrameChars frameChars = kSingleLineFrame;
  std::vector<std::unique_ptr<Window>> windows;  // every window created and not yet popped
  std::vector<Window*> stack;
  Window root;  // the bare screen, current while no window is on the stack
  Window* current = &root;
  uint64_t nextSerial = 1;
  bool cursorVisible = true;

  bool dirty = true;
  bool presented = false;
  uint64_t lastPresentMs = 0;
  int lastCursorCol = 0, lastCursorRow = 0;
  bool lastCursorVisible = false;
};

namespace {

bool OnScreen(const Screen& s, int col, int row) {
  return col >= 1 && col <= s.cols && row >= 1 && row <= s.rows;
}

}  // namespace

// ---- cell routing ------------------------------------------------------------------------

namespace {

struct Router {
  Screen& screen;
  std::vector<Window*>& stack;
  bool& dirty;

  void SetScreen(int col, int row, Cell c) {
    if (!OnScreen(screen, col, row)) return;
    Cell& cell = screen.at(col, row);
    if (cell != c) {
      cell = c;
      dirty = true;
    }
  }

  // Puts a cell as seen from stack level `from` upward: into the lowest window at or above it
  // that covers the cell, or onto the screen.
  void Place(size_t from, int col, int row, Cell c) {
    if (!OnScreen(screen, col, row)) return;
    for (size_t j = from; j < stack.size(); ++j) {
      Window* w = stack[j];
      Cover cover = w->Covers(col, row);
      if (cover == Cover::kNone) continue;
      w->SavedAt(col, row) = c;
      // A shadow lets the glyph through in its own colour.
      if (cover == Cover::kShadow) Place(j + 1, col, row, Cell{c.ch, kShadowAttr});
      return;
    }
    SetScreen(col, row, c);
  }

  // The cell as it lies below stack level `from`.
  Cell Get(size_t from, int col, int row) {
    if (!OnScreen(screen, col, row)) return Cell{};
    for (size_t j = from; j < stack.size(); ++j) {
      Window* w = stack[j];
      if (w->Covers(col, row) != Cover::kNone) return w->SavedAt(col, row);
    }
    return screen.at(col, row);
  }
};

}  // namespace

// ---- construction, video ------------------------------------------------------------------

namespace {

// The layout is written in screen rows and fits 24 of them: a terminal of exactly 24 rows (the
// usual default) gets a 24-row screen rather than a request to be enlarged; a smaller one is
// asked to grow to that.
int PlainRows(Backend& backend) {
  int hostCols = 0, hostRows = 0;
  backend.HostSize(hostCols, hostRows);
  return hostRows < 25 ? 24 : 25;
}

}  // namespace

Toolkit::Toolkit(Backend& backend) : backend_(backend), impl_(std::make_unique<Impl>()) {
  screen_.cols = 80;
  screen_.rows = PlainRows(backend);
  screen_.cells.assign(screen_.cols * screen_.rows, Cell{});
  impl_->root.framed = false;
  impl_->root.x2 = screen_.cols;
  impl_->root.y2 = screen_.rows;
  if (!backend.HasColours()) impl_->mode = video::kMono;
}

Toolkit::~Toolkit() = default;

void Toolkit::SetMode(uint16_t mode) {
  int rows = PlainRows(backend_);
  if (mode & video::kFontVariant) {
    int hostCols = 0, hostRows = 0;
    backend_.HostSize(hostCols, hostRows);
    if (hostRows >= 50) {
      rows = 50;
    } else if (hostRows >= 43) {
      rows = 43;
    }
  }
  impl_->mode = mode;
  // Setting a mode clears the screen, as the video firmware does.
  screen_.rows = rows;
  screen_.cells.assign(screen_.cols * screen_.rows, Cell{});
  impl_->root.x2 = screen_.cols;
  impl_->root.y2 = rows;
  impl_->root.curX = std::min(impl_->root.curX, impl_->root.Width() + 1);
  impl_->root.curY = std::min(impl_->root.curY, impl_->root.Height());
  backend_.Invalidate();
  impl_->dirty = true;
}

uint16_t Toolkit::CurrentMode() const { return impl_->mode; }
int Toolkit::Rows() const { return screen_.rows; }
int Toolkit::Cols() const { return screen_.cols; }
void Toolkit::SetSnow(bool on) { snow = on; }

// ---- windows ------------------------------------------------------------------------------

void Toolkit::SetFrameChars(const FrameChars& chars) { impl_->frameChars = chars; }

WindowHandle Toolkit::CreateWindow(int x1, int y1, int x2, int y2, const ColourSet& colours,
                                   uint32_t options) {
  auto w = std::make_unique<Window>();
  w->x1 = x1;
  w->y1 = y1;
  w->x2 = x2;
  w->y2 = y2;
  w->colours = colours;
  w->options = options;
  w->frame = impl_->frameChars;
  w->serial = impl_->nextSerial++;
  impl_->windows.push_back(std::move(w));
  return HandleOf(impl_->windows.back().get());
}

Window* Toolkit::Resolve(WindowHandle handle) const {
  if (handle.window_ == nullptr) return nullptr;
  // Compared with the live windows only: a freed window's address is never read through.
  for (const auto& w : impl_->windows) {
    if (w.get() == handle.window_ && w->serial == handle.serial_) return w.get();
  }
  return nullptr;
}

WindowHandle Toolkit::HandleOf(Window* window) const {
  return window == nullptr ? WindowHandle{} : WindowHandle{window, window->serial};
}

bool Toolkit::IsOpen(WindowHandle handle) const {
  const Window* window = Resolve(handle);
  return window != nullptr && window->stackIndex >= 0;
}

namespace {

void DrawFrameRect(Router& r, size_t from, int fx1, int fy1, int fx2, int fy2,
                   const FrameChars& f, uint8_t attr) {
  for (int col = fx1 + 1; col < fx2; ++col) {
    r.Place(from, col, fy1, Cell{f[kTop], attr});
    r.Place(from, col, fy2, Cell{f[kBottom], attr});
  }
  for (int row = fy1 + 1; row < fy2; ++row) {
    r.Place(from, fx1, row, Cell{f[kLeft], attr});
    r.Place(from, fx2, row, Cell{f[kRight], attr});
  }
  r.Place(from, fx1, fy1, Cell{f[kUpperLeft], attr});
  r.Place(from, fx2, fy1, Cell{f[kUpperRight], attr});
  r.Place(from, fx1, fy2, Cell{f[kLowerLeft], attr});
  r.Place(from, fx2, fy2, Cell{f[kLowerRight], attr});
}

void FillRect(Router& r, size_t from, int x1, int y1, int x2, int y2, Cell c) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) r.Place(from, col, row, c);
}

// Frame and header of a window, drawn from its own level of the stack.
void DrawFrame(Router& r, Window& w) {
  if (!w.framed) return;
  const size_t from = static_cast<size_t>(w.stackIndex) + 1;
  DrawFrameRect(r, from, w.FrameLeft(), w.FrameTop(), w.FrameRight(), w.FrameBottom(), w.frame,
                w.colours.frame);
  if (w.header.empty() || w.Width() <= 0) return;
  std::string_view text = w.header;
  if (static_cast<int>(text.size()) > w.Width()) text = text.substr(0, w.Width());
  const int start = w.x1 + (w.Width() - static_cast<int>(text.size())) / 2;
  for (size_t i = 0; i < text.size(); ++i)
    r.Place(from, start + static_cast<int>(i), w.FrameTop(),
            Cell{static_cast<uint8_t>(text[i]), w.colours.header});
}

// Keeps what the frame and the shadow are to cover, for the window's close.
void SaveCovered(const Screen& screen, Window& w) {
  w.sx1 = std::max(1, w.FrameLeft());
  w.sy1 = std::max(1, w.FrameTop());
  w.sx2 = std::min(screen.cols, w.FrameRight() + (w.shadow ? 2 : 0));
  w.sy2 = std::min(screen.rows, w.FrameBottom() + (w.shadow ? 1 : 0));
  w.saved.clear();
  if (w.sx2 >= w.sx1 && w.sy2 >= w.sy1) {
    w.saved.reserve((w.sx2 - w.sx1 + 1) * (w.sy2 - w.sy1 + 1));
    for (int row = w.sy1; row <= w.sy2; ++row)
      for (int col = w.sx1; col <= w.sx2; ++col) w.saved.push_back(screen.at(col, row));
  } else {
    w.sx2 = w.sx1 - 1;
    w.sy2 = w.sy1 - 1;
  }
}

// The frame grows from the centre to its full size, one step delay at a time.
void ExplodeFrame(Toolkit& t, Router& r, size_t above, const Window& w) {
  const int fw = w.FrameRight() - w.FrameLeft() + 1;
  const int fh = w.FrameBottom() - w.FrameTop() + 1;
  const int steps = std::max(fw, fh) / 2;
  const int cx = w.FrameLeft() + fw / 2, cy = w.FrameTop() + fh / 2;
  for (int s = 1; s < steps; ++s) {
    const int hw = std::max(1, fw * s / steps / 2), hh = std::max(1, fh * s / steps / 2);
    const int ex1 = std::max(w.FrameLeft(), cx - hw), ex2 = std::min(w.FrameRight(), cx + hw);
    const int ey1 = std::max(w.FrameTop(), cy - hh), ey2 = std::min(w.FrameBottom(), cy + hh);
    FillRect(r, above, ex1 + 1, ey1 + 1, ex2 - 1, ey2 - 1, Cell{' ', w.colours.text});
    DrawFrameRect(r, above, ex1, ey1, ex2, ey2, w.frame, w.colours.frame);
    t.Delay(w.stepDelay);
  }
}

// Darkens the cells the shadow covers, keeping their characters.
void DrawShadow(Router& r, const Screen& screen, const Window& w) {
  for (int row = w.sy1; row <= w.sy2; ++row)
    for (int col = w.sx1; col <= w.sx2; ++col)
      if (w.Covers(col, row) == Cover::kShadow)
        r.SetScreen(col, row, Cell{screen.at(col, row).ch, kShadowAttr});
}

}  // namespace

void Toolkit::SetWindowFrameChars(WindowHandle handle, const FrameChars& chars) {
  Window* window = Resolve(handle);
  if (!window) return;
  window->frame = chars;
  if (window->stackIndex >= 0) {
    Router r{screen_, impl_->stack, impl_->dirty};
    DrawFrame(r, *window);
  }
}

void Toolkit::SetHeader(WindowHandle handle, std::string_view header) {
  Window* window = Resolve(handle);
  if (!window) return;
  window->header = std::string(header);
  if (window->stackIndex >= 0) {
    Router r{screen_, impl_->stack, impl_->dirty};
    DrawFrame(r, *window);
  }
}

void Toolkit::SetShadow(WindowHandle handle, bool on) {
  Window* window = Resolve(handle);
  // The saved area is fixed when the window is drawn, so the shadow is chosen before that.
  if (window && window->stackIndex < 0) window->shadow = on;
}

void Toolkit::SetExplode(WindowHandle handle, bool on, uint16_t stepDelay) {
  Window* window = Resolve(handle);
  if (!window) return;
  window->explode = on;
  window->stepDelay = stepDelay;
}

void Toolkit::SetWindowCursorHidden(WindowHandle handle, bool hidden) {
  Window* window = Resolve(handle);
  if (window) window->cursorHidden = hidden;
}

void Toolkit::Draw(WindowHandle handle) {
  Window* window = Resolve(handle);
  if (!window) return;
  if (window->stackIndex >= 0) {
    impl_->current = window;
    return;
  }
  Window& w = *window;
  auto& stack = impl_->stack;

  SaveCovered(screen_, w);

  if ((w.options & window_option::kSound) && sound) Bell();

  Router r{screen_, stack, impl_->dirty};
  const size_t above = stack.size();  // nothing is above the new top window
  if (w.explode && w.framed) ExplodeFrame(*this, r, above, w);

  w.stackIndex = static_cast<int>(stack.size());
  stack.push_back(&w);
  if (w.clearOnDraw) FillRect(r, above + 1, w.x1, w.y1, w.x2, w.y2, Cell{' ', w.colours.text});
  DrawFrame(r, w);
  if (w.shadow) DrawShadow(r, screen_, w);

  w.curX = 1;
  w.curY = 1;
  impl_->current = &w;
  w.cursorVisibleBefore = impl_->cursorVisible;
  if (w.cursorHidden) impl_->cursorVisible = false;
  impl_->dirty = true;
}

void Toolkit::Select(WindowHandle handle) {
  Window* window = Resolve(handle);
  if (window && window->stackIndex >= 0) impl_->current = window;
}

void Toolkit::Pop() {
  auto& stack = impl_->stack;
  if (stack.empty()) return;
  Window* w = stack.back();
  stack.pop_back();
  Router r{screen_, stack, impl_->dirty};
  for (int row = w->sy1; row <= w->sy2; ++row)
    for (int col = w->sx1; col <= w->sx2; ++col)
      if (w->Covers(col, row) != Cover::kNone) r.SetScreen(col, row, w->SavedAt(col, row));
  if (w->cursorHidden) impl_->cursorVisible = w->cursorVisibleBefore;
  impl_->current = stack.empty() ? &impl_->root : stack.back();
  impl_->dirty = true;
  auto& all = impl_->windows;
  all.erase(std::find_if(all.begin(), all.end(), [w](const auto& p) { return p.get() == w; }));
}

int Toolkit::StackCount() const { return static_cast<int>(impl_->stack.size()); }

WindowHandle Toolkit::Current() const {
  return impl_->current == &impl_->root ? WindowHandle{} : HandleOf(impl_->current);
}

WindowHandle Toolkit::Top() const {
  return impl_->stack.empty() ? WindowHandle{} : HandleOf(impl_->stack.back());
}

// A handle without a live window measures the bare screen.
int Toolkit::WindowLeft(WindowHandle handle) const {
  const Window* window = Resolve(handle);
  return (window ? *window : impl_->root).x1;
}
int Toolkit::WindowTop(WindowHandle handle) const {
  const Window* window = Resolve(handle);
  return (window ? *window : impl_->root).y1;
}
int Toolkit::WindowWidth(WindowHandle handle) const {
  const Window* window = Resolve(handle);
  return (window ? *window : impl_->root).Width();
}
int Toolkit::WindowHeight(WindowHandle handle) const {
  const Window* window = Resolve(handle);
  return (window ? *window : impl_->root).Height();
}

WindowHandle Toolkit::OpenFullScreenSave() {
  WindowHandle handle = CreateWindow(1, 1, screen_.cols, screen_.rows, ColourSet{}, 0);
  Window* w = Resolve(handle);
  w->framed = false;
  w->clearOnDraw = false;
  Draw(handle);
  return handle;
}

// ---- output to the current window -----------------------------------------------------------

namespace {

// Window-relative output for one window, routed around the windows above it.
struct WindowOut {
  Router r;
  Window& w;
  size_t from;

  void Put(int col, int row, Cell c) {
    if (col < 1 || col > w.Width() || row < 1 || row > w.Height()) return;
    r.Place(from, w.x1 + col - 1, w.y1 + row - 1, c);
  }
  Cell Get(int col, int row) { return r.Get(from, w.x1 + col - 1, w.y1 + row - 1); }

  void ScrollUp(uint8_t attr) {
    for (int row = 1; row < w.Height(); ++row)
      for (int col = 1; col <= w.Width(); ++col) Put(col, row, Get(col, row + 1));
    for (int col = 1; col <= w.Width(); ++col) Put(col, w.Height(), Cell{' ', attr});
  }
  void LineFeed(uint8_t attr) {
    if (w.curY < w.Height()) {
      ++w.curY;
    } else {
      ScrollUp(attr);
    }
  }
};

}  // namespace

#define TK_OUT                                                                        \
  Window& w = *impl_->current;                                                        \
  WindowOut out{Router{screen_, impl_->stack, impl_->dirty}, w,                       \
                static_cast<size_t>(w.stackIndex + 1)}

void Toolkit::GotoXY(int col, int row) {
  Window& w = *impl_->current;
  w.curX = std::clamp(col, 1, std::max(1, w.Width() + 1));
  w.curY = std::clamp(row, 1, std::max(1, w.Height()));
}

int Toolkit::WhereX() const { return impl_->current->curX; }
int Toolkit::WhereY() const { return impl_->current->curY; }

void Toolkit::Write(std::string_view text) {
  TK_OUT;
  if (w.Width() <= 0 || w.Height() <= 0) return;
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    switch (b) {
      case 7:
        Bell();
        break;
      case 8:
        if (w.curX > 1) --w.curX;
        break;
      case 13:
        w.curX = 1;
        break;
      case 10:
        out.LineFeed(TextAttr);
        break;
      default:
        if (w.curX > w.Width()) {
          w.curX = 1;
          out.LineFeed(TextAttr);
        }
        out.Put(w.curX, w.curY, Cell{b, TextAttr});
        ++w.curX;
        break;
    }
  }
}

void Toolkit::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Toolkit::ClrScr() {
  TK_OUT;
  for (int row = 1; row <= w.Height(); ++row)
    for (int col = 1; col <= w.Width(); ++col) out.Put(col, row, Cell{' ', TextAttr});
  w.curX = 1;
  w.curY = 1;
}

void Toolkit::ClrEol() {
  TK_OUT;
  for (int col = w.curX; col <= w.Width(); ++col) out.Put(col, w.curY, Cell{' ', TextAttr});
}

void Toolkit::InsLine() {
  TK_OUT;
  for (int row = w.Height(); row > w.curY; --row)
    for (int col = 1; col <= w.Width(); ++col) out.Put(col, row, out.Get(col, row - 1));
  for (int col = 1; col <= w.Width(); ++col) out.Put(col, w.curY, Cell{' ', TextAttr});
}

void Toolkit::WriteAt(int col, int row, std::string_view text, uint8_t attr) {
  TK_OUT;
  for (size_t i = 0; i < text.size(); ++i)
    out.Put(col + static_cast<int>(i), row, Cell{static_cast<uint8_t>(text[i]), attr});
}

void Toolkit::WriteAttrs(int col, int row, std::string_view text,
                         const std::array<uint8_t, 4>& attrs) {
  TK_OUT;
  uint8_t attr = attrs[0];
  // Each switch remembers the attribute it replaced; the same control again goes back to it.
  std::vector<std::pair<uint8_t, uint8_t>> switches;
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 1 && b <= 3) {
      if (!switches.empty() && switches.back().first == b) {
        attr = switches.back().second;
        switches.pop_back();
      } else {
        switches.emplace_back(b, attr);
        attr = attrs[b];
      }
      continue;
    }
    out.Put(col++, row, Cell{b, attr});
  }
}

void Toolkit::ChangeAttr(int col, int row, int count, uint8_t attr) {
  TK_OUT;
  if (row < 1 || row > w.Height()) return;
  for (int c = std::max(1, col); c < col + count && c <= w.Width(); ++c) {
    Cell cell = out.Get(c, row);
    cell.attr = attr;
    out.Put(c, row, cell);
  }
}

#undef TK_OUT

void Toolkit::FastWrite(std::string_view text, int row, int col, uint8_t attr) {
  Router r{screen_, impl_->stack, impl_->dirty};
  for (size_t i = 0; i < text.size(); ++i)
    r.SetScreen(col + static_cast<int>(i), row, Cell{static_cast<uint8_t>(text[i]), attr});
}

void Toolkit::HardwareCursor(int& col, int& row) const {
  const Window& w = *impl_->current;
  col = w.x1 + w.curX - 1;
  row = w.y1 + w.curY - 1;
}

void Toolkit::SetCursorVisible(bool visible) { impl_->cursorVisible = visible; }
bool Toolkit::CursorVisible() const { return impl_->cursorVisible; }

// ---- timing and keys ----------------------------------------------------------------------

void Toolkit::Delay(int milliseconds) {
  Flush();
  backend_.Sleep(milliseconds);
}

bool Toolkit::KeyPressed() {
  Flush(true);
  return backend_.KeyAvailable();
}

bool Toolkit::KeyWaiting() { return backend_.KeyAvailable(); }

KeyPair Toolkit::ReadKey() {
  Flush();
  return backend_.ReadKey();
}

void Toolkit::Bell() { backend_.Bell(); }

uint64_t Toolkit::Milliseconds() { return backend_.NowMilliseconds(); }

void Toolkit::Flush(bool throttled) {
  Impl& m = *impl_;
  int col = 0, row = 0;
  HardwareCursor(col, row);
  col = std::clamp(col, 1, screen_.cols);
  row = std::clamp(row, 1, screen_.rows);
  const bool visible = m.cursorVisible;
  if (!m.dirty && m.presented && col == m.lastCursorCol && row == m.lastCursorRow &&
      visible == m.lastCursorVisible)
    return;
  const uint64_t now = backend_.NowMilliseconds();
  if (throttled && m.presented && now - m.lastPresentMs < kThrottleMs) return;
  backend_.Present(screen_, col, row, visible);
  m.presented = true;
  m.dirty = false;
  m.lastPresentMs = now;
  m.lastCursorCol = col;
  m.lastCursorRow = row;
  m.lastCursorVisible = visible;
}

void Toolkit::Repaint() {
  backend_.Invalidate();
  impl_->dirty = true;
}


}  // namespace tk
