#include "fileops/copy_dialogs.h"

#include <algorithm>

#include "base/limits.h"
#include "base/program.h"
#include "paths/disk_info.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {

namespace {

constexpr int kSpaceColumn = -10;  // left of the list window's edge
constexpr int kSpaceRow = 8;
constexpr int kSpaceWidth = 36;
constexpr int kSpaceHeight = 5;

}  // namespace

bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k) {
  const std::string shownVerb = verb.substr(0, kMaxPathLength);
  const std::string path = destination.substr(0, kMaxPathLength);
  if (path.size() >= 2 && path[1] == ':') nav::GetDiskFigures(p, path.substr(0, 2));
  const double freeK = p.state.disk.free / 1024.0;
  if (static_cast<double>(k) <= freeK) return false;

  const auto roundedFree = static_cast<int64_t>(freeK + 0.5);
  const std::string figures = " " + std::to_string(k) + "k Marked " +
                              std::to_string(roundedFree) + "k on Destination.";
  // Figures of many gigabytes widen the box rather than run over its frame.
  const int width = std::max<int>(kSpaceWidth, static_cast<int>(figures.size()) + 2);
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kSpaceColumn, kSpaceRow, width,
                kSpaceHeight, "");
  tk::Toolkit& t = p.toolkit;
  t.TextAttr = p.state.ui.live.subHi;
  t.Write(figures);
  t.WriteLn();
  t.WriteLn();
  t.Write(" You may not have Enough Room.");
  t.WriteLn();
  const uint8_t answer = ui::AskYesNo(p, "| Want to " + shownVerb + " Anyway");
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  return answer != 'Y';
}

}  // namespace fileops
