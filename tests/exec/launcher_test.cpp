/*
 * Runs host commands and small shell scripts in a temporary directory tree, then checks what they
 * leave behind: files, the reported code, the text shown while the terminal was handed over, and
 * the list, marks and directory afterwards. Script puts a program into the tree, Read fills the
 * list, and RunCommand or one of its relatives starts the command. Tests that need a companion
 * program write it into bin and then build an OnPath, a second program over the same tree; from
 * there on its own p and backend hold the results.
 */
#include "exec/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include "exec/exec_fixture.h"
#include "exec/fkey_table.h"

namespace exec {
namespace {

struct Launcher : ExecFixture {
  void Script(const std::string& rel, const std::string& body) {
    t.tree.File(rel, "#!/bin/sh\n" + body);
    ::chmod(t.tree.Path(rel).c_str(), 0755);
  }
  bool Exists(const std::string& rel) const {
    return ::access(t.tree.Path(rel).c_str(), F_OK) == 0;
  }
};

// The same drive with C:\BIN on PATH, where the companion programs are put.
struct OnPath : testing_support::TestProgram {
  // The settings are copied here, before the first list read, so a value such as Patch must be put
  // into t.settings before this object is built; a later change there does not reach it.
  explicit OnPath(const testing_support::TestProgram& t)
      : testing_support::TestProgram({{{"BV9_DRIVE_C", t.tree.root()},
                      {"PATH", t.tree.Path("bin") + ":/usr/bin:/bin"}},
                     t.tree.root()}) {
    settings = t.settings;
    paths::NoteCurrentDir(p);
    filelist::BuildMainScreen(p);
    filelist::RefreshList(p, false);
  }
};

TEST_F(Launcher, FindProgramLooksOnPathAndAnswersToDosNames) {
  Script("bin/fw", "true\n");
  Script("work/zaptree", "true\n");
  t.tree.File("bin/BV9.SET");
  testing_support::TestProgram fresh(
      {{{"BV9_DRIVE_C", t.tree.root()}, {"PATH", t.tree.Path("bin")}}, t.tree.Path("work")});
  fresh.settings = t.settings;
  Program& other = fresh.p;
  paths::NoteCurrentDir(other);
  EXPECT_EQ(FindProgram(other, "FW.EXE"), t.tree.Path("bin/fw"));
  EXPECT_EQ(FindProgram(other, "fw"), t.tree.Path("bin/fw"));
  EXPECT_EQ(FindProgram(other, "ZAPTREE.EXE"), "") << "not from the listed directory";
  EXPECT_EQ(FindProgram(other, ".\\ZAPTREE"), t.tree.Path("work/zaptree"));
  EXPECT_EQ(FindProgram(other, "BV9.SET"), t.tree.Path("bin/BV9.SET"));
  t.tree.File("work/BV9.SET");
  EXPECT_EQ(FindProgram(other, "BV9.SET"), t.tree.Path("work/BV9.SET")) << "a file is";
  EXPECT_EQ(FindProgram(other, "C:\\BIN\\FW"), t.tree.Path("bin/fw"));
  EXPECT_EQ(FindProgram(other, "NOSUCH.EXE"), "");
  // Dropping .EXE turns FW.EXE into fw, but here it would leave BV9.SET, which exists in both
  // directories and still must not be taken for the program.
  EXPECT_EQ(FindProgram(other, "BV9.SET.EXE"), "");
}

TEST_F(Launcher, PRunsOnlyAFilePatchProgramAndSaysSoWhenThereIsNone) {
  struct Case {
    const char* patch;
    bool runs;
    uint8_t report;
  };
  const Case cases[] = {
      {"PATCH.EXE", false, fileops::code::kNoPatchProgram},  // the host's patch, given a file only
      {"NOSUCH.EXE", false, fileops::code::kNoPatchProgram},
      {"patch -i fix.diff", true, 0},
      {"hexpatch", true, 0},
      {"", false, 0},
  };
  Script("bin/patch", "echo \"$@\" > ran\n");
  Script("bin/hexpatch", "echo \"$@\" > ran\n");
  t.tree.File("a.txt");
  // Each pass first removes the file ran; otherwise the last case would find the one hexpatch left
  // and seem to have run something.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    ::unlink(t.tree.Path("ran").c_str());
    t.settings.Patch.set(c.patch);
    OnPath on(t);
    on.p.state.dos.ReportCode = 0;
    PatchCommand(on.p);
    EXPECT_EQ(Exists("ran"), c.runs);
    EXPECT_EQ(on.p.state.dos.ReportCode, c.report);
  }
}

TEST_F(Launcher, ACommandRunsInTheCurrentDirectoryAndTheProgramComesBack) {
  t.tree.Dir("work");
  Read("C:\\WORK");
  RunCommand(p, "touch made");
  EXPECT_TRUE(Exists("work/made"));
  EXPECT_FALSE(t.backend.released);
  EXPECT_NE(t.backend.releasedOutput.find("Executing: /usr/bin/touch made\n"), std::string::npos)
      << t.backend.releasedOutput;
  EXPECT_EQ(t.backend.releasedOutput.find("Any Key"), std::string::npos);
  EXPECT_EQ(p.state.list.count, 1) << "the list is read again";
  EXPECT_EQ(p.state.CurrentPath, "C:\\WORK");
}

TEST_F(Launcher, ShellCommandsAndUnknownProgramsGoThroughTheShellAndWaitOnFailure) {
  Read();
  // This key is meant for the wait after the last command, which would otherwise have nothing to
  // read. The two commands before it succeed, so they must not stop to ask.
  t.backend.PushChars("x");
  RunCommand(p, "echo hi > out.txt");
  EXPECT_EQ(Slurp("out.txt"), "hi\n");
  EXPECT_NE(t.backend.releasedOutput.find("Executing: /bin/sh -c echo hi > out.txt"),
            std::string::npos);
  RunCommand(p, "true");
  EXPECT_EQ(t.backend.releasedOutput.find("Any Key"), std::string::npos);
  RunCommand(p, "no-such-program-here");
  EXPECT_NE(t.backend.releasedOutput.find("Any Key to Return to BV9."), std::string::npos)
      << "the shell's message stays to be read";
  EXPECT_EQ(t.backend.PendingKeys(), 0u) << "the wait took the key";
}

TEST_F(Launcher, ChgSubAdoptsTheShellsLastDirectoryAndWithoutItTheProgramStays) {
  t.tree.Dir("sub dir");
  Read();
  RunCommand(p, "cd 'sub dir'");
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  // A cd changes just the shell's own process, so its last directory has to be carried back, which
  // {ChgSub} asks for. The path comes back in DOS form: "sub dir" loses its space and gains a
  // number, giving SUBDIR~1.
  RunCommand(p, "{ChgSub}cd 'sub dir'");
  EXPECT_EQ(p.state.CurrentPath, "C:\\SUBDIR~1");
}

TEST_F(Launcher, MarksComeBackOnlyOnAnUnchangedList) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) t.tree.File(n, "x");
  Read();
  Mark("a.txt");
  Mark("c.txt");
  Point("b.txt");
  const uint32_t signature = ListSignature(p);
  RunCommand(p, "true");
  EXPECT_EQ(ListSignature(p), signature);
  EXPECT_EQ(p.state.list.markedCount, 2u);
  EXPECT_TRUE(filelist::IsMarked(p, 1));
  EXPECT_FALSE(filelist::IsMarked(p, 2));
  EXPECT_TRUE(filelist::IsMarked(p, 3));
  EXPECT_EQ(p.state.list.pointer, 2) << "the pointer stays on its name";
  // The rename keeps three files of the same sizes, yet one name differs. That is enough to drop
  // the mark on the untouched a.txt as well.
  RunCommand(p, "mv c.txt d.txt");
  EXPECT_EQ(p.state.list.markedCount, 0u);
  EXPECT_FALSE(filelist::IsMarked(p, 1));
}

