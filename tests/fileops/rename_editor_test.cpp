/*
 * Drives the rename and redate editor with scripted keys and checks three outcomes against each
 * other: the file on the host disk, the entry in the program's list, and the report code left in
 * the DOS status. A test creates its files first and then reads the list, because the editor works
 * on list entries. Keys are queued before the editor is called, and each run's keys end in Enter
 * or Esc. Names go through a short form, upper case with a cut extension, or a long form that
 * keeps host names as typed. The first tests check the date and time text helpers on their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "base/stamp.h"
#include "calls/dos_call.h"
#include "fileops/rename_editor.h"
#include "support/list_program.h"
#include "ui/error_report.h"

namespace fileops {
namespace {

using testing_support::ListProgram;
namespace scan = testing_support::scan;

struct DateCase {
  const char* text;
  bool valid;
};

// The accepted cases mark the edges: 02-29 passes in 96 but not in 97, and a blank may stand for a
// leading zero, as in " 1- 2-03". A wholly blank date is refused, while midnight as 00:00:00 is a
// valid time.
TEST(DateTexts, ChecksRefuseImpossibleAndNegativeParts) {
  const DateCase dates[] = {
      {"02-29-96", true},  {"02-29-97", false}, {"02-30-96", false}, {"13-01-99", false},
      {"00-10-99", false}, {"01-00-99", false}, {"12-31-99", true},  {"-1-10-99", false},
      {"01--1-99", false}, {"01-01--1", false}, {" 1- 2-03", true},  {"        ", false},
      {"04-31-99", false}, {"0x-01-99", false},
  };
  for (const DateCase& c : dates) EXPECT_EQ(stamp::ValidDate(c.text), c.valid) << c.text;
  const DateCase times[] = {
      {"23:59:59", true}, {"24:00:00", false}, {"12:60:00", false}, {"12:00:60", false},
      {"-1:00:00", false}, {"00:-1:00", false}, {"00:00:-2", false}, {"00:00:00", true},
  };
  for (const DateCase& c : times) EXPECT_EQ(stamp::ValidTime(c.text), c.valid) << c.text;
}

// A date packs as years since 1980 times 512, plus month times 32, plus day: 12-31-99 gives 19*512
// + 12*32 + 31 = 10143. Year 00 counts as 2000, so 01-01-00 gives 20*512 + 33 = 10273. A time
// packs as hours times 2048, plus minutes times 32, plus half the seconds: 23:59:59 gives 47104 +
// 1888 + 29 = 49021.
TEST(DateTexts, PackIntoTheSystemStampLayout) {
  EXPECT_EQ(stamp::PackDate("01-01-80"), 33);
  EXPECT_EQ(stamp::PackDate("12-31-99"), 10143);
  EXPECT_EQ(stamp::PackDate("01-01-00"), 10273);
  EXPECT_EQ(stamp::PackTime("23:59:59"), 49021);
  // Unchecked text never spills one part into the bits of another.
  EXPECT_EQ(stamp::PackTime("-1:00:00"), 0);
  // The negative year counts as offset zero, so only month and day remain: 1*32 + 1 = 33, the same
  // as 01-01-80.
  EXPECT_EQ(stamp::PackDate("01-01--1"), 33 - 0);
}

struct Editor : ListProgram, ::testing::Test {
  // Runs the editor on a named file with the keys given.
  void Edit(const std::string& name, int column, const std::string& keys) {
    Point(name);
    Keys(keys);
    RenameRedateEditor(p, column);
  }
  // Changes the stamp in the list entry only; the file on disk keeps its time until the editor
  // writes it. It also moves the pointer to the named file, so a test that edits another file must
  // call Point again afterwards.
  void Stamp(const std::string& name, const char* date, const char* time) {
    const int i = IndexOf(name);
    ASSERT_GT(i, 0);
    Point(name);
    p.state.list.entries[i].stamp = stamp::PackStamp(date, time);
  }
  // Breaks the file's modification time down in local time, the zone in which the editor's date
  // and time texts are meant. As in any struct tm, years count from 1900 and months from 0.
  struct tm HostTime(const std::string& rel) {
    struct stat st;
    EXPECT_EQ(::stat(tree.Path(rel).c_str(), &st), 0);
    struct tm t {};
    localtime_r(&st.st_mtime, &t);
    return t;
  }
};

TEST_F(Editor, RenameWritesTheHostFileAndCutsTheExtension) {
  tree.File("OLD.TXT", "o");
  Read();
  Edit("OLD.TXT", kEditName, std::string("\x19") + "LETTER.HTML\r");  // Ctrl-Y clears the field
  EXPECT_TRUE(HostExists("LETTER.HTM"));
  EXPECT_FALSE(HostExists("OLD.TXT"));
  EXPECT_GT(IndexOf("LETTER.HTM"), 0);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
}

TEST_F(Editor, ReadOnlyStaysWithTheNameTheFileEndsWith) {
  tree.File("RO.TXT", "r");
  tree.File("TAKEN.TXT", "keep me");
  ::chmod(tree.Path("RO.TXT").c_str(), 0444);
  Read();
  Edit("RO.TXT", kEditName, "\x19NEW.TXT\r");
  ASSERT_TRUE(HostExists("NEW.TXT"));
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("NEW.TXT").c_str(), &st), 0);
  // 0200 is the owner's write bit; a file without it shows up in the list with the read-only
  // attribute.
  EXPECT_EQ(st.st_mode & 0200, 0u);
  EXPECT_TRUE(p.state.list.entries[IndexOf("NEW.TXT")].attr & sys::attr::kReadOnly);

  // Onto another file's name: refused, nothing replaced, still read-only under its old name.
  Edit("NEW.TXT", kEditName, "\x19TAKEN.TXT\r");
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
  EXPECT_EQ(ui::ErrorMessage(p.state.dos.ReportCode), "Access Denied!");
  EXPECT_EQ(ui::ActivityName(p.state.dos.ReportFunction), "Renaming File");
  // Reads the mode again, since st still holds the values from before the refused rename.
  ASSERT_EQ(::stat(tree.Path("NEW.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0200, 0u);
  EXPECT_GT(IndexOf("NEW.TXT"), 0);
  std::string kept;
  ASSERT_EQ(p.system.ReadHostFile(tree.Path("TAKEN.TXT"), kept), 0);
  EXPECT_EQ(kept, "keep me");
}

TEST_F(Editor, RenameOntoAHostNameInOtherCaseIsRefused) {
  tree.File("a.txt", "a");
  tree.File("b.txt", "b");
  Read();
  // The literal is split after \x19 because B is a hex digit and would otherwise be taken into the
  // escape. The host has only b.txt, so a case-sensitive file system would allow a new B.TXT; the
  // refusal has to come from comparing names without regard to case.
  Edit("A.TXT", kEditName, "\x19" "B.TXT\r");
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
  std::string kept;
  ASSERT_EQ(p.system.ReadHostFile(tree.Path("b.txt"), kept), 0);
  EXPECT_EQ(kept, "b");
  EXPECT_TRUE(HostExists("a.txt"));
}

TEST_F(Editor, RetypingAHostNameInOtherCaseRenamesTheHostFileAndKeepsTheAlias) {
  tree.File("readme.txt", "r");
  Read();
  // Enter alone changes nothing on the host.
  Edit("README.TXT", kEditName, "\r");
  EXPECT_TRUE(HostExists("readme.txt"));
  // The typed name matches the file's own name when case is ignored, which must not count as a
  // collision with another entry.
  Edit("README.TXT", kEditName, "\x19README.TXT\r");
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  EXPECT_TRUE(HostExists("README.TXT"));
  EXPECT_FALSE(HostExists("readme.txt"));
  EXPECT_GT(IndexOf("README.TXT"), 0);
  uint8_t attributes = 0;
  EXPECT_EQ(p.system.GetAttributes("README.TXT", attributes), sys::dos::kOk);
}

// Ctrl-F: the end of the text; the keys of code page bytes past ASCII are the letters a
// terminal's UTF-8 arrives as.
struct LongCase {
  const char* before;  // host name on disk
  std::string keys;
  const char* after;
};

// Ctrl-F with three backspaces removes only "txt", so whatever precedes it must survive byte for
// byte, including the lone \xff, which is not valid UTF-8, and leading spaces. A typed \x82 is
// stored as the two bytes \xc3\xa9. MYDOCU~1 looks like a short alias but is kept as an ordinary
// name.
TEST_F(Editor, TheLongFormKeepsWhatIsTypedAndWhatIsNotTouched) {
  const LongCase cases[] = {
      {"draft.txt", "\x19My Final Report.txt\r", "My Final Report.txt"},
      {"My Report (final).txt", "\x19notes-2027.tar.gz\r", "notes-2027.tar.gz"},
      {"a.txt", "\x19r\x82sum\x82.txt\r", "r\xc3\xa9sum\xc3\xa9.txt"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\x06\b\b\bmd\r", "\xe6\x97\xa5\xe6\x9c\xac.md"},
      {"bad\xff.txt", "\x06\b\b\blog\r", "bad\xff.log"},
      {"\xf0\x9f\x93\x81 box", "\x06!\r", "\xf0\x9f\x93\x81 box!"},
      {"notes.txt", "\x19MYDOCU~1\r", "MYDOCU~1"},
      {"notes.txt", "\x19Notes.TXT\r", "Notes.TXT"},
      {"  lead.txt", "\x06\b\b\bmd\r", "  lead.md"},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.before);
    // A fresh program and tree for each case, so the file under test is the sole entry, at index
    // 1, and no earlier result can collide with it.
    ListProgram q;
    q.tree.File(c.before, "x");
    q.Read();
    ASSERT_EQ(q.p.state.list.count, 1);
    q.Keys(c.keys);
    RenameRedateEditor(q.p, kEditName);
    EXPECT_EQ(q.p.state.dos.ReportCode, 0);
    EXPECT_TRUE(q.HostExists(c.after));
    // Comparing through std::string makes this a test of the text, not of pointers. The match is
    // exact, so for notes.txt and Notes.TXT the old spelling must be gone too.
    if (std::string(c.after) != c.before) {
      EXPECT_FALSE(q.HostExists(c.before));
    }
    // The list holds the alias the new name is found by.
    std::string host;
    ASSERT_EQ(q.p.system.HostPathOf(q.p.state.list.entries[1].name.str(), host), 0);
    EXPECT_EQ(host, q.tree.Path(c.after));
  }
}

TEST_F(Editor, TheLongFormGrowsToTheLongestHostNameAndNoFurther) {
  tree.File("a.txt", "a");
  Read();
  Edit("A.TXT", kEditName, "\x19" + std::string(300, 'x') + "\r");
  // Of the 300 letters typed the last 45 are dropped, and Enter still accepts the name.
  EXPECT_TRUE(HostExists(std::string(255, 'x')));
  // Two bytes a letter: a letter that would pass the limit is not taken.
  Edit(p.state.list.entries[1].name.str(), kEditName, "\x19" + std::string(130, '\x82') + "\r");
  std::string name;
  // The limit is 255 bytes, not letters: 127 letters take 254 bytes and a 128th would need 256, so
  // the name stops one byte short instead of ending in half a letter.
  for (int i = 0; i < 127; ++i) name += "\xc3\xa9";
  EXPECT_TRUE(HostExists(name));
}

// twin.txt and TWIN.TXT exist side by side, which needs a case-sensitive host. Their contents
// differ, so the reads at the end show that neither was replaced by the other or by mine.txt.
TEST_F(Editor, TheLongFormRefusesASlashAndANameAnotherEntryHasReplacingNothing) {
  tree.File("mine.txt", "mine");
  tree.File("Taken.txt", "taken");
  tree.File("twin.txt", "one");
  tree.File("TWIN.TXT", "two");
  Read();
  const struct {
    const char* typed;
  } cases[] = {{"a/b.txt"}, {"Taken.txt"}, {"taken.TXT"}, {"TWIN.TXT"}, {".."}, {""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears the previous pass's refusal; otherwise a rename that reported nothing would still
    // find the expected code here.
    p.state.dos = DosStatus{};
    Edit("MINE.TXT", kEditName, std::string("\x19") + c.typed + "\r");
    EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
    EXPECT_EQ(ui::ActivityName(p.state.dos.ReportFunction), "Renaming File");
    EXPECT_TRUE(HostExists("mine.txt"));
    EXPECT_GT(IndexOf("MINE.TXT"), 0);
  }
  std::string kept;
  ASSERT_EQ(p.system.ReadHostFile(tree.Path("Taken.txt"), kept), 0);
  EXPECT_EQ(kept, "taken");
  ASSERT_EQ(p.system.ReadHostFile(tree.Path("TWIN.TXT"), kept), 0);
  EXPECT_EQ(kept, "two");
  ASSERT_EQ(p.system.ReadHostFile(tree.Path("twin.txt"), kept), 0);
  EXPECT_EQ(kept, "one");
}

TEST_F(Editor, TheKeyThatDismissesARefusalTypesNothingIntoTheName) {
  tree.File("mine.txt", "m");
  tree.File("taken.txt", "t");
  Read();
  Point("MINE.TXT");
  Keys("\x19taken.txt");
  Key(scan::kF1);  // ends the field without moving on
  // The x dismisses the refusal and is used up by it. The field is then back at mine.txt, where
  // Ctrl-F and ! make mine.txt!; an x that leaked through would give xmine.txt!.
  Keys("x\x06!\r");
  RenameRedateEditor(p, kEditName);
  EXPECT_TRUE(HostExists("mine.txt!"));
  EXPECT_FALSE(HostExists("xmine.txt!"));
}

TEST_F(Editor, TheLongFormKeepsReadOnlyUnderTheNewNameAndTheOldOnAFailure) {
  tree.File("ro.txt", "r");
  tree.File("other.txt", "o");
  ::chmod(tree.Path("ro.txt").c_str(), 0444);
  Read();
  Edit("RO.TXT", kEditName, "\x19Read Only.txt\r");
  ASSERT_TRUE(HostExists("Read Only.txt"));
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("Read Only.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0200, 0u);
  std::string dos;
  ASSERT_EQ(p.system.DosPathOfHost(tree.Path("Read Only.txt"), dos), 0);
  // The list holds the short alias, not the long name, so the alias is taken from the end of the
  // DOS path, after its last backslash, to find the entry and to point at it again.
  const std::string alias = dos.substr(dos.rfind('\\') + 1);
  ASSERT_GT(IndexOf(alias), 0);
  EXPECT_TRUE(p.state.list.entries[IndexOf(alias)].attr & sys::attr::kReadOnly);
  Edit(alias, kEditName, "\x19other.txt\r");
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
  ASSERT_EQ(::stat(tree.Path("Read Only.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0200, 0u);
}

TEST_F(Editor, F3InTheLongFormTakesTheLongNameAboveUpToItsLastDot) {
  tree.File("Report 2026.final.doc", "r");
  tree.File("new.txt", "n");
  settings.Order = '2';  // by extension: the .DOC above the .TXT
  Read();
  Point("NEW.TXT");
  Key(scan::kF3);
  // Esc does not take the rename back: F3 has already written the name by the time the editor
  // reads this key.
  Keys("\x1b");
  RenameRedateEditor(p, kEditName);
  EXPECT_TRUE(HostExists("Report 2026.final.txt"));
  EXPECT_FALSE(HostExists("new.txt"));
}

TEST_F(Editor, F6GivesAPlainShortNameTheLongForm) {
  tree.File("README.TXT", "r");
  Read();
  // Without F6 the short form: upper case, the extension cut.
  Edit("README.TXT", kEditName, "\x19notes.text\r");
  EXPECT_TRUE(HostExists("NOTES.TEX"));
  // What is typed before F6 is written as the short form writes it; then the long form.
  Point("NOTES.TEX");
  Keys("\x19notes.doc");
  Key(scan::kF6);
  // F6 leaves NOTES.DOC in the field. Ctrl-F goes to its end, four backspaces remove ".DOC", and
  // the rest makes "NOTES Me.txt", with its lower case kept.
  Keys("\x06\b\b\b\b Me.txt\r");
  RenameRedateEditor(p, kEditName);
  EXPECT_TRUE(HostExists("NOTES Me.txt"));
  EXPECT_FALSE(HostExists("NOTES.TEX"));
  EXPECT_FALSE(HostExists("NOTES.DOC"));
}

TEST_F(Editor, NewDateAndTimeReachTheDiskInLocalTime) {
  tree.File("A.TXT", "a");
  Read();
  Stamp("A.TXT", "05-06-07", "08:09:10");
  // Over the date, Tab to the time, over the time.
  Edit("A.TXT", kEditDate, "123199\t235958\r");
  const struct tm t = HostTime("A.TXT");
  EXPECT_EQ(t.tm_year + 1900, 1999);
  EXPECT_EQ(t.tm_mon + 1, 12);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 23);
  EXPECT_EQ(t.tm_min, 59);
  EXPECT_EQ(t.tm_sec, 58);
  // The seconds are even on purpose: the stamp stores them halved, so 58 comes back exactly while
  // 59 would come back as 58.
  EXPECT_EQ(p.state.list.entries[IndexOf("A.TXT")].stamp, stamp::PackStamp("12-31-99", "23:59:58"));
}

TEST_F(Editor, ABadDateIsReportedWrittenNowhereAndKeepsThePointer) {
  tree.File("A.TXT", "a");
  tree.File("B.TXT", "b");
  Read();
  // 1301 typed over the date gives month 13, and -1 typed over the time gives a negative hour; the
  // column passed to the editor below follows from which text is used.
  for (const char* bad : {"1301", "-1"}) {
    SCOPED_TRACE(bad);
    Stamp("A.TXT", "05-06-07", "08:09:10");
    const struct tm before = HostTime("A.TXT");
    p.state.dos.ReportCode = 0;
    // Down after the bad field: the report comes up (its key is swallowed), the pointer stays.
    Point("A.TXT");
    Keys(bad);
    Key(scan::kDown);
    // The first Esc answers the report and the second leaves the editor.
    Keys("\x1b\x1b");
    RenameRedateEditor(p, std::string(bad) == "-1" ? kEditTime : kEditDate);
    EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "A.TXT");
    EXPECT_EQ(HostTime("A.TXT").tm_year, before.tm_year);
    EXPECT_EQ(HostTime("A.TXT").tm_hour, before.tm_hour);
  }
}

TEST_F(Editor, F4SpreadsTheFirstDateDownTheList) {
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) tree.File(n, "x");
  Read();
  Stamp("A.TXT", "03-04-95", "10:20:30");
  // Stamp left the pointer on A.TXT. The first F4 gives B.TXT the date of A.TXT and moves down,
  // the second passes it on to C.TXT, and Esc leaves D.TXT as it was.
  Point("B.TXT");
  Key(scan::kF4);
  Key(scan::kF4);
  Keys("\x1b");
  RenameRedateEditor(p, kEditDate);
  const uint32_t first = stamp::PackStamp("03-04-95", "10:20:30");
  EXPECT_EQ(p.state.list.entries[IndexOf("B.TXT")].stamp, first);
  EXPECT_EQ(p.state.list.entries[IndexOf("C.TXT")].stamp, first);
  EXPECT_NE(p.state.list.entries[IndexOf("D.TXT")].stamp, first);
  EXPECT_EQ(HostTime("C.TXT").tm_year + 1900, 1995);
}

TEST_F(Editor, F2SetsTodayAndGoesOnToTheNextFile) {
  // The fixed time falls in September 2001, far enough from a year's end that the year reads 2001
  // in every time zone.
  for (const char* n : {"A.TXT", "B.TXT"}) tree.File(n, "x", 1000000000);
  Read();
  Point("A.TXT");
  Key(scan::kF2);
  Keys("\x1b");
  RenameRedateEditor(p, kEditDate);
  EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "B.TXT");
  const uint32_t stamp = p.state.list.entries[IndexOf("A.TXT")].stamp;
  // The upper 16 bits of a stamp are the packed date and the lower 16 the time, so the shift
  // compares the day alone.
  EXPECT_EQ(stamp >> 16, stamp::PackDate(TodayText(p)));
  const time_t now = std::time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  EXPECT_EQ(HostTime("A.TXT").tm_yday, today.tm_yday);
  EXPECT_EQ(HostTime("B.TXT").tm_year + 1900, 2001);  // Esc on the next file wrote nothing
}

TEST_F(Editor, F3TakesTheNamePartOfTheFileAbove) {
  tree.File("REPORT.DOC", "r");
  tree.File("NEW.TXT", "n");
  settings.Order = '2';  // by extension: REPORT.DOC above NEW.TXT
  Read();
  ASSERT_EQ(IndexOf("REPORT.DOC"), 1);
  Point("NEW.TXT");
  // F3 takes REPORT from the entry above and keeps the file's own extension, giving REPORT.TXT;
  // the name is written without Enter.
  Key(scan::kF3);
  Keys("\x1b");
  RenameRedateEditor(p, kEditName);
  EXPECT_TRUE(HostExists("REPORT.TXT"));
  EXPECT_FALSE(HostExists("NEW.TXT"));
}

TEST_F(Editor, EscWritesNothingOfTheFieldBeingEdited) {
  tree.File("A.TXT", "a");
  Read();
  Edit("A.TXT", kEditName, "\x19Z.TXT\x1b");
  EXPECT_TRUE(HostExists("A.TXT"));
  EXPECT_FALSE(HostExists("Z.TXT"));
  EXPECT_FALSE(p.state.view.dateTimeEditView);
}

}  // namespace
}  // namespace fileops
