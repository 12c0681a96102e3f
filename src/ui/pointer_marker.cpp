#include "ui/pointer_marker.h"

#include <cstdint>
#include <string_view>

#include "base/program.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

constexpr char kMarkerArrow = 16;

void WriteListCells(Program& p, int col, int row, std::string_view text, uint8_t attr) {
  tk::WindowHandle w = p.state.view.listWindow;
  if (w == nullptr) return;
  tk::Toolkit& t = p.toolkit;
  // FastWrite takes screen positions, row first; cell 1, 1 of the window is its top left corner.
  t.FastWrite(text, t.WindowTop(w) + row - 1, t.WindowLeft(w) + col - 1, attr);
}

}  // namespace

void ErasePointerMarker(Program& p) {
  filelist::ListView& v = p.state.view;
  if (v.markerRow == 0) return;
  WriteListCells(p, 1, v.markerRow, "  ", p.state.ui.live.mainDim);
  v.markerRow = 0;
}

void DrawPointerMarker(Program& p) {
  if (p.toolkit.KeyWaiting()) return;
  filelist::ListView& v = p.state.view;
  if (v.listWindow == nullptr) return;
  ErasePointerMarker(p);
  // An empty list in file mode points at nothing; tree mode's placeholder entry can be entered.
  if (p.state.list.count == 0) return;
  const char marker[2] = {'-', kMarkerArrow};
  WriteListCells(p, 1, p.state.list.pointerRow, std::string_view(marker, 2),
                 p.state.ui.live.mainHi);
  v.markerRow = p.state.list.pointerRow;
}

}  // namespace ui
