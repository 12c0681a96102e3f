// The directory picker fw as a user meets it: alone, and run by bv9 for F9, the copy target and
// tree mode's M and D; the list and the disk are checked afterwards.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

// Text the picker has on its screen once it is drawn; the tests wait for it before they send keys.
constexpr const char* kPickerShown = "Enter choose";

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone. A failure of another kind also gives false.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct PickerDrive {
  // The member drive is built before this body runs, so it can be filled here. At the root the
  // picker lists alpha, beta and My Documents, in that order; the key sequences below count on it.
  PickerDrive() {
    drive.File("a.txt", "alpha");
    drive.Dir("alpha");
    drive.Dir("beta/inner");
    drive.Dir("My Documents/letters");
  }
  testing_support::TempTree drive;
};

// fw on its own, in the drive's root (or `cwd` below it).
std::unique_ptr<Session> StartPicker(const testing_support::TempTree& drive,
                                     std::vector<std::string> args = {}, int cols = 80,
                                     int rows = 25, const std::string& cwd = "") {
  Options o;
  o.binary = PickerPath();
  o.args = std::move(args);
  // Makes the drive's root C:\, so a host path below it such as beta/inner shows as C:\BETA\INNER.
  o.env["BV9_DRIVE_C"] = drive.root();
  o.cwd = drive.root() + (cwd.empty() ? "" : "/" + cwd);
  o.cols = cols;
  o.rows = rows;
  return std::make_unique<Session>(o);
}

// Gives -1 when the program is still running after five seconds or was ended by a signal. A real
// exit code lies between 0 and 255, so the two cannot be confused.
int ExitOf(Session& s) {
  int status = 0;
  if (!s.WaitExit(5000, status) || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Keys for the picker while bv9 waits for it, then bv9's list again.
void InPicker(Session& s, const std::string& keys) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(s.WaitFor(kPickerShown)) << s.Screen();
  // The picker reads these bytes, not bv9, so they must stay out of the count that WaitForKeyWait
  // compares with bv9's marks. Sent with Send, they would leave that wait running to its timeout.
  s.SendToChild(keys);
}

TEST(Picker, ShowsTheDrivesTreeWithHostNamesAndAliasesAndStartsOnTheWorkingDirectory) {
  PickerDrive d;
  auto s = StartPicker(d.drive, {}, 80, 24, "beta/inner");
  ASSERT_TRUE(s->WaitFor(kPickerShown)) << s->Screen();
  const std::string screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "C:\\")) << screen;
  EXPECT_TRUE(Contains(screen, "\u251C\u2500 alpha")) << screen;
  EXPECT_TRUE(Contains(screen, "My Documents  MYDOCU~1")) << screen;
  EXPECT_TRUE(Contains(screen, "\u2514\u2500 inner")) << screen;  // beta opened on the way
  EXPECT_FALSE(Contains(screen, "letters")) << screen;           // not opened: not read
  EXPECT_FALSE(Contains(screen, "a.txt")) << screen;
  // The row above the last one gives the selection twice, as the DOS path and as the host path.
  EXPECT_TRUE(Contains(s->Row(23), "C:\\BETA\\INNER  " + d.drive.Path("beta/inner")))
      << s->Row(23);
  EXPECT_TRUE(Contains(s->Row(1), "Fernwalk")) << screen;
  // The frame of the file manager's windows.
  EXPECT_EQ(s->Cell(1, 2).ch, U'\u2588') << screen;
  s->Send(keys::kEsc);
  // Exit code 1 means that nothing was chosen; a choice gives 0.
  EXPECT_EQ(ExitOf(*s), 1);
}