TEST_F(Launcher, AListFileThatCannotBeWrittenRunsNothingAndIsReported) {
  t.tree.File("a.txt");
  t.tree.File("BV9.TMP/keep");  // a directory in the way, also for root
  Read();
  // Nor can the temporary directory take it.
  p.state.core.WorkingTempDir = t.tree.Path("missing");
  RunCommand(p, "touch {Marked}");
  EXPECT_EQ(t.backend.releasedOutput, "");
  // The expansion puts @L where the line runner is to insert each name, so a file called @L would
  // show that touch had run with the raw word.
  EXPECT_FALSE(Exists("@L"));
  EXPECT_NE(p.state.dos.ReportCode, 0);
}

TEST_F(Launcher, RunFernwalkIsFalseWithoutAPickerAndAPickerMovesTheProgram) {
  t.tree.Dir("target");
  Read();
  Script("fw", "true\n");
  EXPECT_FALSE(RunFernwalk(p, "")) << "not from the listed directory";
  // The picker answers through the file named in BV9_CHOOSEDIR: it writes a host path, here its
  // current directory plus /target, and the program turns that into C:\TARGET.
  Script("bin/fw", "printf '%s\\n' \"$PWD/target\" > \"$BV9_CHOOSEDIR\"\n");
  OnPath on(t);
  EXPECT_TRUE(RunFernwalk(on.p, ""));
  EXPECT_EQ(on.p.state.CurrentPath, "C:\\TARGET");
}

