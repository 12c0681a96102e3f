/*
 * Checks the date and time texts in both directions: validation, packing into DOS 16-bit words,
 * and formatting back to two digits per part.
 */
#include "base/stamp.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
  const char* text;
  bool valid;
};

// 1996 is a leap year and 1997 is not, which decides the two 02-29 cases. A blank may stand for a
// leading zero, but a minus sign is refused.
TEST(Stamp, DatesAreCheckedWithLeapYearsAndMonthLengths) {
  const DateCase cases[] = {
      {"02-29-96", true},  {"02-29-97", false}, {"02-30-96", false}, {"13-01-99", false},
      {"00-10-99", false}, {"01-00-99", false}, {"12-31-99", true},  {"04-31-05", false},
      {" 1- 2-03", true},  {"-1-10-99", false}, {"01-10--1", false}, {"ab-cd-ef", false},
  };
  for (const DateCase& c : cases) EXPECT_EQ(stamp::ValidDate(c.text), c.valid) << c.text;
}

TEST(Stamp, TimesAreCheckedAndNegativePartsRefused) {
  const DateCase cases[] = {
      {"23:59:59", true}, {"24:00:00", false}, {"12:60:00", false}, {"12:00:60", false},
      {"00:00:00", true}, {"-1:00:00", false}, {"00:-1:00", false}, {"xx:00:00", true},
  };
  for (const DateCase& c : cases) EXPECT_EQ(stamp::ValidTime(c.text), c.valid) << c.text;
}

// The date word is (year - 1980) * 512 + month * 32 + day, so 12-31-99 gives 19 * 512 + 12 * 32 +
// 31 = 10143. Year 00 counts as 2000, 20 years after 1980. Seconds are stored halved, and the date
// takes the upper 16 bits of a stamp.
TEST(Stamp, PackingPutsTwoDigitYearsIn1980To2079) {
  EXPECT_EQ(stamp::PackDate("01-01-80"), 33);
  EXPECT_EQ(stamp::PackDate("12-31-99"), 10143);
  EXPECT_EQ(stamp::PackDate("01-01-00"), 10273);
  EXPECT_EQ(stamp::PackTime("23:59:59"), 49021);
  EXPECT_EQ(stamp::PackStamp("01-01-80", "00:00:02"), (33u << 16) | 1u);
}

TEST(Stamp, TextsHaveTwoDigitsEach) {
  EXPECT_EQ(stamp::DateText(2007, 3, 9), "03-09-07");
  EXPECT_EQ(stamp::DateText(1999, 12, 31), "12-31-99");
  EXPECT_EQ(stamp::TimeText(7, 5, 0), "07:05:00");
  EXPECT_EQ(stamp::TimeText(23, 59, 59), "23:59:59");
}

}  // namespace
