// The directory the program ends in, handed to the shell through BV9_CHOOSEDIR.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Cuts the path the compiler was given for this file down to the source root. It has to be
// absolute, because the shell that loads contrib/bv9.sh from it runs in another directory.
std::string SourceDir() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind("/tests/e2e/"));
}

// The program started from a shell that reports its exit status afterwards.
Options FromShell(const testing_support::TempTree& drive, const std::string& chosen) {
  Options o;
  o.binary = "/bin/sh";
  // The first operand after the command string becomes $0, so the program's path needs no quoting
  // inside the script.
  o.args = {"-c", "\"$0\"; echo \"exit=$?\"", ProgramPath()};
  o.env = {{"BV9_DRIVE_C", drive.root()}, {"BV9_CHOOSEDIR", chosen}};
  o.cwd = drive.Path("START");
  return o;
}

TEST(ChosenDirectory, AFifoOrADirectoryIsNotWrittenAndTheExitSaysSoAtOnce) {
  for (const char* kind : {"fifo", "directory"}) {
    SCOPED_TRACE(kind);
    testing_support::TempTree drive;
    drive.File("START/a.txt");
    const std::string chosen = drive.Path("chosen");
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(chosen.c_str(), 0600), 0);
    } else {
      drive.Dir("chosen");
    }
    Session s(FromShell(drive, chosen));
    ASSERT_TRUE(s.WaitFor("Path:")) << s.Screen();
    s.WaitQuiet();
    s.Send("qy");
    // Opening a FIFO for writing normally blocks until a reader comes, and there is none here; the
    // short limit turns such a hang into a failure.
    ASSERT_TRUE(s.WaitFor("exit=3", 2000)) << s.Screen();
    EXPECT_TRUE(Contains(s.Screen(), "bv9: cannot write the directory to BV9_CHOOSEDIR")) << s.Screen();
    EXPECT_FALSE(Contains(s.Screen(), "Path:")) << "the terminal was handed back first";
  }
}

TEST(ChosenDirectory, ANameEndingInANewlineReachesTheShellWhole) {
  testing_support::TempTree drive;
  drive.File("START/a.txt");
  drive.File("bin/.keep");
  // Command substitution strips trailing line ends, so a wrapper that took the directory through a
  // plain $(...) would look for "nl" and not arrive.
  const std::string target = drive.Path("nl\n");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  ASSERT_EQ(symlink(ProgramPath().c_str(), drive.Path("bin/bv9").c_str()), 0);
  Options o;
  o.binary = "/bin/sh";
  o.args = {"-c",
            ". \"$1/contrib/bv9.sh\"; PATH=\"$2:$PATH\"; bv9 \"$3\"; "
            "if [ \"$PWD\" = \"$3\" ]; then echo arrived-whole; else echo arrived-elsewhere; fi",
            "sh", SourceDir(), drive.Path("bin"), target};
  o.env = {{"BV9_DRIVE_C", drive.root()}};
  o.cwd = drive.Path("START");
  Session s(o);
  ASSERT_TRUE(s.WaitFor("Path:")) << s.Screen();
  s.WaitQuiet();
  s.Send("q");
  ASSERT_TRUE(s.WaitFor("Quit into Current Directory")) << s.Screen();
  // The quit menu waits for a choice; c ends the program in the directory on show, which the
  // wrapper then changes to.
  s.Send("c");
  EXPECT_TRUE(s.WaitFor("arrived-whole")) << s.Screen();
}

}  // namespace
}  // namespace e2e
