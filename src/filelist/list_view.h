// The main screen: the list window, the status panel, and the formats of what they show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/pointer_marker.h"

struct Program;

namespace filelist {

void BuildMainScreen(Program& p);
// The tree-mode help: one window above the main screen's own while tree mode lasts.
void OpenTreeModeHelp(Program& p);
void UpdateScreen(Program& p);
bool MayRedrawNow(Program& p);
void DrawList(Program& p);
void DrawRow(Program& p, int index);
void RedrawPointerRow(Program& p);
void AdjustView(Program& p);
void ScrollOneUp(Program& p);
void ScrollOneDown(Program& p);
void RefreshDiskFigures(Program& p, int drive);
// Recolours the name, date and size of the pointer row in place (marking with the arrows).
void RecolourPointerRow(Program& p, bool marked);
// The status panel's "Sort:" value, at once (a goto that switches to name order).
void WriteSortOrder(Program& p);
// The pointed entry's host name, at once (a goto that moves the pointer over aliases alone).
void WritePointedHostName(Program& p);

// A host name as the status panel shows it: in the code page, cut with a mark, padded.
std::string HostNameField(std::string_view host);
std::string FormatSizeK(int64_t kilobytes);
void FormatStamp(Program& p, uint32_t stamp);
// A number wider than the field is shown in the largest unit that fits, each unit 1024 of the
// one before: `units` names them ("kmgt" after bytes, "mgt" after kilobytes).
std::string FitToWidth(int64_t number, int width, std::string_view units);
void WritePadded(Program& p, int64_t number, int width, std::string_view units = "kmgt");

}  // namespace filelist
