// What a new user meets with the factory settings: E, V and P on a host without the DOS programs
// the settings name, {Marked} keys in a directory the user cannot write, an install over a copy
// with saved settings, and Q then C without the shell function.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

using testing_support::TempTree;

// Lets the program start other programs on a small host tree and learns what it started from a
// record file instead of from the screen. FirstUseDrive puts shell scripts first on PATH; they
// append their name and arguments to record.out, and WaitUntil polls that file until the expected
// run shows up. The last two tests do without it: one installs the program twice around a saved
// setting, the other runs it under a shell that outlives it.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Writes an executable script into bin, where the PATH set by FirstUseDrive::Start finds it ahead
// of a host program of the same name.
void Script(TempTree& tree, const std::string& name, const std::string& body) {
  tree.File("bin/" + name, "#!/bin/sh\n" + body);
  ::chmod(tree.Path("bin/" + name).c_str(), 0755);
}

// A drive whose bin directory (first on PATH) holds "record", which appends "[name arg...]" to
// record.out; no ME.EXE or PATCH.EXE anywhere, as on a fresh Linux host.
struct FirstUseDrive {
  FirstUseDrive() {
    // The name comes from $0, so a symbolic link to record logs the name it was called by: through
    // a link ed-editor with notes.txt the line is "[ed-editor notes.txt]". The file is appended
    // to, so several runs stay apart as lines in the order they ran.
    Script(tree, "record", "printf '[%s' \"$(basename \"$0\")\" >> \"$RECORD\"\n"
                           "for a in \"$@\"; do printf ' %s' \"$a\" >> \"$RECORD\"; done\n"
                           "printf ']\\n' >> \"$RECORD\"\n");
    // The sole file in work, so the pointer is on it from the start and E, V and P need no moving
    // first.
    tree.File("work/notes.txt", "first line of the notes\n");
  }
  std::string Out() const { return tree.Path("record.out"); }
  // PATH and RECORD replace what the caller passed under those names; other variables go through
  // as given. /usr/bin and /bin stay on PATH because the scripts themselves need basename, stat
  // and cat.
  std::unique_ptr<Session> Start(std::map<std::string, std::string> env = {},
                                 const std::string& cwd = "work") {
    env["PATH"] = tree.Path("bin") + ":/usr/bin:/bin";
    env["RECORD"] = Out();
    Bv9Start start;
    start.cwd = cwd;
    start.env = env;
    return StartBv9(tree, start);
  }
  TempTree tree;
};

// Waits in steps of 20 ms, so 5000 ms allows 250 looks at the condition. The record can be
// complete before bv9 has its screen back; therefore success also waits for the main screen, and
// the caller can read it or type on at once.
bool WaitUntil(Session& s, const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) {
      s.WaitFor(kReady, 5000);
      s.WaitQuiet();
      return true;
    }
    s.WaitQuiet(20, 20);
  }
  // One more look, for a condition that came true during the last step.
  return done();
}

TEST(FirstUse, EWithTheFactoryEditorRunsTheUsersEditorOnThePointedFile) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string ran;
  };
  // With EDITOR alone that one runs; with both set, VISUAL goes first.
  const Case cases[] = {
      {{{"EDITOR", "ed-editor"}}, "[ed-editor notes.txt]\n"},
      {{{"VISUAL", "ed-visual"}, {"EDITOR", "ed-editor"}}, "[ed-visual notes.txt]\n"},
  };
  for (const Case& c : cases) {
    // A new drive for each case, as record.out grows with each run and the comparison is with the
    // whole file.
    FirstUseDrive d;
    // Both names exist in both cases, so a wrong choice shows up as the wrong name in the record
    // and not as a missing program.
    for (const char* name : {"ed-editor", "ed-visual"}) {
      ::symlink(d.tree.Path("bin/record").c_str(), d.tree.Path(std::string("bin/") + name).c_str());
    }
    SCOPED_TRACE(c.ran);
    auto s = d.Start(c.env);
    Type(*s, "e");
    ASSERT_TRUE(WaitUntil(*s, [&] { return !Slurp(d.Out()).empty(); })) << s->Screen();
    EXPECT_EQ(Slurp(d.Out()), c.ran);
    EXPECT_FALSE(Contains(s->Screen(), "not found")) << s->Screen();
  }
}

