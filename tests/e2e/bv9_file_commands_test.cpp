// Copy, move and delete as a user sees them: the Select Path dialog, the questions and progress
// popups, and the disk afterwards (names, bytes, stamps, attributes).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"
#include "e2e/list_rows.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

// Many copies and moves are checked against this exact value. Being even, it survives a file
// system that keeps stamps in two-second steps, and being long past, it cannot be mistaken for a
// copy stamped with the present time. Adding 3600 gives a destination one hour newer than its
// source.
constexpr time_t kOldStamp = 1'000'000'000;  // 2001-09-09, an even second

const char* const kDialogTitle = "* Select Path *";

// lstat looks at the name itself, so a symbolic link counts as present even when its target is
// gone. Every failure of the call reads as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike Exists. A failed call is recorded with the path but does not end the test:
// the caller gets a zeroed struct, and its comparisons then run against zeros.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Typed text arrives upper-cased, as in DOS; a name made from it is upper case on the host too.

// The rows the Select Path frame takes, top to bottom; 0 when it is not shown.
int DialogHeight(const Session& s) {
  // Rows count from 1, so 0 is free to mean that the title was not found. If several rows held the
  // title, the lowest one would win.
  int top = 0;
  for (int row = 1; row <= s.Rows(); ++row) {
    if (Contains(s.Row(row), kDialogTitle)) top = row;
  }
  if (top == 0) return 0;
  // The bottom edge is recognised by its left corner, a full block in column 16 followed by a
  // lower half block in column 17. With the title on row 5 and that corner on row 13 the result is
  // 8. The columns are fixed, so a frame drawn further left or right is not measured.
  for (int row = top + 1; row <= s.Rows(); ++row) {
    if (s.Cell(16, row).ch == U'\u2588' && s.Cell(17, row).ch == U'\u2584') return row - top;
  }
  // The title is there but no corner follows it. The value differs from 0 and from every real
  // height, so a half-drawn frame fails the height checks.
  return -1;
}

// C on the pointed file, the target typed and entered.
void CopyTo(Session& s, const std::string& target, const char* command = "c") {
  Type(s, command);
  // A failed ASSERT returns from this helper alone. The target is then not typed, and the calling
  // test carries on to its own checks.
  ASSERT_TRUE(s.WaitFor(kDialogTitle)) << s.Screen();
  Type(s, target);
  Type(s, keys::kEnter);
}

// A command has ended when the main loop draws the pointer again: every popup hides it.
bool PointerShown(const Session& s) {
  // Only the list rows are searched, and only column 3, so the same glyph elsewhere on the screen
  // does not count.
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    if (s.Cell(3, row).ch == U'\u25BA') return true;
  }
  return false;
}

// Gives up after 500 rounds without reporting anything; the checks that follow then fail on the
// screen they find. The last wait lets the rest of the screen settle, since the pointer may be
// drawn before it.
void WaitForPointer(Session& s) {
  for (int i = 0; i < 500 && !PointerShown(s); ++i) s.WaitQuiet(10, 20);
  s.WaitQuiet();
}

// Waiting first matters in both directions: an error box that comes late is still seen, and one
// that stays open keeps the pointer hidden until the rounds run out, so its text is on the screen
// when it is checked.
void ExpectNoErrorShown(Session& s) {
  WaitForPointer(s);
  EXPECT_FALSE(Contains(s.Screen(), "Error")) << s.Screen();
}

TEST(SelectPath, EightRowsWithOneDirectoryTenWithThePreviousOneAndF2TakesIt) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.Dir("sub");
  auto s = StartBv9(drive);

  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor(kDialogTitle)) << s->Screen();
  // With no earlier target there are no lines for F2 and F8. The second dialog below has both,
  // which makes it 10 rows high.
  EXPECT_EQ(DialogHeight(*s), 8) << s->Screen();
  const std::string shown = s->Screen();
  EXPECT_TRUE(Contains(shown, "Press F1 for Help"));
  EXPECT_TRUE(Contains(shown, "Press F5 for Drive List"));
  EXPECT_TRUE(Contains(shown, "Press Return to choose with Fernwalk."));
  EXPECT_TRUE(Contains(shown, "Copy A.TXT to Path:"));
  // The prompt lines up with the lines above it, after one blank.
  for (int row = 1; row <= s->Rows(); ++row) {
    const size_t at = s->Row(row).find("Copy A.TXT to Path:");
    // Rows without the prompt are passed over. The text was already found on the screen above, so
    // the loop does not pass merely because no row matched.
    if (at == std::string::npos) continue;
    EXPECT_EQ(s->Row(row - 2).find("Press Return"), at) << shown;
    EXPECT_EQ(s->Row(row).substr(at - 1, 1), " ") << shown;
  }
  EXPECT_FALSE(Contains(shown, "F2"));
  EXPECT_FALSE(Contains(shown, "F8"));
  Type(*s, "sub");
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha");
  ExpectNoErrorShown(*s);

  // The target has become the previous directory, below the current one.
  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor(kDialogTitle));
  EXPECT_EQ(DialogHeight(*s), 10) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Press F2 for: C:\\SUB")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Press F8 for Directory Stack"));
  ::unlink(drive.Path("sub/a.txt").c_str());
  // The first copy was removed just before this, so the file found afterwards can only come from
  // the F2 copy, and no overwrite question can get in the way.
  Type(*s, keys::kF2);
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha");
  EXPECT_EQ(ListedNames(*s), std::vector<std::string>{"A.TXT"});
}

