// Date and time texts (MM-DD-YY and HH:MM:SS), their checks, and their packing into the two
// halves of a DOS file stamp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stamp {

inline constexpr uint8_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The number in characters `first` and `first + 1` (1-based) of a date or time text: decimal,
// leading blanks allowed, a sign allowed; anything else reads as 0.
inline int TextPart(std::string_view text, size_t first) {
  if (text.size() < first) return 0;
  std::string_view part = text.substr(first - 1, 2);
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

// Negative parts are refused: they would pack into the neighbouring fields.
inline bool ValidDate(std::string_view text) {
  const int month = TextPart(text, 1);
  const int day = TextPart(text, 4);
  const int year = TextPart(text, 7);
  if (year < 0 || month < 1 || month > 12 || day < 1) return false;
  const int length = month == 2 && year % 4 == 0 ? 29 : kDaysPerMonth[month - 1];
  return day <= length;
}

inline bool ValidTime(std::string_view text) {
  const int hours = TextPart(text, 1);
  const int minutes = TextPart(text, 4);
  const int seconds = TextPart(text, 7);
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 &&
         seconds <= 59;
}

// Two-digit years 80-99 are 1980-1999, 00-79 are 2000-2079. Each part is held to its own bits:
// unchecked text still packs to a stamp of the same layout, never one whose fields ran together.
inline uint16_t PackDate(std::string_view text) {
  const int month = TextPart(text, 1);
  const int day = TextPart(text, 4);
  const int year = TextPart(text, 7);
  const unsigned d = day < 0 ? 0u : static_cast<unsigned>(day) & 0x1F;
  const unsigned m = month < 0 ? 0u : static_cast<unsigned>(month) & 0x0F;
  const unsigned y = year < 0 ? 0u : (static_cast<unsigned>(year) + 20) % 100;
  return static_cast<uint16_t>(d + m * 32 + y * 512);
}

inline uint16_t PackTime(std::string_view text) {
  const int hours = TextPart(text, 1);
  const int minutes = TextPart(text, 4);
  const int seconds = TextPart(text, 7);
  const unsigned s = seconds < 0 ? 0u : (static_cast<unsigned>(seconds) / 2) & 0x1F;
  const unsigned m = minutes < 0 ? 0u : static_cast<unsigned>(minutes) & 0x3F;
  const unsigned h = hours < 0 ? 0u : static_cast<unsigned>(hours) & 0x1F;
  return static_cast<uint16_t>(s + m * 32 + h * 2048);
}

inline uint32_t PackStamp(std::string_view date, std::string_view time) {
  return static_cast<uint32_t>(PackDate(date)) << 16 | PackTime(time);
}

// The six parts of a packed stamp (date in the high word, time in the low, seconds halved).
struct Parts {
  int year, month, day, hour, minute, second;
};

inline Parts Unpack(uint32_t packed) {
  return Parts{static_cast<int>(packed >> 25) + 1980, static_cast<int>((packed >> 21) & 0x0F),
               static_cast<int>((packed >> 16) & 0x1F), static_cast<int>((packed >> 11) & 0x1F),
               static_cast<int>((packed >> 5) & 0x3F),  static_cast<int>(packed & 0x1F) * 2};
}

// A number below 10 with a leading 0.
inline std::string TwoDigits(int n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

inline std::string DateText(int year, int month, int day) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year % 100);
}

inline std::string TimeText(int hours, int minutes, int seconds) {
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

}  // namespace stamp