TEST(FirstUse, VWithTheFactoryViewerShowsTheFileInTheViewerOrThePager) {
  {
    // Without PAGER in the start's settings the program's own viewer opens, known by its "ESC to
    // Exit". The inner block ends this session and its drive before the pager case begins.
    FirstUseDrive d;
    auto s = d.Start();
    Type(*s, "v");
    EXPECT_TRUE(s->WaitFor("first line of the notes")) << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), "ESC to Exit")) << s->Screen();
    Type(*s, keys::kEsc);
    EXPECT_TRUE(s->WaitFor(kReady));
  }
  FirstUseDrive d;
  ::symlink(d.tree.Path("bin/record").c_str(), d.tree.Path("bin/pager").c_str());
  auto s = d.Start({{"PAGER", "pager"}});
  Type(*s, "v");
  ASSERT_TRUE(WaitUntil(*s, [&] { return !Slurp(d.Out()).empty(); })) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[pager notes.txt]\n");
}

TEST(FirstUse, PWithTheFactoryPatchProgramSaysSoAndStartsNothingThatWaitsOnTheTerminal) {
  FirstUseDrive d;
  // GNU patch given a file reads the diff from the terminal; this one does the same, and tells.
  Script(d.tree, "patch", "echo started >> \"$RECORD\"\ncat > /dev/null\n");
  auto s = d.Start();
  Type(*s, "p");
  EXPECT_TRUE(s->WaitFor("Error: No Patch Program Set!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Running Program")) << s->Screen();
  // Gives a patch started by mistake time to write its record; checking at once could miss it.
  s->WaitQuiet(300);
  // The script writes "started" before it reads its input, so no record file means that it did not
  // run at all.
  EXPECT_FALSE(Exists(d.Out())) << Slurp(d.Out());
  Type(*s, keys::kEsc);
  EXPECT_TRUE(Contains(s->Screen(), kReady)) << s->Screen();
}

TEST(FirstUse, AMarkedKeyInADirectoryTheUserCannotWriteRunsOncePerMarkedFile) {
  FirstUseDrive d;
  d.tree.Dir("tmp");
  d.tree.Dir("work/ro");
  // Stays null for an ordinary user, and the later steps tell by that which way the directory is
  // to be closed.
  std::unique_ptr<testing_support::SmallTmpfs> mount;
  const std::string ro = d.tree.Path("work/ro");
  if (::geteuid() == 0) {
    // Root writes into any directory; a read-only mount refuses it as well.
    mount = std::make_unique<testing_support::SmallTmpfs>(ro, 1 << 20);
    if (!mount->ok()) GTEST_SKIP() << mount->why();
  }
  // Made after the mount, which would hide files put there earlier, and before the directory is
  // closed to writing.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    std::ofstream(ro + "/" + name) << name;
  }
  if (mount) {
    // A remount changes the flags of the mounted file system and leaves the three files in place.
    ASSERT_EQ(::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  } else {
    ::chmod(ro.c_str(), 0555);
  }
  // Logs the mode and path of its argument while the list file still exists; after the run it is
  // too late to look.
  Script(d.tree, "inspect", "stat -c '[%a %n]' \"$1\" >> \"$RECORD\"\n");
  // Each key takes two lines, the command and then its description. {Marked} hands over a file
  // name, {ListFile} the path of a file made for the run.
  d.tree.File("bin/BV9.SET",
              "ALT-F2 = record {Marked}\nRecord marked\nALT-F3 = inspect {ListFile}\nInspect\n"
              "ALT-F4 = inspect {ListFile} {NoCls}\nInspect in place\n");
  auto s = d.Start({{"TMPDIR", d.tree.Path("tmp")}}, "work/ro");
  Type(*s, keys::kRight);  // marks A.TXT and moves on
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);  // marks C.TXT
  Type(*s, keys::AltF(2));
  // "[record a.txt]" and its newline are 15 characters, so 30 means that both marked files have
  // been run.
  ASSERT_TRUE(WaitUntil(*s, [&] { return Slurp(d.Out()).size() >= 2 * 15; })) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[record a.txt]\n[record c.txt]\n") << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Access Denied")) << s->Screen();

  Type(*s, keys::AltF(3));
  // Mode 600 gives the list file to its owner alone, and the path shows it went to TMPDIR, not to
  // the closed directory.
  const std::string listed = "[600 " + d.tree.Path("tmp") + "/BV9-";
  ASSERT_TRUE(WaitUntil(*s, [&] { return Contains(Slurp(d.Out()), listed); }))
      << Slurp(d.Out()) << s->Screen();
  const std::string out = Slurp(d.Out());
  // Skips the 5 characters of "[600 " and stops before the last bracket. In "[600 /t/BV9-x.TMP]"
  // the bracket is at 17, and 17 - 0 - 5 = 12 is the length of the path.
  const std::string path = out.substr(out.find(listed) + 5, out.rfind(']') - out.find(listed) - 5);
  EXPECT_TRUE(path.ends_with(".TMP")) << path;
  EXPECT_FALSE(Exists(path)) << "the list file is removed after the run";
  EXPECT_FALSE(Exists(ro + "/BV9.TMP"));

  // A list file of a run that keeps the screen is removed at the next command, or at the end.
  Type(*s, keys::AltF(4));
  // ALT-F3 has left one such entry already, so the search goes on one character past the first
  // match to find the second.
  ASSERT_TRUE(WaitUntil(*s, [&] {
    const std::string now = Slurp(d.Out());
    return now.find(listed, now.find(listed) + 1) != std::string::npos;
  })) << Slurp(d.Out()) << s->Screen();
  // Send and not Type, because a program that ends does not come back to wait for a key.
  s->Send(keys::kAltX);
  int status = -1;
  ASSERT_TRUE(s->WaitExit(5000, status)) << s->Screen();
  EXPECT_EQ(testing_support::HostNames(d.tree.Path("tmp")), std::vector<std::string>{})
      << "no list file is left in the temporary directory";
  if (mount) ::umount(ro.c_str());
}