TEST(Picker, TheKeysMoveOpenAndCloseAndTypedNamesFindHostNamesAndAliases) {
  PickerDrive d;
  const std::string out = d.drive.Path("chosen.out");
  // Each case starts on the root. Typed letters jump to a name, so "bet", Right, Down opens beta
  // and steps onto inner, and "MYDOCU" finds My Documents by its alias. After "my", Right opens
  // the directory, the first Left closes it and the second goes up to the root.
  struct Case {
    const char* keys;
    std::string chosen;
  } cases[] = {
      {"bet\r", d.drive.Path("beta")},
      {"bet\x1b[C\x1b[B\r", d.drive.Path("beta/inner")},
      {"MYDOCU\x1b[C\x1b[B\r", d.drive.Path("My Documents/letters")},
      {"\x1b[F\x1b[H\x1b[B\r", d.drive.Path("alpha")},
      {"\x1b[6~\r", d.drive.Path("My Documents")},
      {"my\x1b[C\x1b[D\x1b[D\r", d.drive.root()},  // Left on a closed one goes up
      {"\x1b[B\x1b[A\r", d.drive.root()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto s = StartPicker(d.drive);
    ASSERT_TRUE(s->WaitFor(kPickerShown)) << s->Screen();
    // Run by a shell function, the picker writes where BV9_CHOOSEDIR says; alone, to stdout.
    s.reset();
    Options o;
    o.binary = PickerPath();
    o.env = {{"BV9_DRIVE_C", d.drive.root()}, {"BV9_CHOOSEDIR", out}};
    o.cwd = d.drive.root();
    Session picker(o);
    ASSERT_TRUE(picker.WaitFor(kPickerShown)) << picker.Screen();
    picker.Send(c.keys);
    EXPECT_EQ(ExitOf(picker), 0) << picker.Screen();
    // Every case uses the same file, so the exact match also requires each run to replace what the
    // one before it wrote.
    EXPECT_EQ(Slurp(out), c.chosen + "\n");
  }
}

TEST(Picker, MakesAndRemovesDirectoriesWithoutFollowingLinks) {
  PickerDrive d;
  testing_support::TempTree outside;
  outside.File("keep/precious.txt", "precious");
  d.drive.File("full/inner/x.txt", "x");
  // The link lies inside the directory that is removed below and points out of the drive. Removal
  // has to take the link and leave its target alone.
  ASSERT_EQ(::symlink(outside.Path("keep").c_str(), d.drive.Path("full/link").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{"/M/1", d.drive.Path("made one")}, 0},
      {{"/M/1" + d.drive.Path("made two")}, 0},  // run together
      {{"/M/1", d.drive.Path("made one")}, 0},   // already there
      {{"/M/1", d.drive.Path("no/such/parent")}, 2},
      {{"/R/1", d.drive.Path("full")}, 0},
      {{"/R/1", d.drive.Path("full")}, 0},  // gone already
      {{"/E", "/R/1", d.drive.Path("made two")}, 0},
      {{"/X"}, 2},
      {{"/R/1", d.drive.root()}, 2},  // a drive's root stays
  };
  // The cases share one disk and depend on their order: the third finds "made one" from the first,
  // the sixth finds full already gone, and the seventh removes what the second made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto s = StartPicker(d.drive, c.args);
    EXPECT_EQ(ExitOf(*s), c.exit) << s->Screen();
  }
  EXPECT_TRUE(Exists(d.drive.Path("made one")));
  EXPECT_FALSE(Exists(d.drive.Path("made two")));
  // /M/1 with a missing parent fails with 2 and must not leave part of the path behind.
  EXPECT_FALSE(Exists(d.drive.Path("no")));
  EXPECT_FALSE(Exists(d.drive.Path("full")));
  EXPECT_EQ(Slurp(outside.Path("keep/precious.txt")), "precious");
  EXPECT_EQ(Slurp(d.drive.Path("a.txt")), "alpha");
}

TEST(Picker, BelowEightyByTwentyFourItAsksForALargerTerminalAndQuitsChoosingNothing) {
  PickerDrive d;
  // One column too few; 80 by 24 is the smallest size that is accepted. The picker has to follow
  // changes of size in both directions while it runs.
  auto s = StartPicker(d.drive, {}, 79, 24);
  ASSERT_TRUE(s->WaitFor("please enlarge the terminal to 80x24")) << s->Screen();
  s->Resize(80, 24);
  ASSERT_TRUE(s->WaitFor(kPickerShown)) << s->Screen();
  s->Resize(70, 20);
  ASSERT_TRUE(s->WaitFor("please enlarge")) << s->Screen();
  s->Send("\x1bx");  // Alt-X
  EXPECT_EQ(ExitOf(*s), 1);
}

