// Date and time texts (MM-DD-YY, HH:MM:SS), their checks, and their packing into DOS stamps.
#pragma once

#include <cstdint>
#include <string_view>

namespace stamp {

inline constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// One two-character part of a date or time text, from its 1-based position. Leading blanks
// are allowed; a part that is not a number reads as 0. A minus sign gives a negative value, which
// the checks refuse and the packing never lets into a neighbouring field.
constexpr int TextPart(std::string_view text, std::size_t position) {
  std::string_view part = text.size() >= position ? text.substr(position - 1, 2) : "";
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  bool negative = false;
  if (!part.empty() && (part.front() == '-' || part.front() == '+')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

struct DateParts {
  int month, day, year;
};
struct TimeParts {
  int hour, minute, second;
};

constexpr DateParts ReadDate(std::string_view text) {
  return {TextPart(text, 1), TextPart(text, 4), TextPart(text, 7)};
}
constexpr TimeParts ReadTime(std::string_view text) {
  return {TextPart(text, 1), TextPart(text, 4), TextPart(text, 7)};
}

constexpr bool ValidDate(std::string_view text) {
  const DateParts d = ReadDate(text);
  if (d.year < 0 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  int length = kDaysPerMonth[d.month - 1];
  if (d.month == 2 && d.year % 4 == 0) length = 29;
  return d.day <= length;
}

constexpr bool ValidTime(std::string_view text) {
  const TimeParts t = ReadTime(text);
  return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59;
}

// Each part is held to its own bits: text that was never checked still packs to some stamp of
// the same layout, never to one whose fields ran into each other.
constexpr uint16_t PackDate(std::string_view text) {
  const DateParts d = ReadDate(text);
  const unsigned day = d.day < 0 ? 0u : static_cast<unsigned>(d.day) & 0x1F;
  const unsigned month = d.month < 0 ? 0u : static_cast<unsigned>(d.month) & 0x0F;
  const unsigned year = d.year < 0 ? 0u : (static_cast<unsigned>(d.year) + 20) % 100;
  return static_cast<uint16_t>(day + month * 32 + year * 512);
}

constexpr uint16_t PackTime(std::string_view text) {
  const TimeParts t = ReadTime(text);
  const unsigned second = t.second < 0 ? 0u : (static_cast<unsigned>(t.second) / 2) & 0x1F;
  const unsigned minute = t.minute < 0 ? 0u : static_cast<unsigned>(t.minute) & 0x3F;
  const unsigned hour = t.hour < 0 ? 0u : static_cast<unsigned>(t.hour) & 0x1F;
  return static_cast<uint16_t>(second + minute * 32 + hour * 2048);
}

constexpr uint32_t PackStamp(std::string_view date, std::string_view time) {
  return static_cast<uint32_t>(PackDate(date)) << 16 | PackTime(time);
}

}  // namespace stamp