TEST(SelectPath, APathTypedInAnyFormReachesItsDirectory) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.Dir("sub/deep");
  auto s = StartBv9(drive);
  // Each form has to resolve to C:\SUB. For example, .\sub\deep\.. goes down to C:\SUB\DEEP and
  // one step back up. The directory sub/deep exists on the disk for that form.
  for (const std::string form : {"sub", "SUB\\", "c:\\sub", ".\\sub\\deep\\..", "C:/SUB"}) {
    SCOPED_TRACE(form);
    CopyTo(*s, form);
    WaitForPointer(*s);
    EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha") << s->Screen();
    ExpectNoErrorShown(*s);
    ::unlink(drive.Path("sub/a.txt").c_str());
    // The canonical form is what the stack keeps.
    Type(*s, "c");
    EXPECT_TRUE(Contains(s->Screen(), "Press F2 for: C:\\SUB ")) << s->Screen();
    Type(*s, keys::kEsc);
  }
}

TEST(SelectPath, TheCurrentDirectoryInAnyFormIsRefusedWithoutAMessage) {
  testing_support::TempTree drive;
  drive.File("w/a.txt", "alpha");
  auto s = StartBv9(drive, {.cwd = "w"});
  for (const std::string form : {"C:\\W", ".", "c:\\w\\", "..\\W", "\\w"}) {
    SCOPED_TRACE(form);
    CopyTo(*s, form);
    WaitForPointer(*s);
    EXPECT_FALSE(Contains(s->Screen(), kDialogTitle));
    ExpectNoErrorShown(*s);
    EXPECT_EQ(Slurp(drive.Path("w/a.txt")), "alpha");
  }
  // Nothing was pushed: the next dialog still has no previous directory.
  Type(*s, "c");
  // Eight rows mean that no F2 and F8 lines were added, so five refused targets left the stack
  // empty.
  EXPECT_EQ(DialogHeight(*s), 8) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), kDialogTitle));
}

TEST(SelectPath, AMissingDirectoryIsMadeWithOneOrCopiedToAsAFileWithTwo) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  auto s = StartBv9(drive);

  CopyTo(*s, "newdir");
  // A copy of one file has two sensible readings of an unknown name, a directory to make or a file
  // to write, so this question offers both. The marked copy in the next test gets a plain yes or
  // no instead.
  ASSERT_TRUE(s->WaitFor("Directory NEWDIR doesn't Exist!")) << s->Screen();
  const std::string question = s->Screen();
  EXPECT_TRUE(Contains(question, "1 Make Directory: NEWDIR"));
  EXPECT_TRUE(Contains(question, "2 Copy to File: NEWDIR"));
  EXPECT_TRUE(Contains(question, "ESC Abort"));
  EXPECT_TRUE(Contains(question, "Select:"));
  Type(*s, "1");
  WaitForPointer(*s);
  // The new directory is upper case on the host because its name was typed, while the file inside
  // keeps the lower-case spelling of its source.
  EXPECT_EQ(Slurp(drive.Path("NEWDIR/a.txt")), "alpha") << s->Screen();
  ExpectNoErrorShown(*s);

  CopyTo(*s, "copy.txt");
  ASSERT_TRUE(s->WaitFor("Directory COPY.TXT doesn't Exist!"));
  Type(*s, "2");
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("COPY.TXT")), "alpha");
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"A.TXT", "COPY.TXT"}));
  // The new file joins the list on the screen without taking the pointer away from the source.
  EXPECT_EQ(PointedName(*s), "A.TXT");

  CopyTo(*s, "nothing");
  ASSERT_TRUE(s->WaitFor("Directory NOTHING doesn't Exist!"));
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Exists(drive.Path("NOTHING")));
  EXPECT_FALSE(Contains(s->Screen(), "doesn't Exist!"));
  ExpectNoErrorShown(*s);
}