TEST(Picker, HelpTellsTheCommandLines) {
  PickerDrive d;
  auto s = StartPicker(d.drive, {"--help"});
  EXPECT_EQ(ExitOf(*s), 0);
  // Waiting after the exit works because WaitExit reads the remaining output before it returns,
  // and the emulated screen outlives the program.
  EXPECT_TRUE(s->WaitFor("/M/1 PATH")) << s->Screen();
}

TEST(PickerInBv9, F9ChoosesADirectoryAndTheListShowsIt) {
  PickerDrive d;
  d.drive.File("beta/inner/found.txt", "f");
  auto s = StartBv9(d.drive);
  s->Send(keys::kF9);
  InPicker(*s, "bet");
  // The prompt is still on the screen from the first call, so this second InPicker sends its keys
  // at once.
  InPicker(*s, std::string(keys::kRight) + keys::kDown + keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Path: C:\\BETA\\INNER\\*.*")) << s->Screen();
  EXPECT_TRUE(s->WaitFor("FOUND")) << s->Screen();
  EXPECT_TRUE(s->WaitForKeyWait()) << s->Screen();
}

TEST(PickerInBv9, EscInThePickerChangesNothing) {
  PickerDrive d;
  auto s = StartBv9(d.drive, {.cwd = "alpha"});
  s->Send(keys::kF9);
  // Moves the selection to beta first, so that Esc has a changed selection to throw away.
  InPicker(*s, "bet");
  InPicker(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitForKeyWait()) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\ALPHA\\*.*")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Requires Fernwalk")) << s->Screen();
}

TEST(PickerInBv9, EnterInTheCopyDialogChoosesTheTargetAndTheFileArrivesThere) {
  PickerDrive d;
  auto s = StartBv9(d.drive);
  ASSERT_TRUE(Contains(s->Screen(), "A.TXT")) << s->Screen();
  // The pointer starts on the first file after the directories.
  for (int i = 0; i < 8 && !Contains(s->Screen(), "\u25BAA.TXT"); ++i) Type(*s, keys::kDown);
  ASSERT_TRUE(Contains(s->Screen(), "\u25BAA.TXT")) << s->Screen();
  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor("Press Return to choose with Fernwalk.")) << s->Screen();
  s->Send(keys::kEnter);
  InPicker(*s, "MYDOCU");
  InPicker(*s, std::string(keys::kRight) + keys::kDown + keys::kEnter);
  // Looks at the disk and not at the screen for the end of the copy, about five seconds at most:
  // 50 rounds of 100 ms.
  for (int i = 0; i < 50 && !Exists(d.drive.Path("My Documents/letters/a.txt")); ++i) {
    s->WaitQuiet(100, 100);
  }
  EXPECT_EQ(Slurp(d.drive.Path("My Documents/letters/a.txt")), "alpha") << s->Screen();
  EXPECT_EQ(Slurp(d.drive.Path("a.txt")), "alpha");
  // Picking a target must not move the list, which is still on the root.
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*")) << s->Screen();
}

