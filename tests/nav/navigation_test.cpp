/*
 * Runs the commands that change directory and checks what they leave behind: the current path, the
 * file list, the mask, the directory stack and the DOS status. Keys are queued before a command is
 * called, because the command reads them itself while its prompt or popup is open. One fixture has
 * a single drive; the other has two drives and a back end that keeps the screen as it stood at
 * each key read, so a popup can be checked after it has closed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "nav/navigation.h"
#include "paths/dir_stack.h"
#include "support/shot_backend.h"
#include "support/test_program.h"

namespace nav {
namespace {

using testing_support::TempTree;
using testing_support::TestProgram;
using Names = std::vector<std::string>;

Names ListNames(const Program& p) {
  Names names;
  for (int i = 1; i <= p.state.list.count; ++i) names.push_back(p.state.list.entries[i].name.str());
  return names;
}

// Entry 1 is the top of the stack, which the tests expect to be the current directory, with the
// older ones after it.
Names StackEntries(const Program& p) {
  Names out;
  for (int i = 1; i <= paths::DirStackCount(p); ++i) out.push_back(paths::DirStackEntry(p, i));
  return out;
}

// Drive C: with a WORK tree and a few files, the list read at C:\.
struct NavFixture : ::testing::Test {
  void SetUp() override {
    tp.tree.File("ROOT.TXT");
    tp.tree.File("WORK/A.TXT");
    tp.tree.File("WORK/B.TXT");
    tp.tree.File("WORK/C.PAS");
    tp.tree.Dir("WORK/SUB/DEEP");
    p.state.keys.upcase = true;
    paths::NoteCurrentDir(p);
    filelist::RefreshList(p, false);
  }
  // Must stay declared before p, which is a reference into it: members are initialised in order of
  // declaration.
  TestProgram tp;
  Program& p = tp.p;
};

TEST_F(NavFixture, GoParentAtTheRootDoesNothing) {
  // The mark is a witness: it would be lost if the list were read again, so finding it afterwards
  // shows that the command left the list alone.
  filelist::MarkEntry(p, 1);
  GoParent(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_TRUE(filelist::IsMarked(p, 1));
  EXPECT_EQ(StackEntries(p), (Names{"C:\\"}));
}

TEST_F(NavFixture, GoParentAndGoRootReadTheNewDirectoryFromTheTop) {
  paths::ChangeDir(p, "C:\\WORK\\SUB\\DEEP");
  GoParent(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK\\SUB");
  paths::ChangeDir(p, "C:\\WORK");
  filelist::RefreshList(p, false);
  // Three is the last of WORK's files and lies beyond the single entry of C:\, so the pointer has
  // to be set back to 1 by the new reading.
  p.state.list.pointer = 3;
  GoRoot(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(ListNames(p), (Names{"ROOT.TXT"}));
  EXPECT_EQ(p.state.list.pointer, 1);
}

TEST_F(NavFixture, GoPreviousTwiceReturnsToTheStartingDirectory) {
  GoPrevious(p);  // only the current directory on the stack
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  paths::ChangeDir(p, "C:\\WORK");
  GoPrevious(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(ListNames(p), (Names{"ROOT.TXT"}));
  GoPrevious(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(ListNames(p), (Names{"A.TXT", "B.TXT", "C.PAS"}));
}

TEST_F(NavFixture, TypeNewPathTakesADirectoryADirectoryWithMaskOrAMask) {
  struct Case {
    std::string typed, path, mask;
    Names names;
  };
  // The cases run in order on one program. The last one names no directory, so it is expected in
  // C:\WORK only because the case before it went there.
  const Case cases[] = {
      {"C:\\WORK", "C:\\WORK", "*.*", {"A.TXT", "B.TXT", "C.PAS"}},
      {"\\", "C:\\", "*.*", {"ROOT.TXT"}},
      {"c:\\work\\*.pas", "C:\\WORK", "*.PAS", {"C.PAS"}},
      {"*.TXT", "C:\\WORK", "*.TXT", {"A.TXT", "B.TXT"}},
  };
  for (const auto& c : cases) {
    tp.backend.PushChars(c.typed + "\r");
    TypeNewPath(p);
    EXPECT_EQ(p.state.CurrentPath, c.path) << c.typed;
    EXPECT_EQ(tp.settings.FileMask.str(), c.mask) << c.typed;
    EXPECT_EQ(ListNames(p), c.names) << c.typed;
  }
}

// The mask is taken although C:\NOSUCH does not exist, so afterwards *.PAS is in force while the
// list still shows what was read before. The failure is noted in Failed, but ReportCode stays 0.
TEST_F(NavFixture, FailedTypedPathKeepsDirectoryAndListButTakesTheMask) {
  filelist::MarkEntry(p, 1);
  tp.backend.PushChars("C:\\NOSUCH\\*.PAS\r");
  TypeNewPath(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(tp.settings.FileMask.str(), "*.PAS");
  EXPECT_TRUE(p.state.dos.Failed);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  EXPECT_TRUE(filelist::IsMarked(p, 1));  // not read again
  EXPECT_EQ(StackEntries(p), (Names{"C:\\"}));
}

// Covers both ways out: Enter on an empty prompt, and Esc after WORK, a name that would have been
// a valid directory.
TEST_F(NavFixture, EmptyOrAbandonedTypedPathChangesNothing) {
  filelist::MarkEntry(p, 1);
  tp.backend.PushChars("\r");
  TypeNewPath(p);
  tp.backend.PushChars("WORK\x1b");
  TypeNewPath(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_TRUE(filelist::IsMarked(p, 1));
}

TEST_F(NavFixture, StackCommandWithOnlyTheCurrentDirectoryReturnsAtOnce) {
  const int windows = tp.toolkit.StackCount();
  DirStackCommand(p);
  EXPECT_EQ(tp.toolkit.StackCount(), windows);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
}

TEST_F(NavFixture, StackPopupListsTheOtherDirectoriesAndADigitGoesThere) {
  paths::ChangeDir(p, "C:\\WORK\\SUB");
  paths::ChangeDir(p, "C:\\WORK");
  // A digit beyond the listed entries chooses nothing.
  tp.backend.PushChars("9");
  std::string result;
  // The popup leaves out the current directory, so two entries are listed and 9 matches neither;
  // the result is then the current directory.
  ChooseDirectory(p, result);
  EXPECT_EQ(result, "C:\\WORK");
  EXPECT_EQ(StackEntries(p), (Names{"C:\\WORK", "C:\\WORK\\SUB", "C:\\"}));

  // The listed entries are 1 for C:\WORK\SUB and 2 for C:\, so 2 goes to the root. The chosen
  // directory moves to the top of the stack instead of being added a second time.
  tp.backend.PushChars("2");
  DirStackCommand(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(ListNames(p), (Names{"ROOT.TXT"}));
  EXPECT_EQ(StackEntries(p), (Names{"C:\\", "C:\\WORK", "C:\\WORK\\SUB"}));
}

TEST_F(NavFixture, EscInTheStackEditBoxStillGivesTheEditedText) {
  paths::ChangeDir(p, "C:\\WORK\\SUB");
  paths::ChangeDir(p, "C:\\WORK");
  // Tab switches to editing, 1 picks C:\WORK\SUB, three backspaces remove SUB and DEEP is typed in
  // its place. C:\WORK\DEEP does not exist, which does no harm here: ChooseDirectory only hands
  // back the text and does not go there.
  tp.backend.PushChars("\t1\b\b\bDEEP\x1b");
  std::string result;
  ChooseDirectory(p, result);
  EXPECT_EQ(result, "C:\\WORK\\DEEP");
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(StackEntries(p).front(), "C:\\WORK");
}

TEST_F(NavFixture, StackCommandFallsBackToDirectoryAndMask) {
  paths::ChangeDir(p, "C:\\WORK");
  paths::ChangeDir(p, "C:\\");
  // The edit box opens with C:\WORK and the cursor at its end, so the typed part makes
  // C:\WORK\*.PAS. That is no directory, and the command splits it into C:\WORK and the mask
  // *.PAS.
  tp.backend.PushChars("\t\\*.PAS\r");  // one listed entry: Tab edits it at once
  DirStackCommand(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(tp.settings.FileMask.str(), "*.PAS");
  EXPECT_EQ(ListNames(p), (Names{"C.PAS"}));
  EXPECT_EQ(p.state.dos.ReportCode, 0);
}

TEST_F(NavFixture, LeavingTheStackPopupInTreeModePutsTheCurrentDirectoryBackOnTop) {
  paths::ChangeDir(p, "C:\\WORK");
  p.state.view.treeModeActive = true;
  tp.backend.PushChars("\x1b");
  std::string result;
  ChooseDirectory(p, result);
  EXPECT_EQ(result, "C:\\WORK");
  EXPECT_EQ(StackEntries(p), (Names{"C:\\WORK", "C:\\"}));
}

using testing_support::ShotBackend;

// Drive C: plus a drive D: whose current directory is D:\DATA; the program in C:\WORK.
struct DriveTrees {
  TempTree c, d;
};

// The trees are a base class and not members because bases are built in the order listed: both
// roots must exist when the program's environment is put together from them. The trees also
// outlive the program for the same reason.
struct DriveFixture : ::testing::Test, DriveTrees, testing_support::BasicTestProgram<ShotBackend> {
  DriveFixture()
      : BasicTestProgram({{{"BV9_DRIVE_C", c.root()}, {"BV9_DRIVE_D", d.root()}}, c.root()}) {}

  void SetUp() override {
    c.File("WORK/C.TXT");
    d.File("DATA/D.TXT");
    d.File("TOP.TXT");
    p.state.keys.upcase = true;
    // Each drive keeps a current directory of its own. D: is set first and C: last, so the program
    // ends up on C: while D: stays at \DATA.
    ASSERT_EQ(system.ChangeDirectory("D:\\DATA"), 0);
    ASSERT_EQ(system.ChangeDirectory("C:\\WORK"), 0);
    paths::NoteCurrentDir(p);
    filelist::BuildMainScreen(p);
    filelist::RefreshList(p, false);
  }
  // Row of the screen as shown when the n-th key (from 1) was read.
  std::string ShotRow(std::size_t n, int row) const {
    // Shots are stored from 0 while n counts from 1. at() throws if fewer keys were read than the
    // test expects.
    return backend.RowText(backend.shots.at(n - 1), row);
  }
};

TEST_F(DriveFixture, DriveListShowsOtherDrivesAwayFromTheirRootAndADigitGoesThere) {
  backend.PushChars("1");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "D:\\DATA");
  // Drives are numbered from A: as 0, so 3 is D:.
  EXPECT_EQ(system.CurrentDrive(), 3);
  EXPECT_EQ(ListNames(p), (Names{"D.TXT"}));
}

TEST_F(DriveFixture, DriveListPopupHasItsPlaceAndTexts) {
  backend.PushChars("\x1b");
  const int windows = toolkit.StackCount();
  ChooseDrive(p);
  EXPECT_EQ(toolkit.StackCount(), windows);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  // Widest of 24 and the path plus one: 28 columns from column 27, 7 rows from row 6.
  EXPECT_NE(ShotRow(1, 6).find(" * Choose Drive * "), std::string::npos);
  // Screen columns count from 1 and string positions from 0, so column 27 is position 26. The
  // borders at 26 and 54 leave 27 cells of text. The cast is needed because a plain char may be
  // signed and would then never equal 219.
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[26]), 219);
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[54]), 219);
  EXPECT_EQ(ShotRow(1, 7).substr(27, 27), std::string(27, ' '));
  EXPECT_EQ(ShotRow(1, 8).substr(27, 27), " Tab to Edit a Selection   ");
  EXPECT_EQ(ShotRow(1, 10).substr(27, 27), " 1 D:\\DATA                 ");
  EXPECT_EQ(ShotRow(1, 11).substr(27, 27), std::string(27, ' '));
  EXPECT_EQ(ShotRow(1, 12).substr(27, 27), " Drive Letter or Number:   ");
  // Column 29 holds the digit and column 31 the start of the path, which are drawn in different
  // colours.
  EXPECT_EQ(backend.shots.at(0).at(29, 10).attr, p.state.ui.live.subHi);
  EXPECT_EQ(backend.shots.at(0).at(31, 10).attr, p.state.ui.live.subDim);
}

TEST_F(DriveFixture, StackPopupHasItsPlaceAndTexts) {
  paths::ChangeDir(p, "D:\\DATA");
  paths::ChangeDir(p, "C:\\WORK");
  backend.PushChars("\t");
  backend.PushChars("\x1b");
  std::string result;
  ChooseDirectory(p, result);
  // Esc in the edit box still gives its text, here the listed path unchanged.
  EXPECT_EQ(result, "D:\\DATA");
  // 22 + 5 columns from column 27, 7 rows from row 6; one listed entry is taken by Tab at once.
  ASSERT_EQ(backend.shots.size(), 2u);
  EXPECT_NE(ShotRow(1, 6).find(" * Choose Directory * "), std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[26]), 219);
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[53]), 219);
  EXPECT_EQ(ShotRow(1, 8).substr(27, 26), " Tab to Edit a Selection  ");
  EXPECT_EQ(ShotRow(1, 10).substr(27, 26), " 1 D:\\DATA                ");
  EXPECT_EQ(ShotRow(1, 12).substr(27, 26), " Select:                  ");
  // The edit box across the bottom, its text ready at the end.
  EXPECT_NE(ShotRow(2, 23).find(" * Input new Path * "), std::string::npos);
  EXPECT_EQ(ShotRow(2, 24).substr(1, 10), " D:\\DATA  ");
  EXPECT_EQ(StackEntries(p), (Names{"C:\\WORK", "D:\\DATA"}));
}

TEST_F(DriveFixture, CurrentDriveAndDrivesAtTheirRootAreNotListed) {
  ASSERT_EQ(system.ChangeDirectory("D:\\"), 0);
  backend.PushChars("1");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");  // no drive listed: the digit only closes
  // A drive left out of the list can still be reached by its letter, in lower case too.
  backend.PushChars("d");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "D:\\");
  EXPECT_EQ(ListNames(p), (Names{"TOP.TXT"}));
}

// Unlike a typed path that fails, a missing drive sets ReportCode as well as LastCode.
TEST_F(DriveFixture, ALetterOfAMissingDriveReportsInvalidDrive) {
  backend.PushChars("Q");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(p.state.dos.LastCode, sys::dos::kInvalidDrive);
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kInvalidDrive);
}

// Esc in this edit box abandons the choice, whereas the directory popup still hands over the text.
// In the second round the typed part is added to D:\DATA, giving D:\DATA\*.TXT.
TEST_F(DriveFixture, TabWithOneListedDriveEditsItAndEscGivesUp) {
  backend.PushChars("\t\x1b");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
  backend.PushChars("\t\\*.TXT\r");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "D:\\DATA");
  EXPECT_EQ(settings.FileMask.str(), "*.TXT");
  EXPECT_EQ(ListNames(p), (Names{"D.TXT"}));
  EXPECT_EQ(p.state.dos.ReportCode, 0);
}

// Drives A: and D: to N:, each away from its root; the program on C:.
TEST(DriveList, ListsAtMostNineDrivesNeverAOrBAndALetterStillReachesThem) {
  // Declared before the program so that the trees are removed after it. Holding them by pointer
  // lets the vector grow without moving a tree.
  std::vector<std::unique_ptr<TempTree>> trees;
  sys::PosixSystem::Environment env;
  TempTree c;
  env.vars["BV9_DRIVE_C"] = c.root();
  env.cwd = c.root();
  const std::string letters = "ADEFGHIJKLMN";
  for (char letter : letters) {
    trees.push_back(std::make_unique<TempTree>());
    trees.back()->File("IN" + std::string(1, letter) + "/F.TXT");
    env.vars[std::string("BV9_DRIVE_") + letter] = trees.back()->root();
  }
  testing_support::BasicTestProgram<ShotBackend> tp(env);
  sys::PosixSystem& system = tp.system;
  ShotBackend& backend = tp.backend;
  Program& p = tp.p;
  p.state.keys.upcase = true;
  for (char letter : letters) {
    const std::string dir = std::string(1, letter) + ":\\IN" + letter;
    ASSERT_EQ(system.ChangeDirectory(dir), 0) << dir;
  }
  paths::NoteCurrentDir(p);
  filelist::BuildMainScreen(p);

  backend.PushChars("A");
  ChooseDrive(p);
  EXPECT_EQ(p.state.CurrentPath, "A:\\INA");
  EXPECT_EQ(p.state.list.count, 1);

  // From A: every other drive qualifies; the list stops after nine, in letter order.
  backend.PushChars("\x1b");
  ChooseDrive(p);
  const tk::Screen& shot = backend.shots.back();
  Names rows;
  // Rows 10 to 18 hold the nine entries and row 19 must be blank. C: is absent because it stands
  // at its root; M: and N: qualify but fall past the ninth place.
  for (int r = 10; r <= 19; ++r) rows.push_back(backend.RowText(shot, r).substr(27, 9));
  EXPECT_EQ(rows, (Names{" 1 D:\\IND", " 2 E:\\INE", " 3 F:\\INF", " 4 G:\\ING",
                         " 5 H:\\INH", " 6 I:\\INI", " 7 J:\\INJ", " 8 K:\\INK",
                         " 9 L:\\INL", std::string(9, ' ')}));
}

}  // namespace
}  // namespace nav

namespace nav {
namespace {

TEST_F(NavFixture, TypedHostPathsReachTheirDirectoryOrSayWhyNot) {
  const std::string root = tp.tree.root();
  struct Case {
    std::string typed;
    bool taken;
    std::string result;  // the DOS form, or the reason's code
    uint8_t code;
  };
  // The last part need not exist, as New Dir shows, but the directory before it must, so NOSUCH/x
  // is refused. A host path keeps the case of its last part (*.pas), while a DOS path comes back
  // in capitals (*.PAS).
  const Case cases[] = {
      {root + "/WORK", true, "C:\\WORK", 0},
      {root + "/WORK/SUB/", true, "C:\\WORK\\SUB", 0},
      {root + "/WORK/*.pas", true, "C:\\WORK\\*.pas", 0},
      {root + "/WORK/New Dir", true, "C:\\WORK\\New Dir", 0},
      {"./WORK/SUB", true, "C:\\WORK\\SUB", 0},
      {"c:\\work\\*.pas", true, "C:\\WORK\\*.PAS", 0},
      {"/proc", false, "", sys::dos::kInvalidDrive},
      {root + "/NOSUCH/x", false, "", sys::dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Cleared for each case so that the code checked below comes from this call and not from an
    // earlier refusal.
    p.state.dos = fileops::DosStatus{};
    std::string text = c.typed;
    EXPECT_EQ(TakeTypedPath(p, text), c.taken);
    if (c.taken) {
      EXPECT_EQ(text, c.result);
    }
    EXPECT_EQ(p.state.dos.ReportCode, c.code);
  }
}

TEST_F(NavFixture, TypeNewPathTakesAHostPathAndReportsOneOutsideEveryDrive) {
  tp.backend.PushChars(tp.tree.root() + "/WORK/SUB\r");
  TypeNewPath(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK\\SUB");
  EXPECT_EQ(tp.settings.FileMask.str(), "*.*");
  // Starts from a clear status, so the code at the end can only come from /proc/self, which lies
  // under no drive's root.
  p.state.dos = fileops::DosStatus{};
  tp.backend.PushChars("/proc/self\r");
  TypeNewPath(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK\\SUB");
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kInvalidDrive);
}

}  // namespace
}  // namespace nav