TEST(SelectPath, AMarkedCopyAsksWhetherToMakeAMissingDirectory) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.File("b.txt", "beta");
  auto s = StartBv9(drive);
  // Marks every file in the list, which is what the last check of this test reads back as
  // highlighted.
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "made", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Directory MADE doesn't Exist!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Make new Directory? (Y/N)"));
  Type(*s, "y");
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("MADE/a.txt")), "alpha") << s->Screen();
  EXPECT_EQ(Slurp(drive.Path("MADE/b.txt")), "beta");
  // A marked copy that runs to its end leaves its marks in place, so the same files can go to
  // another target. A run stopped by an error behaves differently, as a later test shows.
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST(SelectPath, PrnCopiesToThePrinterWithoutAQuestion) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha\n");
  testing_support::TempTree spool;
  const std::string printer = spool.Path("printed");
  // The variable sends printer output to a file in a tree of its own, so it can be read back and
  // does not show up on the drive being listed.
  auto s = StartBv9(drive, {.env = {{"BV9_PRN", printer}}});
  for (const char* form : {"PRN", "LPT1"}) {
    CopyTo(*s, form);
    WaitForPointer(*s);
    // Allows extra time for the printed bytes to reach the file, which is read only after the
    // loop.
    s->WaitQuiet(200);
    EXPECT_FALSE(Contains(s->Screen(), "Exist!")) << s->Screen();
    ExpectNoErrorShown(*s);
  }
  // Both device names lead to the same printer, and the second job is added after the first
  // instead of replacing it.
  EXPECT_EQ(Slurp(printer), "alpha\nalpha\n");
  EXPECT_FALSE(Exists(drive.Path("PRN")));
}

TEST(SelectPath, F1ShowsTheHelpAndKeepsWhatWasTyped) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.Dir("sub");
  auto s = StartBv9(drive);
  Type(*s, "c");
  Type(*s, "su");
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("Choose Help")) << s->Screen();
  Type(*s, keys::kEsc);
  ASSERT_TRUE(s->WaitFor(kDialogTitle));
  EXPECT_TRUE(Contains(s->Screen(), " > SU")) << s->Screen();
  // Completes SU to SUB. Had the help screen cleared the field, the target would be B, and nothing
  // would arrive in sub.
  Type(*s, "b");
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha");
}

TEST(SelectPath, EnterOnAnEmptyFieldChoosesWithFernwalkOrEndsSilentlyWithoutIt) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.Dir("picked");
  auto s = StartBv9(drive, {.binary = LoneProgram()});
  Type(*s, "c");
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_FALSE(Contains(s->Screen(), kDialogTitle));
  ExpectNoErrorShown(*s);
  EXPECT_FALSE(Exists(drive.Path("picked/a.txt")));
  // The first session is dropped before a second one is started on the same drive tree.
  s.reset();

  // A picker that goes to "picked", or makes the directory it is given after /M/1.
  drive.File("bin/fw",
             "#!/bin/sh\n"
             "for last; do :; done\n"
             "case \"$*\" in *'/M/1'*) mkdir \"$last\"; exit;; esac\n"
             "printf '%s\\n' \"" + drive.Path("picked") + "\" > \"$BV9_CHOOSEDIR\"\n");
  ::chmod(drive.Path("bin/fw").c_str(), 0755);
  // Putting bin first in PATH lets the script stand in for the picker. Called without /M/1, it
  // writes the host path of picked into the file named by BV9_CHOOSEDIR, and the copy goes there.
  // Called with /M/1, it makes the directory given as its last argument and writes no choice.
  s = StartBv9(drive, {.env = {{"PATH", drive.Path("bin") + ":/usr/bin:/bin"}}});
  Type(*s, "c");
  Type(*s, keys::kEnter);
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("picked/a.txt")), "alpha") << s->Screen();
  // Choosing a target must not move the program itself: the list still shows the root of C:.
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*")) << s->Screen();
  ExpectNoErrorShown(*s);

  // The blank in the name checks that it reaches the picker as one argument. Split in two, the
  // last argument would be PICKER, and that directory would be made instead.
  CopyTo(*s, "by picker");
  ASSERT_TRUE(s->WaitFor("doesn't Exist!"));
  Type(*s, "1");
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("BY PICKER/a.txt")), "alpha") << s->Screen();
  ExpectNoErrorShown(*s);
}

TEST(SelectPath, AProgrammableFunctionKeyChoosesTheDirectoryItsCommandGoesTo) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.Dir("by key");
  // The quotes keep the path with its blank in one piece for cd. The key's command only changes
  // directory; the dialog takes the place where it ends up as the target.
  drive.File("bin/BV9.SET", "ALT-F1 = {NoCls}cd '" + drive.Path("by key") + "'\nGo there\n");
  auto s = StartBv9(drive, {.env = {{"PATH", drive.Path("bin") + ":/usr/bin:/bin"}}});
  Type(*s, "c");
  Type(*s, keys::AltF(1));
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("by key/a.txt")), "alpha") << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*")) << s->Screen();
  ExpectNoErrorShown(*s);
}

