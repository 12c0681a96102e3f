#include "posix/local_stamp.h"

#include "posix/posix_util.h"

namespace sys {
namespace {

constexpr int64_t kDay = 86400;
// Days far enough from today for 64-bit arithmetic to stay exact; others take the slow way.
constexpr int64_t kFarDays = int64_t{1} << 30;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// The local clock reading minus the UTC time, as localtime_r gives it (leap seconds and all);
// false when it cannot tell or the second is a leap second.
bool OffsetAt(time_t when, int64_t& offset) {
  struct tm t {};
  if (localtime_r(&when, &t) == nullptr || t.tm_sec > 59) return false;
  const int64_t local = DaysFromCivil(int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday) * kDay +
                        t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
  offset = local - static_cast<int64_t>(when);
  return true;
}

constexpr uint32_t kBefore1980 = UINT32_MAX;  // packs as 1980-01-01 00:00:00
constexpr uint32_t kPast2107 = UINT32_MAX - 1;  // left to PackStamp, which clamps it

uint32_t DateOfLocalDay(int64_t localDay) {
  int64_t year;
  int month, mday;
  CivilFromDays(localDay, year, month, mday);
  if (year < 1980) return kBefore1980;
  if (year > 2107) return kPast2107;
  return static_cast<uint32_t>(year - 1980) << 9 | static_cast<uint32_t>(month) << 5 |
         static_cast<uint32_t>(mday);
}

}  // namespace

uint32_t LocalStamps::Pack(time_t when) {
  const auto t = static_cast<int64_t>(when);
  const int64_t day = FloorDiv(t, kDay);
  if (day >= kFarDays || day <= -kFarDays) return PackStamp(when);
  Day& slot = days_[static_cast<uint64_t>(day) % kSlots];
  if (slot.day != day) {
    slot.day = day;
    int64_t first = 0, last = 0;
    slot.uniform = OffsetAt(static_cast<time_t>(day * kDay), first) &&
                   OffsetAt(static_cast<time_t>(day * kDay + kDay - 1), last) && first == last;
    slot.offset = first;
    if (slot.uniform) {
      const int64_t localDay = FloorDiv(day * kDay + first, kDay);
      slot.localStart = localDay * kDay;
      slot.dates[0] = DateOfLocalDay(localDay);
      slot.dates[1] = DateOfLocalDay(localDay + 1);
    }
  }
  if (!slot.uniform) return PackStamp(when);
  // A UTC day covers at most two local days.
  auto rel = static_cast<uint32_t>(t + slot.offset - slot.localStart);
  const bool second = rel >= kDay;
  if (second) rel -= kDay;
  const uint32_t date = slot.dates[second];
  if (date == kBefore1980) return (1u << 5 | 1u) << 16;
  if (date == kPast2107) return PackStamp(when);
  return date << 16 | (rel / 3600) << 11 | (rel / 60 % 60) << 5 | (rel % 60) / 2;
}

}  // namespace sys