TEST(PickerInBv9, TreeModesMakeAndRemoveGoThroughThePicker) {
  PickerDrive d;
  d.drive.File("full/inner/deep.txt", "d");
  // A picker on PATH that notes its arguments and hands on to the built one.
  const std::string log = d.drive.Path("fw.log");
  // The script appends its arguments to the log as one line. With exec the real picker then takes
  // over the same process, so its terminal and exit code reach bv9 unchanged.
  d.drive.File("bin/fw", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log + "'\nexec '" +
                             PickerPath() + "' \"$@\"\n");
  ::chmod(d.drive.Path("bin/fw").c_str(), 0755);
  auto s = StartBv9(d.drive, {.env = {{"PATH", d.drive.Path("bin") + ":/usr/bin:/bin"}}});
  Type(*s, keys::kF7);
  Type(*s, "M");
  ASSERT_TRUE(Contains(s->Screen(), "Make Directory:")) << s->Screen();
  Type(*s, "newdir");
  Type(*s, keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Tree Mode Help")) << s->Screen();
  EXPECT_TRUE(Exists(d.drive.Path("newdir")));
  EXPECT_TRUE(Contains(Slurp(log), "/M/1 " + d.drive.Path("newdir"))) << Slurp(log);

  Type(*s, keys::kCtrlHome);
  // Goes down row by row until the pointer stands on FULL, since the row depends on what else is
  // in the tree. Ten steps bound the search, and the ASSERT after it keeps D from hitting another
  // directory.
  for (int i = 0; i < 10 && !Contains(s->Screen(), "-\u25BAFULL "); ++i) Type(*s, keys::kDown);
  ASSERT_TRUE(Contains(s->Screen(), "-\u25BAFULL ")) << s->Screen();
  Type(*s, "D");
  s->Send("Y");
  s->WaitQuiet(400, 4000);
  ASSERT_TRUE(s->WaitFor("Delete anyway?")) << s->Screen();
  // full is not empty, and the deletion needs this second Y after the first one.
  s->Send("Y");
  s->WaitQuiet(400, 4000);
  EXPECT_FALSE(Exists(d.drive.Path("full"))) << s->Screen();
  EXPECT_TRUE(Contains(Slurp(log), "/R/1 " + d.drive.Path("full"))) << Slurp(log);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(PickerInBv9, F9InTheEditedEntryOfTheDirectoryStackChoosesFromThere) {
  PickerDrive d;
  d.drive.File("alpha/here.txt", "h");
  auto s = StartBv9(d.drive);
  // Going from the root to BETA by typed path gives the directory stack its entry C:\, which is
  // edited below.
  Type(*s, keys::kF6);
  Type(*s, "C:\\BETA");
  Type(*s, keys::kEnter);
  ASSERT_TRUE(s->WaitFor("Path: C:\\BETA\\*.*")) << s->Screen();
  Type(*s, keys::kF8);
  ASSERT_TRUE(s->WaitFor("Choose Directory")) << s->Screen();
  Type(*s, keys::kTab);  // the one entry, C:\, to edit
  ASSERT_TRUE(s->WaitFor("Input new Path")) << s->Screen();
  s->Send(keys::kF9);
  InPicker(*s, "alp\r");
  ASSERT_TRUE(s->WaitFor("Path: C:\\ALPHA\\*.*")) << s->Screen();
  // Only alpha holds here.txt, so its name shows that the list was read again and not just the
  // path line changed.
  EXPECT_TRUE(s->WaitFor("HERE.TXT")) << s->Screen();
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(PickerInBv9, EscInThePickerOfTheCopyDialogCopiesNothing) {
  PickerDrive d;
  auto s = StartBv9(d.drive);
  for (int i = 0; i < 8 && !Contains(s->Screen(), "\u25BAA.TXT"); ++i) Type(*s, keys::kDown);
  ASSERT_TRUE(Contains(s->Screen(), "\u25BAA.TXT")) << s->Screen();
  Type(*s, "c");
  ASSERT_TRUE(s->WaitFor("Press Return to choose with Fernwalk.")) << s->Screen();
  s->Send(keys::kEnter);
  InPicker(*s, "bet");
  InPicker(*s, keys::kEsc);
  // Leaves time for a copy made by mistake to reach the disk before its absence is checked. beta
  // is where it would land, as the picker's selection stood there when Esc came.
  s->WaitQuiet(300, 2000);
  EXPECT_FALSE(Exists(d.drive.Path("beta/a.txt")));
  EXPECT_EQ(Slurp(d.drive.Path("a.txt")), "alpha");
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*")) << s->Screen();
}

}  // namespace
}  // namespace e2e