TEST(SelectPath, F5TakesADrivesDirectoryAndF8AnEntryOfTheStack) {
  testing_support::TempTree drive;
  testing_support::TempTree other;
  drive.File("a.txt", "alpha");
  drive.Dir("sub");
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", other.root()}}});
  Type(*s, "c");
  Type(*s, keys::kF5);
  ASSERT_TRUE(s->WaitFor("Choose Drive")) << s->Screen();
  Type(*s, "d");
  // Choosing a drive is a complete answer: no Enter follows, and the file lands in the root of the
  // tree that serves as D:.
  EXPECT_EQ(Slurp(other.Path("a.txt")), "alpha") << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*"));

  CopyTo(*s, "sub");
  WaitForPointer(*s);
  ::unlink(drive.Path("sub/a.txt").c_str());
  Type(*s, "c");
  Type(*s, keys::kF8);
  ASSERT_TRUE(s->WaitFor("Choose Directory")) << s->Screen();
  // The latest target stands first: D: was used before C:\SUB, yet C:\SUB is entry 1.
  EXPECT_TRUE(Contains(s->Screen(), "1 C:\\SUB"));
  Type(*s, "1");
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha") << s->Screen();
  ExpectNoErrorShown(*s);
}

TEST(FileCommands, CopyKeepsBytesStampAndTheEntrysAttributes) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha", kOldStamp);
  drive.File("run.sh", "#!/bin/sh\n", kOldStamp);
  ::chmod(drive.Path("a.txt").c_str(), 0444);
  ::chmod(drive.Path("run.sh").c_str(), 0755);
  drive.File("sys.dat", "system");
  const char systemArchive[] = "0x24";
  // Not every host file system accepts user attributes. When this call fails, the check of the
  // system bit is left out and the rest of the test still runs. The value 0x24 combines the DOS
  // archive bit 0x20 with the system bit 0x04.
  const bool xattrs = ::setxattr(drive.Path("sys.dat").c_str(), "user.DOSATTRIB", systemArchive,
                                 sizeof systemArchive, 0) == 0;
  drive.Dir("sub");
  auto s = StartBv9(drive);
  // One round for each file in the list: copy the pointed one, then step down to the next.
  for (int entry = 0; entry < 3; ++entry) {
    CopyTo(*s, "sub");
    WaitForPointer(*s);
    Type(*s, keys::kDown);
  }
  ExpectNoErrorShown(*s);
  if (xattrs) {
    char value[64] = {};
    // One byte of the zeroed buffer is held back, so the value stays terminated for strtoul
    // whatever its length.
    ASSERT_GT(::getxattr(drive.Path("sub/sys.dat").c_str(), "user.DOSATTRIB", value,
                         sizeof value - 1), 0);
    // Only the system bit is compared, so the copy may carry other attribute bits or spell the
    // number differently.
    EXPECT_NE(std::strtoul(value, nullptr, 16) & 0x04, 0u) << value << ": the system bit";
  }

  const struct stat copied = StatOf(drive.Path("sub/a.txt"));
  EXPECT_EQ(Slurp(drive.Path("sub/a.txt")), "alpha");
  EXPECT_EQ(copied.st_mtime, kOldStamp);
  // The mask 0222 covers the write bits of owner, group and others; none of them may appear on the
  // copy.
  EXPECT_EQ(copied.st_mode & 0222, 0u) << "read-only stays read-only";
  const struct stat script = StatOf(drive.Path("sub/run.sh"));
  EXPECT_EQ(script.st_mode & 0777, 0755u);
  EXPECT_EQ(script.st_mtime, kOldStamp);
  EXPECT_EQ(Slurp(drive.Path("a.txt")), "alpha");
}

TEST(FileCommands, MoveWithinADriveRenamesAndToAnotherDriveCopiesAndDeletes) {
  testing_support::TempTree drive;
  testing_support::TempTree other;
  drive.File("a.txt", "alpha", kOldStamp);
  drive.File("b.txt", "beta", kOldStamp);
  drive.File("c.txt", "stays");  // keeps the list, and its pointer, on screen
  ::chmod(drive.Path("b.txt").c_str(), 0444);
  drive.Dir("sub");
  // Taken before the move. Finding the same inode number under sub shows that the file was
  // renamed; a copy followed by a delete would have made a new one.
  const ino_t inode = StatOf(drive.Path("a.txt")).st_ino;
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", other.root()}}});

  CopyTo(*s, "sub", "m");
  WaitForPointer(*s);
  ExpectNoErrorShown(*s);
  EXPECT_FALSE(Exists(drive.Path("a.txt")));
  EXPECT_EQ(StatOf(drive.Path("sub/a.txt")).st_ino, inode);
  EXPECT_EQ(StatOf(drive.Path("sub/a.txt")).st_mtime, kOldStamp);
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"B.TXT", "C.TXT"}));

  // A read-only source leaves too.
  CopyTo(*s, "D:\\", "m");
  WaitForPointer(*s);
  ExpectNoErrorShown(*s);
  EXPECT_FALSE(Exists(drive.Path("b.txt")));
  EXPECT_EQ(Slurp(other.Path("b.txt")), "beta");
  EXPECT_EQ(StatOf(other.Path("b.txt")).st_mtime, kOldStamp);
  EXPECT_EQ(StatOf(other.Path("b.txt")).st_mode & 0222, 0u);
}

