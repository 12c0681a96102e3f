// R and T: the in-list editor of names, dates and times, and the program's date and time texts.
#pragma once

#include <string>

#include "platform/system.h"

struct Program;

namespace fileops {

inline constexpr int kEditName = 0;
inline constexpr int kEditDate = 1;
inline constexpr int kEditTime = 2;

void RenameRedateEditor(Program& p, int firstColumn);
sys::DateTime GetSystemDateTime(Program& p);
std::string TodayText(Program& p);
std::string NowText(Program& p);

}  // namespace fileops
