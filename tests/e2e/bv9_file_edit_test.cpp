// Renaming, re-dating and attributes as a user meets them: the in-list editor over the rows, its
// report of a bad date, and the attribute form; each checked on the disk afterwards.
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Plays a user at the keyboard against a real temporary tree, so a change counts once it is both
// on the screen and in the host's file system. Each test fills its tree before StartBv9, which
// makes the files part of the first list drawn. Type then returns when the program waits for its
// next key, and screen and disk can be read at once. HostTime gives the modification time in local
// time, the form in which dates are typed, and HostExists looks up the exact name, case included.
struct tm HostTime(const testing_support::TempTree& drive, const std::string& rel) {
  struct stat st;
  EXPECT_EQ(::stat(drive.Path(rel).c_str(), &st), 0) << rel;
  struct tm t {};
  localtime_r(&st.st_mtime, &t);
  return t;
}

bool HostExists(const testing_support::TempTree& drive, const std::string& rel) {
  struct stat st;
  return ::lstat(drive.Path(rel).c_str(), &st) == 0;
}

// Plain short names on the host: the short form, upper case and the extension cut.
TEST(FileEditing, RenameInTheListRenamesTheFile) {
  testing_support::TempTree drive;
  drive.File("DRAFT.TXT", "d");
  drive.File("README.TXT", "r");
  auto s = StartBv9(drive);
  Type(*s, "R");
  EXPECT_TRUE(Contains(s->Screen(), "Rename & Change Date Help")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "F5 Copy name, date and time from")) << s->Screen();
  // Ctrl-Y empties the field, so the text typed next is the whole new name and not an insertion
  // into the old one.
  Type(*s, keys::Ctrl('Y'));
  Type(*s, "letter.html");
  Type(*s, keys::kEnter);
  // The blank after HTM matters: it shows that the fourth letter of "html" was cut and not just
  // drawn elsewhere.
  EXPECT_TRUE(Contains(s->Screen(), "LETTER.HTM ")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Rename & Change Date Help"));
  EXPECT_TRUE(HostExists(drive, "LETTER.HTM"));
  EXPECT_FALSE(HostExists(drive, "DRAFT.TXT"));

  // Onto the other file's name: refused and reported, nothing replaced.
  Type(*s, "R");
  Type(*s, keys::Ctrl('Y'));
  Type(*s, "README.TXT");
  Type(*s, keys::kEnter);
  EXPECT_TRUE(s->WaitFor("Access Denied!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Renaming File"));
  EXPECT_TRUE(HostExists(drive, "LETTER.HTM"));
  EXPECT_TRUE(HostExists(drive, "README.TXT"));
}

TEST(FileEditing, ANewDateShowsInTheListAndOnTheDisk) {
  testing_support::TempTree drive;
  drive.File("a.txt", "a");
  auto s = StartBv9(drive);
  Type(*s, "T");
  // Read as month, day, year: 01-02-03 is 2 January 2003. The time after Tab is 04:05:06.
  Type(*s, "010203");
  Type(*s, keys::kTab);
  Type(*s, "040506");
  Type(*s, keys::kEnter);
  EXPECT_TRUE(Contains(s->Row(2), "A.TXT        01-02-03")) << s->Screen();
  const struct tm t = HostTime(drive, "a.txt");
  // struct tm counts years from 1900 and months from 0, so 2003 is held as 103 and January as 0.
  EXPECT_EQ(t.tm_year + 1900, 2003);
  EXPECT_EQ(t.tm_mon + 1, 1);
  EXPECT_EQ(t.tm_mday, 2);
  EXPECT_EQ(t.tm_hour, 4);
  EXPECT_EQ(t.tm_min, 5);
  EXPECT_EQ(t.tm_sec, 6);
}

TEST(FileEditing, AnImpossibleDateIsReportedAndNotWritten) {
  testing_support::TempTree drive;
  drive.File("a.txt", "a", 1000000000);
  // Taken from the disk before the program starts, so the comparison at the end holds in whatever
  // time zone the host has.
  const struct tm before = HostTime(drive, "a.txt");
  auto s = StartBv9(drive);
  Type(*s, "T");
  // Overwrites just the month with 13, which no date can have; that is why the last check compares
  // the month.
  Type(*s, "13");
  Type(*s, keys::kEnter);
  EXPECT_TRUE(s->WaitFor("Bad Date!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Setting File Date")) << s->Screen();
  Type(*s, " ");
  EXPECT_FALSE(Contains(s->Screen(), "Bad Date!"));
  EXPECT_EQ(HostTime(drive, "a.txt").tm_mon, before.tm_mon);
}

TEST(FileEditing, TheAttributeFormSetsReadOnly) {
  testing_support::TempTree drive;
  drive.File("a.txt", "a");
  auto s = StartBv9(drive);
  Type(*s, "A");
  EXPECT_TRUE(Contains(s->Screen(), "Change File Attributes")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Hidden System Read-Only Archive"));
  EXPECT_TRUE(Contains(s->Screen(), "|HSRA|"));
  // The two blanks step past Hidden and System, so the s falls on Read-Only, the third in the
  // form's order.
  Type(*s, "  s");
  Type(*s, keys::kEnter);
  EXPECT_FALSE(Contains(s->Screen(), "Change File Attributes"));
  EXPECT_TRUE(Contains(s->Screen(), "Attr: R ")) << s->Screen();
  struct stat st;
  ASSERT_EQ(::stat(drive.Path("a.txt").c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; read-only has to clear all three, as
  // when 0644 becomes 0444.
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

}  // namespace
}  // namespace e2e
