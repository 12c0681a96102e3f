#include "paths/disk_info.h"

#include <cmath>
#include <cstdio>

#include "base/format.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace nav {

namespace {

constexpr uint32_t kDefaultSectorBytes = 512;

std::string OneDecimal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Whole(double value) {
  char text[40];
  // Half away from zero, as round() does, without pulling in the maths library.
  if (value > -9e18 && value < 9e18) {
    long long whole = value < 0 ? -static_cast<long long>(-value + 0.5)
                                : static_cast<long long>(value + 0.5);
    std::snprintf(text, sizeof text, "%lld", whole);
  } else {
    std::snprintf(text, sizeof text, "%.0f", value);
  }
  return text;
}

// A service that reports a size of 0 would otherwise divide by zero.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void WriteFigures(Program& p) {
  tk::Toolkit& t = p.toolkit;
  const DiskFigures& d = p.state.disk;
  const double totalClusters = Ratio(d.total, d.clusterBytesF);
  const double freeClusters = Ratio(d.free, d.clusterBytesF);

  ui::HiWrite(p, "  Total Space:|");
  t.WriteLn(filelist::FormatDiskSize(d.total));
  ui::HiWrite(p, "   Free Space:|");
  t.WriteLn(filelist::FormatDiskSize(d.free));
  ui::HiWrite(p, "   Used Space:|");
  t.WriteLn(filelist::FormatDiskSize(d.used));
  ui::HiWrite(p, " Percent Free:|");
  t.Write(OneDecimal(Ratio(d.free * 100, d.total)) + "%");

  t.GotoXY(24, 4);
  ui::HiWrite(p, "Total Clusters:|");
  t.Write(Whole(totalClusters));
  t.GotoXY(24, 5);
  ui::HiWrite(p, " Free Clusters:|");
  t.Write(Whole(freeClusters));
  t.GotoXY(24, 6);
  ui::HiWrite(p, " Used Clusters:|");
  t.Write(Whole(totalClusters - freeClusters));
  t.GotoXY(24, 7);
  ui::HiWrite(p, "  Percent Used:|");
  t.Write(OneDecimal(Ratio(d.used * 100, d.total)) + "%");

  t.WriteLn();
  t.WriteLn();
  ui::HiWrite(p, "       Bytes per Sector:|");
  t.WriteLn(std::to_string(d.sectorBytes));
  ui::HiWrite(p, "    Sectors per Cluster:|");
  t.WriteLn(std::to_string(d.sectorBytes == 0 ? 0 : d.clusterBytes / d.sectorBytes));
  ui::HiWrite(p, "      Bytes per Cluster:|");
  t.Write(std::to_string(d.clusterBytes));
}

}  // namespace

int NetConnectionNumber(Program&) {
  // No NetWare requester exists on this platform.
  return 0;
}

void GetDiskFigures(Program& p, std::string path) {
  DiskFigures& d = p.state.disk;
  d.total = -1;
  d.sectorBytes = kDefaultSectorBytes;
  if (path.size() == 1 && path != "." && path != "\\") path += ':';
  // Without a NetWare connection no path names a server volume: every path is measured locally.

  // "." and "\" name the current drive; anything else is named by its first character, so a
  // universal name without a server behind it asks for a drive that does not exist.
  int driveNumber = 0;
  if (!path.empty() && path != "." && path != "\\") {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      d.failed = true;
      return;
    }
    driveNumber = letter - 'A' + 1;
  }
  sys::DiskSpace space;
  d.failed = p.system.DiskFree(driveNumber, space) != sys::dos::kOk;
  if (d.failed) return;
  d.sectorBytes = space.bytesPerSector;
  d.clusterBytes = space.sectorsPerCluster * space.bytesPerSector;
  d.clusterBytesF = d.clusterBytes;
  d.free = static_cast<double>(space.freeClusters) * d.clusterBytesF;
  d.total = static_cast<double>(space.totalClusters) * d.clusterBytesF;
  d.used = d.total - d.free;
}

void DiskInfo(Program& p) {
  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 14, 6, 48, 12, "Disk Info");
  t.WriteLn();
  ui::HiWrite(p, " Disk Statistics for Drive|");

  const core::KeyCode key = core::ReadCommandKey(p);
  char letter;
  if (key == core::key::kEnter && !p.state.CurrentPath.empty()) {
    letter = p.state.CurrentPath[0];
  } else if (key >= 'A' && key <= 'Z') {
    letter = static_cast<char>(key);
  } else {
    ui::ClosePopup(p);
    return;
  }
  t.Write(std::string(1, letter) + ":");
  t.WriteLn();
  t.WriteLn();
  GetDiskFigures(p, std::string(1, letter) + ":");
  if (p.state.disk.total != -1) WriteFigures(p);

  core::ReadCommandKey(p);
  ui::ClosePopup(p);
}

}  // namespace nav
