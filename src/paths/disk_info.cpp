#include "paths/disk_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/format.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace paths {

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

// The popup's layout: the sizes start in column 16 and keep a blank before the second column,
// whose counts start in column 40 of the 47 inner columns.
constexpr int kPopupColumn = 14;
constexpr int kPopupWidth = 48;
constexpr int kSecondColumn = 24;
constexpr int kSizeRoom = 7;
constexpr int kCountRoom = 8;

struct FigureTexts {
  std::string total, free, used, totalClusters, freeClusters, usedClusters;
  int secondColumn = kSecondColumn;
  int width = kPopupWidth;
};

// A volume of many terabytes has wider figures than the layout was made for: the second column
// moves right and the popup widens, so no figure runs into the next one or wraps.
FigureTexts LayOutFigures(const nav::DiskFigures& d, int screenColumns) {
  FigureTexts f;
  const double totalClusters = Ratio(d.total, d.clusterBytesF);
  const double freeClusters = Ratio(d.free, d.clusterBytesF);
  f.total = filelist::FormatDiskSize(d.total);
  f.free = filelist::FormatDiskSize(d.free);
  f.used = filelist::FormatDiskSize(d.used);
  f.totalClusters = Whole(totalClusters);
  f.freeClusters = Whole(freeClusters);
  f.usedClusters = Whole(totalClusters - freeClusters);
  const int sizeWidth =
      static_cast<int>(std::max({f.total.size(), f.free.size(), f.used.size()}));
  const int countWidth = static_cast<int>(
      std::max({f.totalClusters.size(), f.freeClusters.size(), f.usedClusters.size()}));
  const int shift = std::max(0, sizeWidth - kSizeRoom);
  f.secondColumn = kSecondColumn + shift;
  f.width = kPopupWidth + std::max(0, shift + countWidth - kCountRoom);
  f.width = std::min(f.width, screenColumns - kPopupColumn + 1);
  return f;
}

void WriteFigures(Program& p, const FigureTexts& f) {
  tk::Toolkit& t = p.toolkit;
  const nav::DiskFigures& d = p.state.disk;

  ui::HiWrite(p, "  Total Space:|");
  t.WriteLn(f.total);
  ui::HiWrite(p, "   Free Space:|");
  t.WriteLn(f.free);
  ui::HiWrite(p, "   Used Space:|");
  t.WriteLn(f.used);
  ui::HiWrite(p, " Percent Free:|");
  t.Write(OneDecimal(Ratio(d.free * 100, d.total)) + "%");

  t.GotoXY(f.secondColumn, 4);
  ui::HiWrite(p, "Total Clusters:|");
  t.Write(f.totalClusters);
  t.GotoXY(f.secondColumn, 5);
  ui::HiWrite(p, " Free Clusters:|");
  t.Write(f.freeClusters);
  t.GotoXY(f.secondColumn, 6);
  ui::HiWrite(p, " Used Clusters:|");
  t.Write(f.usedClusters);
  t.GotoXY(f.secondColumn, 7);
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

void WriteHeading(Program& p) {
  p.toolkit.WriteLn();
  ui::HiWrite(p, " Disk Statistics for Drive|");
}

}  // namespace

void GetDiskFigures(Program& p, std::string path) {
  nav::DiskFigures& d = p.state.disk;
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
  ui::OpenPopup(p, popup, kPopupColumn, 6, kPopupWidth, 12, "Disk Info");
  WriteHeading(p);

  const core::KeyCode key = ui::ReadCommandKey(p);
  char letter;
  if (key == core::key::kEnter && !p.state.CurrentPath.empty()) {
    letter = p.state.CurrentPath[0];
  } else if (key >= 'A' && key <= 'Z') {
    letter = static_cast<char>(key);
  } else {
    ui::ClosePopup(p);
    return;
  }
  GetDiskFigures(p, std::string(1, letter) + ":");
  const bool figures = p.state.disk.total != -1;
  FigureTexts texts;
  if (figures) texts = LayOutFigures(p.state.disk, t.Cols());
  if (texts.width != kPopupWidth) {
    ui::ClosePopup(p);
    ui::OpenPopup(p, popup, kPopupColumn, 6, texts.width, 12, "Disk Info");
    WriteHeading(p);
  }
  t.Write(std::string(1, letter) + ":");
  t.WriteLn();
  t.WriteLn();
  if (figures) WriteFigures(p, texts);

  ui::ReadCommandKey(p);
  ui::ClosePopup(p);
}

}  // namespace paths
