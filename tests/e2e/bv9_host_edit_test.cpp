// Host names as a Linux user types them: R keeps the name typed, a new target directory and F6
// take host paths, and a path longer than its field scrolls in it. At 24 and 25 rows.
#include <sys/stat.h>

#include <regex>
#include <string>

#include "e2e/bv9_fixture.h"
#include "e2e/list_rows.h"

namespace e2e {
namespace {

// Types host names and paths into the program's fields and checks two views of the result: the
// name on the disk, byte for byte, and the DOS path or name on the screen. Every test belongs to
// HostEdit and fills the drive before Start. After an Enter that changes the list, WaitForPointer
// holds the test until the pointer is drawn again, so the disk is not read too early. PathShown
// reads the current directory from the screen after F6.
bool HostExists(const testing_support::TempTree& drive, const std::string& rel) {
  struct stat st;
  return ::lstat(drive.Path(rel).c_str(), &st) == 0;
}

std::string PathShown(const Session& s) {
  static const std::regex path(R"(Path: (\S+))");
  std::smatch m;
  const std::string row = s.Row(6);
  return std::regex_search(row, m, path) ? m[1].str() : "<none>";
}

// MarkerRow is 0 as long as no row has the pointer. The wait ends after 500 rounds even without
// one, and the checks that follow then tell what is wrong.
void WaitForPointer(Session& s) {
  for (int i = 0; i < 500 && MarkerRow(s) == 0; ++i) s.WaitQuiet(10, 20);
  s.WaitQuiet();
}

// The parameter is the number of terminal rows. Each test gets a new object and with it an empty
// drive.
class HostEdit : public ::testing::TestWithParam<int> {
 protected:
  std::unique_ptr<Session> Start() { return StartBv9(drive, {.rows = GetParam()}); }
  testing_support::TempTree drive;
};

TEST_P(HostEdit, RenameKeepsTheLongNameTypedWithItsCaseSpacesAndAccents) {
  drive.File("draft.txt", "d");
  auto s = Start();
  Type(*s, "R");
  // The host name is edited, over the whole row.
  EXPECT_TRUE(Contains(s->Row(2), "draft.txt")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Rename & Change Date Help"));
  Type(*s, keys::Ctrl('Y'));
  // UTF-8 from the terminal, as a user's keyboard sends it.
  Type(*s, "Mon r\xc3\xa9sum\xc3\xa9 (final) of this year.txt");
  EXPECT_TRUE(Contains(s->Row(2), "sum\xc3\xa9 (final) of this year.txt")) << s->Row(2);
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_TRUE(HostExists(drive, "Mon r\xc3\xa9sum\xc3\xa9 (final) of this year.txt"));
  EXPECT_FALSE(HostExists(drive, "draft.txt"));
  // The old short name must be gone from the list as well, not just from the disk.
  EXPECT_FALSE(Contains(s->Screen(), "DRAFT.TXT")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Rename & Change Date Help"));
}

TEST_P(HostEdit, RenameTakesCharactersTheScreenCannotShow) {
  drive.File("b.txt", "b");
  auto s = Start();
  Type(*s, "R");
  Type(*s, keys::Ctrl('Y'));
  // Cyrillic, a CJK letter and an emoji: none is in the screen's code page.
  Type(*s, "\xd0\x94\xd0\xbe\xd0\xbc \xe6\x97\xa5 \xf0\x9f\x93\x81.txt");
  // Each stands in as one cell.
  EXPECT_TRUE(Contains(s->Row(2), "\xe2\x96\xa0\xe2\x96\xa0\xe2\x96\xa0 \xe2\x96\xa0 \xe2\x96\xa0.txt"))
      << s->Row(2);
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  // The squares exist on the screen alone; the file must get the typed bytes, two for each
  // Cyrillic letter, three for the CJK one and four for the emoji.
  EXPECT_TRUE(HostExists(drive, "\xd0\x94\xd0\xbe\xd0\xbc \xe6\x97\xa5 \xf0\x9f\x93\x81.txt"))
      << s->Screen();
  EXPECT_FALSE(HostExists(drive, "b.txt"));
}

TEST_P(HostEdit, RenameRefusesTheNameOfAnotherEntryInOtherCase) {
  drive.File("notes.txt", "n");
  drive.File("Zeta.md", "z");
  auto s = Start();
  Type(*s, "R");
  Type(*s, keys::Ctrl('Y'));
  // The host would allow ZETA.MD beside Zeta.md, but on the drive they are one name, so the rename
  // has to be refused.
  Type(*s, "ZETA.MD");
  Type(*s, keys::kEnter);
  EXPECT_TRUE(s->WaitFor("Access Denied!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Renaming File"));
  EXPECT_TRUE(HostExists(drive, "notes.txt"));
  EXPECT_TRUE(HostExists(drive, "Zeta.md"));
}

TEST_P(HostEdit, F6GivesAPlainShortNameALongOne) {
  drive.File("README.TXT", "r");
  auto s = Start();
  Type(*s, "R");
  // README.TXT is a plain short name and opens in the short form; F6 switches to the host name,
  // which can take blanks and small letters.
  Type(*s, keys::kF6);
  Type(*s, keys::Ctrl('Y'));
  Type(*s, "Read Me first.txt");
  EXPECT_TRUE(Contains(s->Row(2), "Read Me first.txt")) << s->Row(2);
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_TRUE(HostExists(drive, "Read Me first.txt"));
  EXPECT_FALSE(HostExists(drive, "README.TXT"));
}

TEST_P(HostEdit, ACopyToANewHostPathMakesItInTheCaseTypedAndTheFieldScrolls) {
  drive.File("a.txt", "alpha");
  drive.Dir("some longer dir");
  auto s = Start();
  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor("* Select Path *")) << s->Screen();
  const std::string typed = drive.Path("some longer dir/Backup of Today");
  // Guards the test itself: a path that fits the 30 columns would not scroll, and the checks below
  // would prove nothing.
  ASSERT_GT(typed.size(), 30u);
  Type(*s, typed);
  // The end of the text is in view in the 30 columns, its start scrolled out.
  const std::string screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "/Backup of Today")) << screen;
  EXPECT_FALSE(Contains(screen, typed.substr(0, 12))) << screen;
  Type(*s, keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Backup of Today doesn't Exist!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Make Directory:")) << s->Screen();
  Type(*s, "1");
  WaitForPointer(*s);
  EXPECT_TRUE(HostExists(drive, "some longer dir/Backup of Today/a.txt")) << s->Screen();
  // Makes sure that the directory was not created in the upper case of DOS names.
  EXPECT_FALSE(HostExists(drive, "some longer dir/BACKUP OF TODAY"));
}

TEST_P(HostEdit, AQuestionAboutAPathAsLongAsTheLimitShowsItsEndsAndItsChoices) {
  drive.File("a.txt", "alpha");
  const std::string dirs = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/";
  drive.Dir(dirs);
  auto s = Start();
  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor("* Select Path *")) << s->Screen();
  const std::string typed = "./" + dirs + "A Long New Name";
  // Six names of 8 letters with their slashes are 54, "./" adds 2 and the new name 15: 71
  // characters, within the 80 the field takes.
  ASSERT_LE(typed.size(), 80u);
  Type(*s, typed);
  Type(*s, keys::kEnter);
  ASSERT_TRUE(s->WaitFor("A Long New Name doesn't Exist!")) << s->Screen();
  const std::string screen = s->Screen();
  // The middle is cut out and drive and last name stay, so the question still tells which
  // directory is meant and leaves room for the choices.
  EXPECT_TRUE(Contains(screen, "Directory C:\\...")) << screen;
  EXPECT_TRUE(Contains(screen, "Make Directory: C:\\...")) << screen;
  EXPECT_TRUE(Contains(screen, "ESC Abort")) << screen;
  EXPECT_TRUE(Contains(screen, "Select:")) << screen;
  Type(*s, "1");
  WaitForPointer(*s);
  EXPECT_TRUE(HostExists(drive, dirs + "A Long New Name/a.txt")) << s->Screen();
}

TEST_P(HostEdit, F6TakesHostPathsOrSaysWhyNot) {
  drive.File("work/notes/a.txt");
  drive.File("work/b.txt");
  auto s = Start();
  Type(*s, keys::kF6);
  Type(*s, drive.Path("work/notes") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\WORK\\NOTES\\*.*") << s->Screen();
  Type(*s, keys::kF6);
  // Relative to the directory shown, so from C:\WORK\NOTES it leads to C:\WORK.
  Type(*s, std::string("../") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\WORK\\*.*") << s->Screen();
  // HOME is the drive's root here.
  Type(*s, keys::kF6);
  Type(*s, std::string("~/work/notes/*.txt") + keys::kEnter);
  // The last part is a pattern, not a directory, and becomes the file filter of the list.
  EXPECT_EQ(PathShown(*s), "C:\\WORK\\NOTES\\*.TXT") << s->Screen();
  Type(*s, keys::kF6);
  Type(*s, std::string("~/work") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\WORK\\*.*") << s->Screen();
  // Outside every drive: said, and nothing changes.
  Type(*s, keys::kF6);
  Type(*s, std::string("/proc/self") + keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Invalid Drive!")) << s->Screen();
  // Closes the report first; the path below it must be the one from before.
  Type(*s, keys::kEsc);
  EXPECT_EQ(PathShown(*s), "C:\\WORK\\*.*");
  Type(*s, keys::kF6);
  // This path is on the drive but its directory is missing, which earns another message than a
  // path outside every drive.
  Type(*s, drive.Path("work/nosuch/x") + keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Path not Found!")) << s->Screen();
}

TEST_P(HostEdit, MakeDirectoryTakesANameLongerThanItsFieldInTheCaseTyped) {
  drive.Dir("d");
  auto s = Start();
  Type(*s, keys::kF7);
  Type(*s, "M");
  ASSERT_TRUE(Contains(s->Screen(), "Make Directory:")) << s->Screen();
  // 17 characters and 58 more make 75, four beyond what the field shows, so the name can only
  // arrive whole if the field scrolls.
  const std::string name = "A Directory Name " + std::string(58, 'x');
  ASSERT_EQ(name.size(), 75u);  // the field shows 71
  Type(*s, name);
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_TRUE(HostExists(drive, name)) << s->Screen();
}

// Runs each test of the suite twice, as the rows the tests read must hold on both terminal
// heights.
INSTANTIATE_TEST_SUITE_P(Rows, HostEdit, ::testing::Values(24, 25));

}  // namespace
}  // namespace e2e
