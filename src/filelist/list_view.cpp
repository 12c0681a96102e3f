#include "filelist/list_view.h"

#include "core/program.h"
#include "ui/toolkit/toolkit.h"

namespace filelist {

namespace {

constexpr uint8_t kMarkerArrow = 16;

// Writes at a row of the list window without disturbing the current window or its cursor.
void WriteListCells(Program& p, int col, int row, std::string_view text, uint8_t attr) {
  tk::Window* w = p.state.view.listWindow;
  if (w == nullptr) return;
  tk::Toolkit& t = p.toolkit;
  t.FastWrite(text, t.WindowTop(w) + row - 1, t.WindowLeft(w) + col - 1, attr);
}

}  // namespace

void ErasePointerMarker(Program& p) {
  ListView& v = p.state.view;
  if (v.markerRow == 0) return;
  WriteListCells(p, 1, v.markerRow, "  ", p.state.ui.live.mainDim);
  v.markerRow = 0;
}

void DrawPointerMarker(Program& p) {
  if (p.toolkit.KeyPressed()) return;
  ListView& v = p.state.view;
  if (v.listWindow == nullptr) return;
  ErasePointerMarker(p);
  const char marker[2] = {'-', static_cast<char>(kMarkerArrow)};
  WriteListCells(p, 1, p.state.list.pointerRow, std::string_view(marker, 2),
                 p.state.ui.live.mainHi);
  v.markerRow = p.state.list.pointerRow;
}

}  // namespace filelist
