// The live clock (Z) and the date and time of the marked files (Alt-T), on the screen and on disk.
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

const std::string kClockLine =
    "(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday)  [A-Z][a-z]+ [0-9]{1,2}, "
    "[0-9]{4}  [01][0-9]:[0-5][0-9]:[0-5][0-9] (am|pm)";

std::string ClockOnScreen(const Session& s) {
  std::smatch m;
  const std::string screen = s.Screen();
  return std::regex_search(screen, m, std::regex(kClockLine)) ? m.str() : "";
}

TEST(Clock, ZShowsTheTimeLiveAndTheKeyThatEndsItDoesNothingElse) {
  testing_support::TempTree drive;
  auto s = StartBv9(drive);
  s->Send("z");  // the clock looks for a key between its redraws, never waiting for one
  ASSERT_TRUE(s->WaitForRegex(kClockLine)) << s->Screen();
  const std::string first = ClockOnScreen(*s);
  // Redrawn each second without a key: wait for the shown second to change (however loaded the
  // machine, within ten seconds).
  bool changed = false;
  for (int i = 0; i < 50 && !changed; ++i) {
    s->WaitQuiet(100, 200);
    const std::string now = ClockOnScreen(*s);
    changed = !now.empty() && now != first;
  }
  EXPECT_TRUE(changed) << s->Screen();
  Type(*s, "q");
  EXPECT_TRUE(ClockOnScreen(*s).empty()) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Are you Ready to Quit")) << s->Screen();
}

time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

time_t MTime(const testing_support::TempTree& drive, const std::string& rel) {
  struct stat st {};
  EXPECT_EQ(::stat(drive.Path(rel).c_str(), &st), 0);
  return st.st_mtime;
}

TEST(Clock, AltTStampsTheMarkedFilesWithTheTypedDateAndTime) {
  testing_support::TempTree drive;
  const time_t old = Local(2001, 2, 3, 4, 5, 6);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) drive.File(name, "x", old);
  auto s = StartBv9(drive);
  Type(*s, std::string(keys::kRight) + keys::kDown + keys::kRight);  // A and C marked
  Type(*s, keys::kAltT);
  ASSERT_TRUE(s->WaitFor("Input Date and Time")) << s->Screen();
  ASSERT_TRUE(s->WaitFor("Date       Time"));
  Type(*s, std::string("061505") + keys::kEnter);
  Type(*s, std::string("103012") + keys::kEnter);
  EXPECT_TRUE(s->WaitFor(kReady));
  EXPECT_FALSE(Contains(s->Screen(), "Set Time"));
  EXPECT_EQ(MTime(drive, "a.txt"), Local(2005, 6, 15, 10, 30, 12));
  EXPECT_EQ(MTime(drive, "b.txt"), old);
  EXPECT_EQ(MTime(drive, "c.txt"), Local(2005, 6, 15, 10, 30, 12));
  // The pointed file (C.TXT) shows its new date in the status panel.
  EXPECT_TRUE(Contains(s->Screen(), "06-15-05")) << s->Screen();
}

TEST(Clock, AltTWithAnInvalidDateSaysBadDateAndWritesNothing) {
  testing_support::TempTree drive;
  const time_t old = Local(2001, 2, 3, 4, 5, 6);
  drive.File("a.txt", "x", old);
  auto s = StartBv9(drive);
  Type(*s, keys::kRight);
  Type(*s, keys::kAltT);
  ASSERT_TRUE(s->WaitFor("Input Date and Time")) << s->Screen();
  Type(*s, std::string("023005") + keys::kEnter + keys::kEnter);  // February 30
  EXPECT_TRUE(s->WaitFor("Bad Date!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Setting File Date")) << s->Screen();
  EXPECT_EQ(MTime(drive, "a.txt"), old);
}

}  // namespace
}  // namespace e2e
