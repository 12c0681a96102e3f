// Starting with a command line, reading a directory that overflows the list, sorting, the
// mini-help pages, restart, and every way of quitting.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Reads the whole file, line ends included, so callers compare with a path plus "\n". A file that
// cannot be opened gives an empty string, and a missing file therefore fails the comparison
// instead of stopping the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// WORK mixes two extensions, so a mask has something to keep and something to leave out. HOME is a
// second place to start from: a test that starts there and sees WORK knows the argument moved it.
// The tree is built anew for each test.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.File("WORK/a.txt", "1");
    drive.File("WORK/b.txt", "2");
    drive.File("WORK/c.dat", "3");
    drive.File("HOME/h.txt", "4");
  }
  testing_support::TempTree drive;
};

TEST_F(CommandLine, DirectoryWithMaskIsEnteredAndTheMaskApplied) {
  auto s = StartBv9(drive, {.cwd = "HOME", .args = {"c:\\work\\*.txt"}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.TXT")) << s->Row(6);
  EXPECT_TRUE(Contains(s->Screen(), "A.TXT"));
  EXPECT_FALSE(Contains(s->Screen(), "C.DAT"));
}

TEST_F(CommandLine, AHostPathAsTheShellGivesItIsTakenInItsDosForm) {
  auto s = StartBv9(drive, {.cwd = "HOME", .args = {"../WORK/*.txt"}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.TXT")) << s->Row(6);
  // An absolute host path below the drive's root becomes a path on C:. It names a directory
  // without a mask, so *.* is added.
  auto t = StartBv9(drive, {.cwd = "HOME", .args = {drive.Path("WORK")}});
  EXPECT_TRUE(Contains(t->Row(6), "Path: C:\\WORK\\*.*")) << t->Row(6);
}

TEST_F(CommandLine, AMaskAloneListsTheStartDirectory) {
  auto s = StartBv9(drive, {.cwd = "WORK", .args = {"*.DAT"}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.DAT")) << s->Row(6);
  // Row 2 is the first row of the list. C.DAT would stand third if the two .txt files had not been
  // filtered out.
  EXPECT_TRUE(Contains(s->Row(2), "C.DAT"));
}

TEST_F(CommandLine, AMissingDirectoryIsSilentlyIgnored) {
  auto s = StartBv9(drive, {.cwd = "WORK", .args = {"C:\\NOSUCH\\*.PAS"}});
  // The argument is dropped as a whole: neither the directory nor its *.PAS mask is left in the
  // path.
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.*")) << s->Row(6);
  EXPECT_FALSE(Contains(s->Screen(), "Error"));
}

TEST_F(CommandLine, TheEnvironmentVariableIsAppendedAndLaptopColoursApply) {
  // The variable carries a directory and an option together, and both take effect although no
  // argument is given.
  auto s = StartBv9(drive, {.cwd = "HOME", .env = {{"BV9", "c:\\work /l"}}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.*")) << s->Row(6);
  // The laptop set: cyan on black for text, white for highlights and frames.
  EXPECT_EQ(s->Cell(5, 3).fg, 3);
  // Cell takes the column first, then the row. Row 3 is the second file, away from the pointer on
  // row 2, so it shows the plain text colour.
  EXPECT_EQ(s->Cell(5, 3).bg, 0);
  EXPECT_EQ(s->Cell(3, 2).fg, 15);
  EXPECT_EQ(s->Cell(1, 1).fg, 15);
}

TEST_F(CommandLine, ATerminalWithoutColoursGetsTheMonochromeSet) {
  auto s = StartBv9(drive, {.cwd = "WORK", .env = {{"TERM", "vt100"}}});
  EXPECT_EQ(s->Cell(5, 3).fg, 7);
  EXPECT_EQ(s->Cell(5, 3).bg, 0);
  EXPECT_EQ(s->Cell(1, 1).bg, 0);
}

TEST_F(CommandLine, LaptopOptionWrittenStraightAfterAPathKeepsThePath) {
  struct Case {
    const char* cwd;
    const char* arg;
    const char* path;
  };
  const Case cases[] = {
      {"HOME", "C:\\WORK/L", "Path: C:\\WORK\\*.*"},
      {"WORK", "*.TXT/L", "Path: C:\\WORK\\*.TXT"},
      {"HOME", "C:\\WORK /L", "Path: C:\\WORK\\*.*"},
      {"HOME", "../WORK/*.txt/L", "Path: C:\\WORK\\*.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // The whole text is passed as one argument, so even the case with a space before /L has to be
    // split by the program itself.
    auto s = StartBv9(drive, {.cwd = c.cwd, .args = {c.arg}});
    EXPECT_TRUE(Contains(s->Row(6), c.path)) << s->Row(6);
    EXPECT_EQ(s->Cell(5, 3).fg, 3) << "the laptop colours";
  }
}

TEST_F(CommandLine, ArgumentsAreTakenInTheProgramsCharacterSet) {
  // The name on disk has a small accented letter while the argument uses the capital one. Both
  // must lead to the same directory, which the screen shows as CAFE.
  drive.File("caf\u00e9/x.txt");
  auto s = StartBv9(drive, {.cwd = "HOME", .args = {"C:\\CAF\u00e9"}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\CAFE\\*.*")) << s->Row(6);
  EXPECT_TRUE(Contains(s->Row(2), "X.TXT")) << s->Row(2);
  // The environment variable has to go through the same conversion as the arguments.
  auto t = StartBv9(drive, {.cwd = "HOME", .env = {{"BV9", "c:\\caf\u00e9\\*.txt"}}});
  EXPECT_TRUE(Contains(t->Row(6), "Path: C:\\CAFE\\*.TXT")) << t->Row(6);
}

TEST_F(CommandLine, AHostPathOfTwentyThousandComponentsStartsAtOnce) {
  std::string deep = "..";
  // The finished argument is 128,892 bytes long, just under the 131,072 that Linux commonly allows
  // for a single argument. A noticeably larger count would make the program fail to start at all.
  for (int i = 0; i < 20000; ++i) deep += "/d" + std::to_string(i);
  const auto start = std::chrono::steady_clock::now();
  auto s = StartBv9(drive, {.cwd = "HOME", .args = {deep}});
  const auto took = std::chrono::steady_clock::now() - start;
  // No such directory exists, so the start falls back to HOME. What matters is the time taken to
  // find that out.
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\HOME\\*.*")) << s->Row(6);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
}

// Unlike *.DAT above, this mask matches no file in WORK, so it is replaced by *.* and the list is
// not left empty.
TEST_F(CommandLine, AMaskMatchingNothingFallsBackToAllFiles) {
  auto s = StartBv9(drive, {.cwd = "WORK", .args = {"*.PAS"}});
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.*")) << s->Row(6);
}

TEST(FullList, ThreeThousandFilesListTheFirst2844AndReportOnce) {
  testing_support::TempTree drive;
  for (int i = 1; i <= 3000; ++i) {
    char name[32];
    // Zero padding makes name order equal to number order; without it f10 would sort before f2.
    std::snprintf(name, sizeof name, "MANY/f%04d.txt", i);
    drive.File(name);
  }
  auto s = StartBv9(drive, {.cwd = "MANY"});
  ASSERT_TRUE(s->WaitFor("* Error *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Error: Too many Files!"));
  EXPECT_TRUE(Contains(s->Row(4), "2844")) << s->Row(4);
  // The key that dismisses the report does nothing else: Q would open the quit dialog.
  Type(*s, "Q");
  EXPECT_FALSE(Contains(s->Screen(), "* Error *"));
  EXPECT_FALSE(Contains(s->Screen(), "Ready to Quit"));
  // Another key after the dismissal checks that the report does not come back.
  Type(*s, keys::kDown);
  EXPECT_FALSE(Contains(s->Screen(), "* Error *"));
}

TEST(SortMenu, ChangesOrderAndReversesAndShowsItInTheStatusPanel) {
  testing_support::TempTree drive;
  // The values give the orders different first files. By date it is A, C, B, by size C (1), B
  // (20), A (3000), and by extension C, B, A. One look at row 2 therefore tells which order and
  // direction are in force.
  drive.File("S/b.txt", "12345678901234567890", 1700000000);
  drive.File("S/a.zzz", std::string(3000, 'a'), 1600000000);
  drive.File("S/c.aaa", "1", 1650000000);
  auto s = StartBv9(drive, {.cwd = "S"});
  Type(*s, "s");
  EXPECT_TRUE(Contains(s->Screen(), "* Change Sort Order *"));
  EXPECT_TRUE(Contains(s->Screen(), "1 Name        2 Ext"));
  Type(*s, "x");  // not an answer: the menu stays
  EXPECT_TRUE(Contains(s->Screen(), "Change Sort Order"));
  Type(*s, "3");
  EXPECT_FALSE(Contains(s->Screen(), "Change Sort Order"));
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Date")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(2), "A.ZZZ"));
  Type(*s, "sR");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Date R")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(2), "B.TXT"));
  // The letter E works like a digit choice, and the reverse direction survives a change of order:
  // .zzz comes first and the R stays in the panel.
  Type(*s, "se");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Ext  R")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(2), "A.ZZZ"));
  // R is a switch, so the second use turns the direction back. "Sort: Size" would also match a
  // reversed display; C.AAA, the smallest file, on row 2 proves it ascending.
  Type(*s, "sr");
  Type(*s, "s4");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Size")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(2), "C.AAA"));
  Type(*s, "su");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: UnSt")) << s->Row(4);
  // Esc closes the menu and leaves the order as it was.
  Type(*s, std::string("s") + keys::kEsc);
  EXPECT_TRUE(Contains(s->Row(4), "Sort: UnSt")) << s->Row(4);
}

TEST(MiniHelp, QuestionMarkAndSlashCycleThePages) {
  testing_support::TempTree drive;
  drive.File("D/x.txt");
  auto s = StartBv9(drive, {.cwd = "D"});
  Type(*s, "?");
  EXPECT_TRUE(Contains(s->Screen(), "? Next MiniHelp     F1 Main Help")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "\u2192 Mark File"));
  Type(*s, "?");
  EXPECT_TRUE(Contains(s->Screen(), "Alt-X Immediate Exit from BV9"));
  // Two steps from page 2 lead to page 4, which shows the Borvane text again.
  Type(*s, "//");
  EXPECT_TRUE(Contains(s->Screen(), "<*> Borvane <*>"));
  Type(*s, "/");  // page 5: the Shift function keys
  EXPECT_FALSE(Contains(s->Screen(), "<*> Borvane <*>"));
}

TEST(ReRead, LKeepsThePositionAndShowsNewFiles) {
  testing_support::TempTree drive;
  drive.File("D/a.txt");
  drive.File("D/c.txt");
  auto s = StartBv9(drive, {.cwd = "D"});
  // The pointer goes to C.TXT on row 3. When B.TXT appears before it, the pointer must follow the
  // file to row 4 and not stay on its row.
  Type(*s, keys::kDown);
  drive.File("D/b.txt");
  Type(*s, "l");
  EXPECT_TRUE(Contains(s->Row(3), "B.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(4), "-\u25BA" "C.TXT")) << s->Row(4);
}

TEST(Restart, UnderscoreStartsAfreshWithTheMarksGone) {
  testing_support::TempTree drive;
  drive.File("D/a.txt");
  drive.File("D/b.txt");
  auto s = StartBv9(drive, {.cwd = "D"});
  Type(*s, keys::kRight);
  // The left number counts the files, the right one the marked files.
  EXPECT_TRUE(Contains(s->Row(4), "Files:  [      2 | 1      ]")) << s->Row(4);
  Type(*s, "_");
  s->WaitFor("Path:");
  EXPECT_TRUE(Contains(s->Row(4), "Files:  [      2 | 0      ]")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(2), "-\u25BA" "A.TXT")) << s->Row(2);
}

class Quitting : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.File("START/a.txt");
    drive.File("START/SUB/b.txt");
    chosen = drive.Path("chosen");
    // BV9_CHOOSEDIR names a file into which the program writes its final directory as a host path.
    // The tests read it after the exit to see where the user would end up.
    s = StartBv9(drive, {.cwd = "START", .env = {{"BV9_CHOOSEDIR", chosen}}});
  }
  // Gives the exit code, or -1 if the program was ended by a signal. The starting value -1 does
  // not count as a normal exit either, so a timeout also gives -1.
  int ExitStatus() {
    int status = -1;
    EXPECT_TRUE(s->WaitExit(3000, status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testing_support::TempTree drive;
  std::string chosen;
  // Declared last and so destroyed first, before the tree the program runs in.
  std::unique_ptr<Session> s;
};

TEST_F(Quitting, NoReturnsToTheListAndYesEndsInTheStartDirectory) {
  Type(*s, "q");
  EXPECT_TRUE(Contains(s->Screen(), "* Quit *"));
  EXPECT_TRUE(Contains(s->Screen(), "Are you Ready to Quit (Y,N) "));
  // The start directory is still the current one, so the dialog has no third choice to offer.
  EXPECT_FALSE(Contains(s->Screen(), "Quit into Current Directory"));
  Type(*s, "n");
  EXPECT_FALSE(Contains(s->Screen(), "Ready to Quit"));
  Type(*s, "qy");
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(ReadFile(chosen), drive.Path("START") + "\n");
  // The terminal is handed back: the program's screen is gone.
  EXPECT_FALSE(Contains(s->Screen(), "Path:"));
}

TEST_F(Quitting, CEndsInTheCurrentDirectory) {
  Type(*s, "\\");  // to the root, away from the start directory
  Type(*s, keys::kEsc);
  EXPECT_TRUE(Contains(s->Screen(), "Quit into Current Directory - C"));
  EXPECT_TRUE(Contains(s->Screen(), "Are you Ready to Quit (Y,N,C) "));
  Type(*s, "c");
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(ReadFile(chosen), drive.root() + "\n");
}

TEST_F(Quitting, EscInTheDialogEndsInTheStartDirectory) {
  Type(*s, "\\");
  // The first Esc opens the dialog and the second answers it. The answer counts as Yes, not as C:
  // the result is START although the root is current.
  Type(*s, std::string(keys::kEsc));
  Type(*s, std::string(keys::kEsc));
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(ReadFile(chosen), drive.Path("START") + "\n");
}

TEST_F(Quitting, TAndQAnswerTheDialogAsYesDoes) {
  for (const char* answer : {"t", "q"}) {
    SCOPED_TRACE(answer);
    // The file from the first round holds the same path the second round expects, so leaving it
    // would hide a program that wrote nothing.
    std::remove(chosen.c_str());
    if (std::string(answer) != "t") {
      // The first round uses the session from SetUp. That program has ended by now, so the second
      // answer needs a new one.
      s = StartBv9(drive, {.cwd = "START", .env = {{"BV9_CHOOSEDIR", chosen}}});
    }
    Type(*s, "\\");
    Type(*s, "q");
    EXPECT_TRUE(Contains(s->Screen(), "Are you Ready to Quit (Y,N,C) "));
    Type(*s, answer);
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_EQ(ReadFile(chosen), drive.Path("START") + "\n");
  }
}

TEST_F(Quitting, AltXExitsAtOnceIntoTheStartDirectory) {
  Type(*s, "\\");
  // There is no dialog to answer here, and the root being current makes no difference to the
  // result.
  Type(*s, keys::kAltX);
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(ReadFile(chosen), drive.Path("START") + "\n");
}

}  // namespace
}  // namespace e2e