#if defined(BV9_CMAKE_COMMAND) && defined(BV9_BUILD_DIR)
// cmake --install from the build directory of these tests, to a prefix in the temporary tree.
std::string Install(const std::string& prefix) {
  // The log lies beside the prefix, so it is not among the installed files.
  const std::string log = prefix + ".log";
  const std::string command = std::string("'") + BV9_CMAKE_COMMAND + "' --install '" +
                              BV9_BUILD_DIR + "' --prefix '" + prefix + "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string text = Slurp(log);
  // Failure is marked in the text itself; callers test for the leading "failed" and can print the
  // rest as the reason.
  return status == 0 ? text : "failed: " + text;
}

TEST(FirstUse, AnInstallOverACopyWithSavedSettingsKeepsThem) {
  TempTree drive;
  drive.File("WORK/A.TXT", "a");
  const std::string prefix = drive.Path("prefix");
  const std::string first = Install(prefix);
  ASSERT_FALSE(first.starts_with("failed")) << first;
  const std::string installed = prefix + "/bin/bv9";
  // The setting is saved into the installed program file, the very file that the second install
  // replaces.
  SaveOverwriteMode3(drive, {.cwd = "WORK", .binary = installed});
  const std::string second = Install(prefix);
  ASSERT_FALSE(second.starts_with("failed")) << second;
  // CMake says "Installing" for a file it copies and "Up-to-date" for one it leaves, so this line
  // proves that the copy took place.
  EXPECT_TRUE(Contains(second, "Installing: " + installed)) << "the new program replaced the old\n"
                                                           << second;
  EXPECT_TRUE(Contains(second, "Kept the settings")) << second;
  auto s = OpenSetup(drive, {.cwd = "WORK", .binary = installed});
  Type(*s, "o");
  EXPECT_TRUE(s->WaitFor("Overwrite Mode (1,2,3): 3")) << s->Screen();
}
#endif

TEST(FirstUse, QuitIntoTheCurrentDirectoryWithoutTheShellFunctionSaysHowToLoadIt) {
  TempTree drive;
  drive.File("START/a.txt");
  drive.Dir("OTHER");
  Options o;
  o.binary = "/bin/sh";
  // The program path becomes $0 of the shell's script. The shell lives on after bv9 and prints its
  // exit status, which StartBv9 could not show as it runs bv9 directly.
  o.args = {"-c", "\"$0\" ../OTHER; echo \"exit=$?\"", ProgramPath()};
  // BV9_WAIT_MARK is not set here, so the test waits for texts and quiet and does not use Type.
  o.env = {{"BV9_DRIVE_C", drive.root()}};
  o.cwd = drive.Path("START");
  Session s(o);
  ASSERT_TRUE(s.WaitFor("Path:")) << s.Screen();
  s.WaitQuiet();
  s.Send("q");
  ASSERT_TRUE(s.WaitFor("Quit into Current Directory")) << s.Screen();
  s.Send("c");
  ASSERT_TRUE(s.WaitFor("exit=0", 3000)) << s.Screen();
  EXPECT_TRUE(Contains(s.Screen(), "load the shell function")) << s.Screen();
  EXPECT_TRUE(Contains(s.Screen(), "bv9.sh")) << s.Screen();
  EXPECT_FALSE(Contains(s.Screen(), "Path:")) << "the terminal was handed back first";
}

}  // namespace
}  // namespace e2e