TEST(FileCommands, DeleteAsksForThePointedFile) {
  testing_support::TempTree drive;
  drive.File("a.txt", "alpha");
  drive.File("b.txt", "beta");
  auto s = StartBv9(drive);
  Type(*s, "d");
  ASSERT_TRUE(s->WaitFor("Delete A.TXT? (Y/N)")) << s->Screen();
  Type(*s, "n");
  EXPECT_TRUE(Exists(drive.Path("a.txt")));
  Type(*s, "d");
  Type(*s, "y");
  WaitForPointer(*s);
  EXPECT_FALSE(Exists(drive.Path("a.txt")));
  EXPECT_EQ(ListedNames(*s), std::vector<std::string>{"B.TXT"});
  ExpectNoErrorShown(*s);
}

TEST(FileCommands, DeletingMarkedFilesKeepsThePointerByName) {
  testing_support::TempTree drive;
  for (const char* name : {"a", "b", "c", "d", "e"}) drive.File(name, name);
  auto s = StartBv9(drive);
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);  // marks B, moves to C
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);  // marks D, moves to E
  Type(*s, keys::kUp);
  Type(*s, keys::kUp);     // on C
  // The checks below rely on this starting point: B and D marked, with the pointer on the unmarked
  // C between them.
  ASSERT_EQ(PointedName(*s), "C");
  Type(*s, keys::kAltD);
  ASSERT_TRUE(s->WaitFor("Ready to Delete Marked Files? (Y/N)")) << s->Screen();
  Type(*s, "y");
  WaitForPointer(*s);
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"A", "C", "E"}));
  // C has moved from the third row to the second. A pointer kept by row number would now stand on
  // E.
  EXPECT_EQ(PointedName(*s), "C");
  EXPECT_FALSE(Exists(drive.Path("b")));
  EXPECT_FALSE(Exists(drive.Path("d")));
  EXPECT_TRUE(Exists(drive.Path("c")));

  // A pointed entry that goes leaves the pointer on the name after it.
  Type(*s, keys::kRight);  // marks C, moves to E
  Type(*s, keys::kUp);
  Type(*s, keys::kAltD);
  Type(*s, "y");
  WaitForPointer(*s);
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"A", "E"}));
  EXPECT_EQ(PointedName(*s), "E");
}

TEST(FileCommands, EscStopsAMarkedDeleteAndTheListStaysInStepWithTheDisk) {
  testing_support::TempTree drive;
  constexpr int kFiles = 120;
  // Starting at 1000 gives all the names the same length, f1000 to f1119. The number of files is
  // meant to keep the delete running long enough for Esc to catch it.
  for (int i = 0; i < kFiles; ++i) drive.File("f" + std::to_string(1000 + i), "x");
  auto s = StartBv9(drive);
  Type(*s, keys::kCtrlRight);
  Type(*s, keys::kAltD);
  ASSERT_TRUE(s->WaitFor("Ready to Delete Marked Files? (Y/N)"));
  s->Send("y");
  ASSERT_TRUE(s->WaitFor("* Deleting *"));
  // Lets some files go before Esc is sent. The checks need a run stopped in the middle, with at
  // least one file deleted and at least one left.
  s->WaitQuiet(200, 400);
  s->Send(keys::kEsc);
  WaitForPointer(*s);
  EXPECT_FALSE(Contains(s->Screen(), "Deleting"));
  int left = 0;
  for (int i = 0; i < kFiles; ++i) left += Exists(drive.Path("f" + std::to_string(1000 + i)));
  EXPECT_GT(left, 0);
  EXPECT_LT(left, kFiles);
  // The count is padded with blanks to seven places: with 57 files left, five blanks come before
  // 57, and 57 follows again after the bar. It is compared with the files counted on the disk, so
  // a list that was not updated fails here.
  EXPECT_TRUE(Contains(s->Screen(), "Files:  [" + std::string(7 - std::to_string(left).size(), ' ') +
                                        std::to_string(left) + " | " + std::to_string(left)))
      << s->Screen();
}

