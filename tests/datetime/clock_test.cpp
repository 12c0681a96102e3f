/*
 * Checks how clock readings are turned into text and how the marked files get a new date and time.
 * The text cases hand a ClockReading straight to the formatting functions. The stamping cases
 * share StampFixture, which holds a whole program on a temporary tree with a headless screen and a
 * fixed clock. Each creates its files first, then reads the list, marks entries and queues keys,
 * and only then starts the command, because the prompts take their keys while that call runs.
 * Results are read from the disk, the list entries and ReportCode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "base/program.h"
#include "base/settings.h"
#include "calls/dos_call.h"
#include "datetime/clock.h"
#include "core/dispatch.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "paths/dir_stack.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "support/test_program.h"
#include "ui/error_report.h"
#include "ui/keyboard.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

TEST(Clock, TwelveHourTextWithAmAndPm) {
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  // Hours 0 and 12 both print as 12 and differ only in am or pm, while 13 becomes 01; the other
  // rows are the last seconds before noon and midnight.
  const Case cases[] = {
      {0, 5, 9, "12:05:09 am"},  {13, 0, 0, "01:00:00 pm"}, {0, 0, 0, "12:00:00 am"},
      {12, 0, 0, "12:00:00 pm"}, {23, 59, 59, "11:59:59 pm"}, {11, 59, 59, "11:59:59 am"},
  };
  for (const Case& c : cases) {
    datetime::ClockReading r;
    r.hour = c.hour, r.minute = c.minute, r.second = c.second;
    EXPECT_EQ(datetime::ClockText(r), c.text);
  }
}

TEST(Clock, TheLineNamesTheDayAndTheMonth) {
  const datetime::ClockReading r{1994, 1, 5, 3, 9, 5, 3};
  EXPECT_EQ(datetime::ClockLine(r), "Wednesday  January 5, 1994  09:05:03 am");
  datetime::ClockReading odd = r;
  // Day 3 is Wednesday, so days count from Sunday as 0 and 7 is the first value past the end.
  // Months count from 1, which puts 13 just outside. Both names come back empty.
  odd.dayOfWeek = 7;
  odd.month = 13;
  EXPECT_EQ(datetime::DayName(odd), "");
  EXPECT_EQ(datetime::MonthName(odd), "");
}

// The system of a test whose n-th setting of a file stamp fails.
class StampFailingSystem : public sys::PosixSystem {
 public:
  using PosixSystem::PosixSystem;
  // Successful calls count too, so failingCall is 1-based and its default 0 makes no call fail.
  // The failing call returns before the base class is reached, which leaves the file on disk as it
  // was.
  sys::DosCode SetFileStamp(sys::Handle handle, uint32_t stamp) override {
    if (++calls_ == failingCall) return sys::dos::kAccessDenied;
    return PosixSystem::SetFileStamp(handle, stamp);
  }
  int failingCall = 0;

 private:
  int calls_ = 0;
};

time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  // -1 lets mktime work out whether summer time applies on that date; 0 would shift the June times
  // by an hour in many zones.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct StampFixture : ::testing::Test,
                      testing_support::BasicTestProgram<tk::HeadlessBackend, StampFailingSystem> {
  StampFixture() {
    // The prompts offer the current time, so a fixed clock makes the offered values equal to the
    // constant below on each run.
    system.SetClock([] { return static_cast<int64_t>(Local(2005, 6, 15, 10, 30, 0)); });
  }

  // Call this after the files exist and after settings such as Order are set, since the entries
  // are read and sorted here.
  void ReadList() {
    p.state.CurrentPath = "C:\\";
    filelist::BuildMainScreen(p);
    paths::NoteCurrentDir(p);
    filelist::RereadList(p);
  }
  // Entries are numbered from 1, so 0 means not found. Mark and ListStamp pass the result on
  // unchecked: the name must be in the list, in upper case.
  int IndexOf(const std::string& name) {
    for (int i = 1; i <= p.state.list.count; ++i) {
      if (p.state.list.entries[i].name.str() == name) return i;
    }
    return 0;
  }
  void Mark(const std::string& name) { filelist::MarkEntry(p, IndexOf(name)); }
  // Takes the name as it is on disk, in lower case here. If stat fails, the expectation reports it
  // and the result is 0.
  time_t MTime(const std::string& rel) {
    struct stat st {};
    EXPECT_EQ(::stat(tree.Path(rel).c_str(), &st), 0);
    return st.st_mtime;
  }
  uint32_t ListStamp(const std::string& name) { return p.state.list.entries[IndexOf(name)].stamp; }

  const time_t old = Local(2001, 2, 3, 4, 5, 6);
  const time_t offered = Local(2005, 6, 15, 10, 30, 0);
  // The packed DOS form: the date in the high word, the time in the low one. The date is 25 << 9 |
  // 6 << 5 | 15 = 0x32CF and the time 10 << 11 | 30 << 5 = 0x53C0; the seconds are 0.
  const uint32_t offeredStamp = (((2005 - 1980) << 9 | 6 << 5 | 15) << 16) | (10 << 11 | 30 << 5);
};

TEST_F(StampFixture, AcceptingTheOfferedValuesStampsEveryMarkedFileWithThatMoment) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.File(name, "x", old);
  ReadList();
  Mark("A.TXT");
  Mark("C.TXT");
  backend.PushChars("\r\r");
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(MTime("a.txt"), offered);
  EXPECT_EQ(MTime("b.txt"), old);
  EXPECT_EQ(MTime("c.txt"), offered);
  EXPECT_EQ(ListStamp("A.TXT"), offeredStamp);
  EXPECT_EQ(ListStamp("C.TXT"), offeredStamp);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
}

TEST_F(StampFixture, AFileWhoseStampCouldNotBeSetKeepsItsOldStampInTheList) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.File(name, "x", old);
  ReadList();
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Mark(name);
  const uint32_t before = ListStamp("B.TXT");
  // The marked files are stamped in list order, so the second call is the one for B.TXT.
  system.failingCall = 2;
  backend.PushChars("\r\r");
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(ListStamp("B.TXT"), before);
  EXPECT_EQ(MTime("b.txt"), old);
  // The failure is reported, and the files after it are still stamped.
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
  EXPECT_EQ(MTime("c.txt"), offered);
  EXPECT_EQ(ListStamp("C.TXT"), offeredStamp);
}

TEST_F(StampFixture, AnInvalidDateIsBadDateAndNoFileIsTouched) {
  tree.File("a.txt", "x", old);
  ReadList();
  Mark("A.TXT");
  // Taken before the prompts open, so that the last check shows they are closed again after the
  // error.
  const int windows = toolkit.StackCount();
  backend.PushChars("13\r\r");  // month 13
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(p.state.dos.ReportCode, fileops::code::kBadDate);
  EXPECT_EQ(ui::ErrorMessage(p.state.dos.ReportCode), "Bad Date!");
  EXPECT_EQ(MTime("a.txt"), old);
  EXPECT_EQ(toolkit.StackCount(), windows);
}

TEST_F(StampFixture, AnInvalidTimeIsBadDateToo) {
  tree.File("a.txt", "x", old);
  ReadList();
  Mark("A.TXT");
  // The first Enter accepts the offered date, which leaves hour 25 as the only bad value.
  backend.PushChars("\r25\r");
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(p.state.dos.ReportCode, fileops::code::kBadDate);
  EXPECT_EQ(MTime("a.txt"), old);
}

TEST_F(StampFixture, NothingOpensWithoutMarkedFilesAndEscChangesNothing) {
  tree.File("a.txt", "x", old);
  ReadList();
  backend.PushChars("\r\r");
  datetime::SetMarkedStamps(p);
  // Both Enters are still queued, so no prompt has read a key.
  EXPECT_EQ(backend.PendingKeys(), 2u);
  Mark("A.TXT");
  backend.PushChars("\x1b");
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(MTime("a.txt"), old);
}

TEST_F(StampFixture, InDateOrderTheListIsSortedAgainAndThePointerGoesToTheTop) {
  tree.File("a.txt", "x", Local(2003, 1, 1, 0, 0, 0));
  tree.File("b.txt", "x", Local(2002, 1, 1, 0, 0, 0));
  tree.File("c.txt", "x", Local(2001, 1, 1, 0, 0, 0));
  // This order puts the oldest file first: C, B, A. Stamping C.TXT with 2005 moves it from entry 1
  // to entry 3.
  settings.Order = '3';
  ReadList();
  ASSERT_EQ(p.state.list.entries[1].name.str(), "C.TXT");
  Mark("C.TXT");
  // Moved off the top, so that the 1 expected below has to come from the stamping.
  p.state.list.pointer = 3;
  backend.PushChars("\r\r");
  datetime::SetMarkedStamps(p);
  EXPECT_EQ(p.state.list.entries[3].name.str(), "C.TXT");
  EXPECT_EQ(p.state.list.pointer, 1);
}

TEST_F(StampFixture, AltTIsIgnoredInNoviceMode) {
  tree.File("a.txt", "x", old);
  ReadList();
  Mark("A.TXT");
  settings.Novice = 1;
  backend.PushChars("\r\r");
  core::DispatchCommand(p, core::key::kAltT);
  EXPECT_EQ(backend.PendingKeys(), 2u);
  EXPECT_EQ(MTime("a.txt"), old);
  // The ignored command left both Enters queued, and the second dispatch uses them up.
  settings.Novice = 0;
  core::DispatchCommand(p, core::key::kAltT);
  EXPECT_EQ(MTime("a.txt"), offered);
}

}  // namespace