TEST_F(Launcher, ACommandThatRemovesTheListedDirectoryLeavesAProgramThatGoesOn) {
  t.tree.File("work/a.txt");
  Read("C:\\WORK");
  Mark("a.txt");
  RunCommand(p, "rm -r ../work");
  EXPECT_EQ(p.state.list.count, 0);
  EXPECT_EQ(p.state.list.markedCount, 0u);
  paths::ChangeDir(p, "C:\\");
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
}

TEST_F(Launcher, TheMenuProgramsBatchFileRunsAndIsDeleted) {
  Read();
  MenuCommand(p);  // no menu program: nothing runs
  EXPECT_EQ(t.backend.releasedOutput, "");
  Script("bin/zoltmenu",
         "echo \"$1 $2\" > menu.args\nprintf 'touch from-menu\\n' > BV9MENU.BAT\n");
  OnPath on(t);
  MenuCommand(on.p);
  EXPECT_EQ(Slurp("menu.args"), "BV9MAIN.ZLT BV9MENU\n");
  EXPECT_TRUE(Exists("from-menu"));
  EXPECT_FALSE(Exists("BV9MENU.BAT"));
  EXPECT_EQ(on.backend.releasedOutput.find("Executing: "), std::string::npos)
      << "the menu's batch file runs without the Executing line";
}

TEST_F(Launcher, F3AddsTypedTextToTheRuleAndEscRunsNothing) {
  t.tree.File("notes.txt");
  t.tree.File("BV9.SET", "RUN *.TXT = touch {Name}\n");
  Read();
  LoadFKeyTable(p);
  Point("notes.txt");
  t.backend.PushChars("Added\r");
  RunAutorun(p, "RUN", true);
  EXPECT_TRUE(Exists("notes"));
  EXPECT_TRUE(Exists("Added"));
  // The first run added files, so the list is read and the pointer set again. By now notes exists
  // anyway, which leaves Other as the sign of whether Esc stopped the run.
  Read();
  Point("notes.txt");
  t.backend.PushChars("Other\x1b");
  RunAutorun(p, "RUN", true);
  EXPECT_FALSE(Exists("Other"));
}

}  // namespace
}  // namespace exec
