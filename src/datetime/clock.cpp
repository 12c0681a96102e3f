/*
 * Shows a running clock and sets one date and time on the marked files. Both start from ReadClock,
 * which copies the system time into a ClockReading. The clock turns a reading into a centred line
 * and polls until a key is pressed. Stamping offers the current time in an input box, checks the
 * answer, packs it once and writes it file by file, with the outcome of the calls held in the DOS
 * status. The list entries follow only where the file took the stamp.
 */
#include "datetime/clock.h"

#include <array>
#include <string_view>

#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "base/stamp.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "filelist/sorting.h"
#include "platform/system.h"
#include "selection/date_time_box.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace datetime {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr int kClockWidth = 48;
// Well below a second, so a new second shows soon after it begins; a key press may wait this long
// too.
constexpr int kClockPollMs = 150;

constexpr std::string_view kStampTitle = "Input Date and Time";
constexpr std::string_view kStampPopupTitle = "Set Time";

}  // namespace

ClockReading ReadClock(Program& p) {
  const sys::DateTime now = p.system.Now();
  return ClockReading{now.year, now.month, now.day, now.dayOfWeek, now.hour, now.minute,
                      now.second};
}

std::string DayName(const ClockReading& r) {
  if (r.dayOfWeek < 0 || r.dayOfWeek >= static_cast<int>(kDayNames.size())) return {};
  return std::string(kDayNames[r.dayOfWeek]);
}

std::string MonthName(const ClockReading& r) {
  // Months count from 1 and the array from 0: month 9 reads element 8, "September".
  if (r.month < 1 || r.month > static_cast<int>(kMonthNames.size())) return {};
  return std::string(kMonthNames[r.month - 1]);
}

std::string ClockText(const ClockReading& r) {
  // Hour 0 becomes 12 am, 12 stays 12 pm and 13 becomes 1 pm.
  int hour = r.hour % 12;
  if (hour == 0) hour = 12;
  return stamp::TimeText(hour, r.minute, r.second) + (r.hour < 12 ? " am" : " pm");
}

std::string ClockLine(const ClockReading& r) {
  std::string line = DayName(r) + "  " + MonthName(r) + " " + std::to_string(r.day) + ", " +
                     std::to_string(r.year) + "  " + ClockText(r);
  if (line.size() > kMaxTextLength) line.resize(kMaxTextLength);
  return line;
}

void ShowTime(Program& p) {
  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 17, 11, kClockWidth, 2, "");
  t.TextAttr = p.state.ui.live.subHi;
  // No second equals -1, so the first pass draws at once.
  int shownSecond = -1;
  while (!t.KeyPressed()) {
    const ClockReading now = ReadClock(p);
    if (now.second != shownSecond) {
      shownSecond = now.second;
      const std::string line = ClockLine(now);
      // Centres the line: 32 characters in a width of 48 get (48 - 32) / 2 - 1 = 7 blanks. The
      // result can fall below zero for a long line, and a negative count must not reach the string
      // constructor below, where it would become a huge size.
      const int blanks = (kClockWidth - static_cast<int>(line.size())) / 2 - 1;
      t.GotoXY(1, 1);
      t.Write(std::string(blanks > 0 ? blanks : 0, ' '));
      t.Write(line);
      // Removes the tail of a longer earlier line, as when the day changes at midnight.
      t.ClrEol();
    }
    t.Delay(kClockPollMs);
  }
  // The key that ends the clock does nothing else.
  while (t.KeyPressed()) t.ReadKey();
  ui::ClosePopup(p);
}

void SetMarkedStamps(Program& p) {
  auto& list = p.state.list;
  if (list.markedCount == 0) return;
  const ClockReading now = ReadClock(p);
  std::string date = stamp::DateText(now.year, now.month, now.day);
  std::string time = stamp::TimeText(now.hour, now.minute, now.second);
  if (!selection::DateTimeBox(p, kStampTitle, date, time)) return;
  // Nothing is written with a date that is not one.
  if (!stamp::ValidDate(date) || !stamp::ValidTime(time)) {
    calls::RecordCall(p, fileops::fn::kFileStamp, fileops::code::kBadDate);
    return;
  }
  // Packed once before the loop, so the files get the same stamp however long the work takes.
  const uint32_t newStamp = stamp::PackStamp(date, time);

  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 3, 2, 17, t.Rows() - 4, kStampPopupTitle);
  // Entries count from 1. The abort check comes before an entry is touched, so files already
  // stamped keep their new stamp.
  for (int i = 1; i <= list.count && !ui::CheckAbort(p); ++i) {
    if (!filelist::IsMarked(p, i)) continue;
    const std::string name = list.entries[i].name.str();
    ui::HiWrite(p, "|  " + name);
    const sys::Handle handle =
        calls::OpenFile(p, name, sys::open_mode::kReadWrite | sys::open_mode::kDenyAll);
    // A file that fails to open is passed over and the loop goes on. CloseFile stands inside this
    // branch because only a successful open gives a handle to close, and it runs even when the
    // stamp was refused.
    if (!p.state.dos.Failed) {
      calls::RecordCall(p, fileops::fn::kFileStamp, p.system.SetFileStamp(handle, newStamp));
      // The list shows the new stamp only when the file has it.
      if (!p.state.dos.Failed) list.entries[i].stamp = newStamp;
      calls::CloseFile(p, handle);
    }
    t.WriteLn();
  }
  ui::ClosePopup(p);
  core::RequestRedraw(p, core::kRedrawList);
  // Only the date order depends on the stamps. Sorting waits until the loop is done, because the
  // loop finds its files by position; the pointer then returns to the first entry.
  if (p.settings.Order == config::order::kDate) {
    filelist::SortList(p);
    list.pointer = 1;
  }
}

}  // namespace datetime