// A file that not even root may delete, for as long as the guard lives.
class Immutable {
 public:
  // set_ becomes true only when the flag was really put on, so the destructor does not touch a
  // file that this guard failed to lock, and the test can skip itself.
  explicit Immutable(const std::string& path) : path_(path) { set_ = Flag(true); }
  ~Immutable() {
    if (set_) Flag(false);
  }
  bool set() const { return set_; }

 private:
  bool Flag(bool on) {
    // Opened for reading only, because an immutable file refuses to be opened for writing, and the
    // same function has to take the flag off again.
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes. If the read fails,
    // ok stops the second ioctl, which would otherwise write back a set built from 0.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  std::string path_;
  bool set_ = false;
};

TEST(FileCommands, AMarkedDeleteStopsAtAFileThatCannotBeDeleted) {
  testing_support::TempTree drive;
  for (const char* name : {"a", "b", "c"}) drive.File(name, name);
  // Declared after the tree, so it is destroyed first: the flag is off again by the time the tree
  // removes its files.
  Immutable locked(drive.Path("b"));
  if (!locked.set()) GTEST_SKIP() << "this file system has no immutable files";
  auto s = StartBv9(drive);
  Type(*s, keys::kCtrlRight);
  Type(*s, keys::kAltD);
  Type(*s, "y");
  ASSERT_TRUE(s->WaitFor("Error")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Deleting File")) << s->Screen();
  Type(*s, " ");
  WaitForPointer(*s);
  EXPECT_FALSE(Exists(drive.Path("a")));
  EXPECT_TRUE(Exists(drive.Path("b")));
  EXPECT_TRUE(Exists(drive.Path("c")));
  // A went before the error, B refused, and C was never tried. Both remaining files keep their
  // marks.
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"B", "C"}));
}

TEST(FileCommands, AMarkedCopyStoppedByAnErrorUnmarksOnlyWhatItCopied) {
  testing_support::TempTree drive;
  for (const char* name : {"a", "b", "c"}) drive.File(name, std::string(name) + " data");
  drive.Dir("one");
  drive.Dir("two");
  auto s = StartBv9(drive);
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "one", keys::kAltC);
  WaitForPointer(*s);
  ExpectNoErrorShown(*s);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(Slurp(drive.Path(std::string("one/") + name)), std::string(name) + " data");
  }
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"A", "B", "C"}));

  // B vanishes between marking and copying.
  ::unlink(drive.Path("b").c_str());
  // B is still listed and marked although it is gone from the disk, so the run copies A, fails on
  // B and ends before C.
  CopyTo(*s, "two", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("File not Found!")) << s->Screen();
  EXPECT_EQ(Slurp(drive.Path("two/a")), "a data");
  EXPECT_FALSE(Exists(drive.Path("two/b")));
  EXPECT_FALSE(Exists(drive.Path("two/c")));
  Type(*s, " ");
  WaitForPointer(*s);
  // Only A, which was copied, loses its mark. The marks left are exactly the files that still need
  // copying.
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"B", "C"})) << s->Screen();
}

TEST(FileCommands, AMarkedMoveTakesEachEntryOutOfTheList) {
  testing_support::TempTree drive;
  testing_support::TempTree other;
  for (const char* name : {"a", "b", "c"}) drive.File(name, name, kOldStamp);
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", other.root()}}});
  // Marks A and moves to B; Down goes to C, and the next Right marks it. B stays unmarked between
  // two entries that leave the list.
  Type(*s, keys::kRight);
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);
  CopyTo(*s, "d:\\", keys::kAltM);
  WaitForPointer(*s);
  ExpectNoErrorShown(*s);
  EXPECT_EQ(ListedNames(*s), std::vector<std::string>{"B"});
  EXPECT_EQ(Slurp(other.Path("a")), "a");
  EXPECT_EQ(Slurp(other.Path("c")), "c");
  EXPECT_EQ(StatOf(other.Path("c")).st_mtime, kOldStamp);
  EXPECT_FALSE(Exists(drive.Path("a")));
  EXPECT_FALSE(Exists(drive.Path("c")));
  EXPECT_TRUE(Exists(drive.Path("b")));
}

