// The live clock (Z) and the date and time of the marked files (Alt-T).
#pragma once

#include <string>

struct Program;

namespace datetime {

struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int dayOfWeek = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0;
};

ClockReading ReadClock(Program& p);
// Empty for an index out of range.
std::string DayName(const ClockReading& r);
std::string MonthName(const ClockReading& r);
// 12-hour form: "12:05:09 am", "01:00:00 pm".
std::string ClockText(const ClockReading& r);
// The whole line the clock shows.
std::string ClockLine(const ClockReading& r);

void ShowTime(Program& p);
void SetMarkedStamps(Program& p);

}  // namespace datetime
