/*
 * Runs child processes and host-path services against a real file tree and checks exit codes,
 * result files and DOS error codes. What a child did is seen from outside: its script writes a
 * file into the tree or ends with a telling exit status, and the test reads that afterwards. Tests
 * that depend on PATH or SHELL call Start with that environment before they run anything. The last
 * tests share the fixture but start no child; they cover private directories, removal by host path
 * and the writability check.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "system_fixture.h"
#include "support/host_files.h"

namespace testing_support {
namespace {

using namespace sys::dos;

// Logs the calls as text, so a single string comparison checks their number as well as their
// order.
class Terminal : public sys::TerminalControl {
 public:
  void ReleaseTerminal() override { log += "release;"; }
  void ReclaimTerminal() override { log += "reclaim;"; }
  std::string log;
};

class ChildTest : public SystemTest {
 protected:
  // The "#!/bin/sh" line and the execute bits let the host start the file directly as a program.
  void Script(const std::string& rel, const std::string& body) {
    tree.File(rel, "#!/bin/sh\n" + body);
    ::chmod(tree.Path(rel).c_str(), 0755);
  }
};

TEST_F(ChildTest, ShellCommandsRunInTheCurrentDirectoryAndGiveTheExitCode) {
  tree.Dir("WORK");
  Terminal terminal;
  Sys().SetTerminalControl(&terminal);
  ASSERT_EQ(Sys().ChangeDirectory("C:\\WORK"), kOk);
  int exitCode = -1;
  // exitCode starts at -1, which no exit status can be, so 3 must come from the command. The pwd
  // runs first and leaves its output in the directory it was started in.
  ASSERT_EQ(Sys().RunShell("pwd > here.txt; exit 3", exitCode), kOk);
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(Slurp(tree.Path("WORK/here.txt")), tree.Path("WORK") + "\n");
  EXPECT_EQ(terminal.log, "release;reclaim;");
}

TEST_F(ChildTest, ADosProgramNameAnswersToTheHostExecutable) {
  // "$0" is the path the script was started by, so bin/fw writes bin/fw.out beside itself wherever
  // the current directory is. echo joins the arguments with spaces: "a b" and "c" give "a b c".
  Script("bin/fw", "echo \"$@\" > \"$0.out\"\n");
  Start("", {{"PATH", tree.Path("bin")}});
  int exitCode = -1;
  ASSERT_EQ(Sys().RunProgram("FW.EXE", {"a b", "c"}, exitCode), kOk);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Slurp(tree.Path("bin/fw.out")), "a b c\n");
  // A name that can be run must also be found by a directory search, and must run by its full DOS
  // path without help from PATH.
  sys::FindData found;
  EXPECT_EQ(Sys().FindFirst("C:\\BIN\\FW.EXE", 0, found), kOk);
  ASSERT_EQ(Sys().RunProgram("C:\\BIN\\FW.EXE", {"x"}, exitCode), kOk);
  EXPECT_EQ(Slurp(tree.Path("bin/fw.out")), "x\n");
  EXPECT_EQ(Sys().RunProgram("NOSUCH.EXE", {}, exitCode), kFileNotFound);
}

TEST_F(ChildTest, ComspecSlashCRunsTheCommandThroughTheShell) {
  Start("", {{"SHELL", "/bin/sh"}});
  int exitCode = -1;
  std::string comspec = Sys().GetEnv("COMSPEC");
  // The words after /C have to reach the shell as one command. With "exit" alone as the command
  // the status would be 0, not 7.
  ASSERT_EQ(Sys().RunProgram(comspec, {"/C", "exit", "7"}, exitCode), kOk);
  EXPECT_EQ(exitCode, 7);
}

TEST_F(ChildTest, AProgramThatCannotStartIsNotFound) {
  // Mode 0644 has no execute bit at all, which stops even root from starting it. The failure must
  // come back as a DOS code, not as the exit status of a child.
  tree.File("bin/broken", "not a program");
  ::chmod(tree.Path("bin/broken").c_str(), 0644);
  int exitCode = -1;
  EXPECT_EQ(Sys().RunProgram(tree.Path("bin/broken"), {}, exitCode), kFileNotFound);
}

// An executable without "#!" is a shell script to the user, as execvp and every shell take it.
TEST_F(ChildTest, AScriptWithoutAnInterpreterLineRunsThroughTheShell) {
  // Without "#!" the kernel refuses the file, so a shell has to be given it. Status 4 and the text
  // "ran it" show that both the script and its argument got through.
  tree.File("bin/plain", "echo \"ran $1\" > \"$0.out\"\nexit 4\n");
  ::chmod(tree.Path("bin/plain").c_str(), 0755);
  Start("", {{"PATH", tree.Path("bin")}});
  int exitCode = -1;
  ASSERT_EQ(Sys().RunProgram("PLAIN", {"it"}, exitCode), kOk);
  EXPECT_EQ(exitCode, 4);
  EXPECT_EQ(Slurp(tree.Path("bin/plain.out")), "ran it\n");
}

// Ctrl-C belongs to the child while it runs: the interrupt the terminal sends to the whole
// foreground group must not end the program, and the program's own handling comes back after.
TEST_F(ChildTest, AnInterruptWhileAChildRunsLeavesTheProgramAndItsHandlerAlone) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);
  // $PPID is the process that started the script. Under the default action of SIGINT the test
  // program would end here, before its next line.
  Script("bin/interrupt", "kill -INT $PPID\nexit 0\n");
  int exitCode = -1;
  ASSERT_EQ(Sys().RunProgram(tree.Path("bin/interrupt"), {}, exitCode), kOk);
  EXPECT_EQ(exitCode, 0);  // still here to see it
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// The files a child writes for the program outside the listed directory.
TEST_F(ChildTest, APrivateDirectoryIsNewAndOnlyTheUsersAndIsRemovedWhenEmpty) {
  tree.Dir("tmp");
  std::string first, second;
  ASSERT_EQ(Sys().MakePrivateHostDirectory(tree.Path("tmp"), first), sys::dos::kOk);
  ASSERT_EQ(Sys().MakePrivateHostDirectory(tree.Path("tmp"), second), sys::dos::kOk);
  EXPECT_NE(first, second);
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(first.rfind(tree.Path("tmp") + "/", 0), 0u) << first;
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string none;
  EXPECT_NE(Sys().MakePrivateHostDirectory(tree.Path("missing"), none), sys::dos::kOk);
  // The same call removes a file and an empty directory; a second removal of the same path reports
  // that nothing is there.
  tree.File("tmp/x", "x");
  EXPECT_EQ(Sys().RemoveHostEntry(tree.Path("tmp/x")), sys::dos::kOk);
  EXPECT_EQ(Sys().RemoveHostEntry(first), sys::dos::kOk);
  EXPECT_NE(::access(first.c_str(), F_OK), 0);
  EXPECT_EQ(Sys().RemoveHostEntry(first), sys::dos::kFileNotFound);
}

TEST_F(ChildTest, ADirectoryWithoutItsOwnersWritePermissionIsNotWritableAlsoForRoot) {
  tree.Dir("rw");
  tree.Dir("ro");
  tree.File("file", "x");
  ::chmod(tree.Path("ro").c_str(), 0555);
  // Root passes the kernel's permission checks, so the answer for 0555 has to come from the
  // missing owner write bit. A plain file and a missing path count as not writable too.
  EXPECT_TRUE(Sys().HostDirectoryWritable(tree.Path("rw")));
  EXPECT_FALSE(Sys().HostDirectoryWritable(tree.Path("ro")));
  EXPECT_FALSE(Sys().HostDirectoryWritable(tree.Path("file")));
  EXPECT_FALSE(Sys().HostDirectoryWritable(tree.Path("missing")));
  ::chmod(tree.Path("ro").c_str(), 0755);
}

}  // namespace
}  // namespace testing_support