TEST(FileCommands, OverwriteAllInAMarkedRunAsksOnceAndTheNextCopyAsksAgain) {
  testing_support::TempTree drive;
  for (const char* name : {"a", "b", "c"}) {
    drive.File(name, std::string("new ") + name, kOldStamp);
    // The destination is an hour newer than its source, which brings up the warning that the
    // source is older.
    drive.File(std::string("sub/") + name, "old", kOldStamp + 3600);
  }
  auto s = StartBv9(drive);
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "sub", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Overwrite Warning")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "is Older than the destination"));
  EXPECT_TRUE(Contains(s->Screen(), "C - OverWrite all Files"));
  Type(*s, "c");
  WaitForPointer(*s);
  EXPECT_FALSE(Contains(s->Screen(), "Overwrite Warning")) << s->Screen();
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(Slurp(drive.Path(std::string("sub/") + name)), std::string("new ") + name);
  }

  // The run's "all" is over: a single copy asks again, without the third answer.
  drive.File("sub/a", "old", kOldStamp + 3600);
  CopyTo(*s, "sub");
  ASSERT_TRUE(s->WaitFor("Overwrite Warning")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "OverWrite all Files"));
  // Answers that the existing file is to be kept, which the unchanged content confirms.
  Type(*s, "a");
  WaitForPointer(*s);
  EXPECT_EQ(Slurp(drive.Path("sub/a")), "old");
}

TEST(FileCommands, EscAsAnOverwriteAnswerStopsAMarkedCopyAndAMarkedMove) {
  testing_support::TempTree drive;
  for (const char* name : {"a", "b", "c"}) drive.File(name, std::string("new ") + name, kOldStamp);
  drive.File("sub/b", "old", kOldStamp + 3600);
  auto s = StartBv9(drive);
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "sub", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Overwrite Warning")) << s->Screen();
  Type(*s, keys::kEsc);
  WaitForPointer(*s);
  // A has no counterpart in sub and is copied without a question. The question comes at B, and Esc
  // there ends the whole run, so C is not reached.
  EXPECT_EQ(Slurp(drive.Path("sub/a")), "new a");
  EXPECT_EQ(Slurp(drive.Path("sub/b")), "old");
  EXPECT_FALSE(Exists(drive.Path("sub/c")));
  ExpectNoErrorShown(*s);
  // Esc at the question leaves every mark in place, even that of A, which was copied. After an
  // error the copied files lose theirs.
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"A", "B", "C"}));

  // The copy of A in sub now bears the same stamp as its source, and the move replaces it without
  // asking. The warning is therefore about B again, and only A has left the list.
  CopyTo(*s, "sub", keys::kAltM);
  ASSERT_TRUE(s->WaitFor("Overwrite Warning")) << s->Screen();
  Type(*s, keys::kEsc);
  WaitForPointer(*s);
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"B", "C"}));
  EXPECT_FALSE(Exists(drive.Path("a")));
  EXPECT_EQ(Slurp(drive.Path("sub/a")), "new a");
  EXPECT_EQ(Slurp(drive.Path("sub/b")), "old");
  EXPECT_EQ(Slurp(drive.Path("b")), "new b");
  EXPECT_FALSE(Exists(drive.Path("sub/c")));
  ExpectNoErrorShown(*s);
}

// Two names that differ only in case are one name on exFAT: the second asks before it replaces
// the first, and kept there it stays at its source.
TEST(FileCommands, AMarkedMoveOntoADriveThatFoldsCaseAsksBeforeTheSecondSpellingReplacesTheFirst) {
  testing_support::TempTree drive;
  drive.File("Readme.md", "first", kOldStamp);
  drive.File("readme.MD", "second", kOldStamp);
  testing_support::ExfatImage exfat(drive.root() + "-x", 8 << 20);
  if (!exfat.ok()) GTEST_SKIP() << exfat.why();
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", exfat.path()}}});
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "d:\\", keys::kAltM);
  ASSERT_TRUE(s->WaitFor("Overwrite Warning")) << s->Screen();
  Type(*s, "a");
  WaitForPointer(*s);
  ExpectNoErrorShown(*s);
  std::vector<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(exfat.path())) {
    there.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(there.size(), 1u);
  const std::string arrived = Slurp(exfat.path() + "/" + there[0]);
  // Which spelling is moved first is not laid down. The test reads which content arrived and
  // expects the other file, with its own content, still at the source.
  const std::string kept = arrived == "first" ? "readme.MD" : "Readme.md";
  EXPECT_EQ(Slurp(drive.Path(kept)), arrived == "first" ? "second" : "first");
  EXPECT_EQ(ListedNames(*s).size(), 1u) << s->Screen();
}

// A drive on a 64 KiB file system, unmounted afterwards.
class SmallDrive {
 public:
  // The tree is built before this body runs, so its root exists as the mount point. A refused
  // mount leaves mounted_ false, and the tests then skip.
  SmallDrive() {
    if (::mount("tmpfs", tree_.root().c_str(), "tmpfs", 0, "size=64k") == 0) mounted_ = true;
  }
  ~SmallDrive() {
    // Runs before tree_ is destroyed, so the small file system is off the directory when the tree
    // is cleaned up.
    if (mounted_) ::umount(tree_.root().c_str());
  }
  bool mounted() const { return mounted_; }
  const testing_support::TempTree& tree() const { return tree_; }

 private:
  testing_support::TempTree tree_;
  bool mounted_ = false;
};

TEST(FileCommands, TheSpaceQuestionStopsAOneFileCopyWithAMessageAndAMarkedOneSilently) {
  SmallDrive small;
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused";
  testing_support::TempTree drive;
  drive.File("big", std::string(200 * 1024, 'x'));
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", small.tree().root()}}});

  CopyTo(*s, "D:\\");
  ASSERT_TRUE(s->WaitFor("k on Destination.")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "200k Marked 64k on Destination.")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Want to Copy Anyway? (Y/N)"));
  Type(*s, "n");
  // The error box cuts its line at the frame.
  ASSERT_TRUE(s->WaitFor("Error: Not Enough Room on Destina")) << s->Screen();
  Type(*s, " ");
  EXPECT_FALSE(Exists(small.tree().Path("big")));

  // Marks the file, since the marked copy below works on marks and not on the pointer.
  Type(*s, "+");
  CopyTo(*s, "D:\\", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Want to Copy Anyway? (Y/N)")) << s->Screen();
  Type(*s, "n");
  // Leaves time for an error box or a progress popup to come up, so that their absence means
  // something.
  s->WaitQuiet(300);
  ExpectNoErrorShown(*s);
  EXPECT_FALSE(Contains(s->Screen(), "Copying"));

  // Going on anyway fills the disk: the partial copy is gone and the error is shown.
  CopyTo(*s, "D:\\", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Want to Copy Anyway? (Y/N)"));
  Type(*s, "y");
  ASSERT_TRUE(s->WaitFor("Output Disk Full!")) << s->Screen();
  EXPECT_FALSE(Exists(small.tree().Path("big")));
  Type(*s, " ");
  WaitForPointer(*s);
  // The file did not arrive, so it keeps its mark.
  EXPECT_EQ(HighlightedNames(*s), std::vector<std::string>{"BIG"});
}

TEST(FileCommands, TheSpaceQuestionCountsAFileOfMoreThanFourGigabytesWhole) {
  SmallDrive small;
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused";
  testing_support::TempTree drive;
  drive.File("huge");
  // Sparse: 4 GiB and 8 KiB, which a 32-bit size would take for 8 KiB.
  ASSERT_EQ(::truncate(drive.Path("huge").c_str(), (off_t{4} << 30) + 8 * 1024), 0);
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", small.tree().root()}}});

  CopyTo(*s, "D:\\");
  ASSERT_TRUE(s->WaitFor("Want to Copy Anyway? (Y/N)")) << s->Screen();
  // 4 GiB is 4194304 KiB, and the extra 8 KiB make 4194312. Cut to 32 bits the size would read 8k,
  // which fits into 64k, and the question would not be asked.
  EXPECT_TRUE(Contains(s->Screen(), "4194312k Marked 64k on Destination.")) << s->Screen();
  Type(*s, "n");
  ASSERT_TRUE(s->WaitFor("Error: Not Enough Room on Destina")) << s->Screen();
  Type(*s, " ");
  EXPECT_FALSE(Exists(small.tree().Path("huge")));
}

TEST(FileCommands, AMarkedCopyOntoAFullDiskUnmarksTheCopiesMadeBeforeIt) {
  SmallDrive small;
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused";
  testing_support::TempTree drive;
  // Three files of 24 KiB need 72 KiB, more than the drive holds. Two of them take 48 KiB, so the
  // disk fills up while the third is being written. Each file is filled with its own letter, so
  // its content can be told apart.
  for (const char* name : {"a", "b", "c"}) drive.File(name, std::string(24 * 1024, name[0]));
  auto s = StartBv9(drive, {.env = {{"BV9_DRIVE_D", small.tree().root()}}});
  Type(*s, keys::kCtrlRight);
  CopyTo(*s, "D:\\", keys::kAltC);
  ASSERT_TRUE(s->WaitFor("Want to Copy Anyway? (Y/N)")) << s->Screen();
  Type(*s, "y");
  ASSERT_TRUE(s->WaitFor("Output Disk Full!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Writing File"));
  Type(*s, " ");
  WaitForPointer(*s);
  EXPECT_EQ(HighlightedNames(*s), std::vector<std::string>{"C"}) << s->Screen();
  EXPECT_EQ(Slurp(small.tree().Path("a")), std::string(24 * 1024, 'a'));
  EXPECT_EQ(Slurp(small.tree().Path("b")), std::string(24 * 1024, 'b'));
  EXPECT_FALSE(Exists(small.tree().Path("c")));
  int entries = 0;
  // Counts everything in the root under whatever name, so a leftover of the failed third copy is
  // noticed even if it is not called c.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(small.tree().root())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "a partial or temporary file was left";
}

}  // namespace
}  // namespace e2e
