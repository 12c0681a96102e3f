/*
 * Expands command templates against a real directory and compares the finished command text, the
 * run flags and the list file with what is expected. Read and Point choose the file that the
 * fields describe, and Mark the files that {Marked} gathers. An expansion returns its text but
 * leaves flags, list file state and the abort sign in the program's state, so the tests read both,
 * and those that expand {Marked} repeatedly reset templateNamedMarked in between.
 */
#include "exec/templates.h"

#include <sys/stat.h>
#include <unistd.h>

#include "exec/exec_fixture.h"
#include "exec/temp_files.h"

namespace exec {
namespace {

using Templates = ExecFixture;

// Takes the text by value because the expansion rewrites its argument in place, which lets callers
// pass literals.
std::string Expand(Program& p, std::string text) {
  ExpandCommandTemplate(p, text);
  return text;
}

TEST(ShellQuote, PlainWordsStayAndAnythingElseBecomesOneQuotedWord) {
  // A single quote cannot stand inside single quotes, so "it's" closes them, adds an escaped quote
  // and opens them again: 'it'\''s'. Empty text stays empty instead of becoming '', so a missing
  // part such as an extension adds no word.
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"/srv/data/a-b_c+1,2@3%4:5", "/srv/data/a-b_c+1,2@3%4:5"},
      {"my file", "'my file'"},
      {"it's", "'it'\\''s'"},
      {"$(rm x)", "'$(rm x)'"},
      {"`rm x`", "'`rm x`'"},
      {"a;b|c&d", "'a;b|c&d'"},
      {"two\nlines", "'two\nlines'"},
      {"~user", "'~user'"},
      {"#x", "'#x'"},
      {"*.txt", "'*.txt'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.text), c.quoted) << c.text;
}

TEST_F(Templates, FieldsOfThePointedFileGiveItsHostNameInParts) {
  t.tree.File("report.txt");
  t.tree.File("makefile");
  t.tree.File("read.me");
  t.tree.Dir("util");
  Read();
  // A field that is never closed ends with the text. A file named as the command word gets ./ in
  // front, because sh looks up a command without a slash on PATH. makefile has no extension, so
  // {Ext} leaves nothing between x and y.
  struct Case {
    std::string pointed, text, result;
  } cases[] = {
      {"makefile", "edit {File}", "edit makefile"},
      {"read.me", "edit {File}", "edit read.me"},
      {"report.txt", "cp {File} {Name}.BAK", "cp report.txt report.BAK"},
      {"report.txt", "x{Ext}y", "xtxty"},
      {"makefile", "x{Ext}y", "xy"},
      {"report.txt", "see {LongName}", "see report.txt"},
      {"report.txt", "{file}", "./report.txt"},
      {"report.txt", "  copy a  b  ", "  copy a  b  "},
      {"report.txt", "cat {file", "cat report.txt"},
  };
  for (const auto& c : cases) {
    Point(c.pointed);
    EXPECT_EQ(Expand(p, c.text), c.result) << c.text;
  }
  EXPECT_FALSE(::access(t.tree.Path("BV9.TMP").c_str(), F_OK) == 0);
}

TEST_F(Templates, DriveAndPathGiveTheHostDirectoryWithASlash) {
  t.tree.Dir("util");
  t.tree.File("util/x.txt");
  Read();
  EXPECT_EQ(Expand(p, "{Drive}{Path}"), t.tree.root() + "/");
  Read("C:\\UTIL");
  EXPECT_EQ(Expand(p, "ls {Drive}{Path}"), "ls " + t.tree.Path("util") + "/");
}

TEST_F(Templates, HostileNamesBecomeOneQuotedWordAndNeverAnOption) {
  for (const char* name : {"my file", "it's", "$(touch X)", "-rf", "two\nlines"}) {
    t.tree.File(name);
  }
  Read();
  // Quotes would not keep -rf from being read as an option, since the shell strips them before the
  // program sees the word; the ./ in front does.
  struct Case {
    std::string pointed, result;
  } cases[] = {
      {"my file", "cat 'my file'"},
      {"it's", "cat 'it'\\''s'"},
      {"$(touch X)", "cat '$(touch X)'"},
      {"-rf", "cat ./-rf"},
      {"two\nlines", "cat 'two\nlines'"},
  };
  for (const auto& c : cases) {
    Point(c.pointed);
    EXPECT_EQ(Expand(p, "cat {File}"), c.result);
  }
}

TEST_F(Templates, RunFlagsComeFromTheirWordsInAnyCase) {
  t.tree.File("a.txt");
  Read();
  Expand(p, "x {file wait}");
  EXPECT_TRUE(p.state.exec.flags.Wait);
  Expand(p, "{ChgSub NoCls}x");
  EXPECT_TRUE(p.state.exec.flags.ChgSub);
  EXPECT_TRUE(p.state.exec.flags.NoCls);
  EXPECT_FALSE(p.state.exec.flags.Wait) << "each expansion clears the flags";
  Expand(p, "{res}x");
  EXPECT_TRUE(p.state.exec.flags.Res);
  Expand(p, "x{1}");
  EXPECT_TRUE(p.state.exec.flags.Wait);
}

TEST_F(Templates, MarkedRunsTheLineRunnerOverTheListFile) {
  for (const char* name : {"a.txt", "b txt", "c.txt", "-d", "e\nf"}) t.tree.File(name);
  Read();
  Point("c.txt");
  EXPECT_EQ(Expand(p, "{Marked}"), "VELKOR.EXE <BV9.TMP @L");
  EXPECT_EQ(Slurp("BV9.TMP"), "c.txt\n") << "with no marks, the pointed file";
  p.state.core.templateNamedMarked = false;

  Mark("a.txt");
  Mark("b txt");
  Mark("-d");
  Mark("e\nf");
  EXPECT_EQ(Expand(p, "cp {Marked} /backup"), "VELKOR.EXE <BV9.TMP cp @L /backup");
  EXPECT_FALSE(p.state.exec.flags.Wait);
  // Names stand one to a line in list order, not in the order of marking, and a space needs no
  // quotes here. The name with a line break is quoted, or it would read as two names. c.txt is
  // pointed at but not marked, so it is absent.
  EXPECT_EQ(Slurp("BV9.TMP"), "./-d\na.txt\nb txt\n'e\nf'\n");
  EXPECT_TRUE(p.state.exec.deleteListFile);
}

TEST_F(Templates, WaitWithMarkedAsksTheLineRunnerToWait) {
  t.tree.File("a.txt");
  Read();
  EXPECT_EQ(Expand(p, "x {Marked Wait}"), "VELKOR.EXE <BV9.TMP x @L @Q");
  EXPECT_TRUE(p.state.exec.flags.Wait);
  p.state.core.templateNamedMarked = false;
  // A 1 after Marked does not ask for the wait, while a 1 before it does, as does the word Wait.
  // The line runner learns of the wait through @Q at the end.
  EXPECT_EQ(Expand(p, "x {Marked 1}"), "VELKOR.EXE <BV9.TMP x @L");
  EXPECT_FALSE(p.state.exec.flags.Wait);
  p.state.core.templateNamedMarked = false;
  EXPECT_EQ(Expand(p, "x {1 Marked}"), "VELKOR.EXE <BV9.TMP x @L @Q");
  p.state.core.templateNamedMarked = false;
  EXPECT_EQ(Expand(p, "ls {ListFile}"), "ls BV9.TMP");
  EXPECT_EQ(Slurp("BV9.TMP"), "a.txt\n");
}

TEST_F(Templates, AListFileTheListedDirectoryCannotTakeIsMadeInTheTemporaryDirectory) {
  t.tree.File("a.txt");
  t.tree.File("BV9.TMP/keep");  // a directory in the way, also for root
  t.tree.Dir("tmp dir");
  Read();
  p.state.core.WorkingTempDir = t.tree.Path("tmp dir");
  const std::string made = Expand(p, "ls {ListFile}");
  // The space in the directory's name forces quotes round the whole path, hence the quote that
  // opens before the directory and the one that closes after .TMP.
  const std::string head = "ls '" + t.tree.Path("tmp dir") + "/BV9-";
  ASSERT_EQ(made.rfind(head, 0), 0u) << made;
  ASSERT_TRUE(made.ends_with(".TMP'")) << made;
  const std::string host = p.state.exec.listFileHost;
  EXPECT_EQ(made, "ls " + ShellQuote(host));
  std::ifstream in(host);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a.txt\n");
  struct stat st {};
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(p.state.exec.listFileFailed);
  DeleteListFile(p);
  EXPECT_NE(::access(host.c_str(), F_OK), 0) << "removed after the run";
}

TEST_F(Templates, TheWorkingTemporaryDirectoryIsTheSetupsPathElseTmpdirElseTmp) {
  struct Case {
    std::string working, tmpdir, expected;
  };
  const Case cases[] = {
      {"/srv/scratch", "/var/tmp", "/srv/scratch"},
      {".", "/var/tmp", "/var/tmp"},
      {"", "/var/tmp", "/var/tmp"},
      {".", "", "/tmp"},
      {".", "relative", "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working + " | " + c.tmpdir);
    // The environment is handed over when a program is built, so each case needs a program of its
    // own.
    testing_support::TestProgram tp({{{"TMPDIR", c.tmpdir}}, ""});
    tp.p.state.core.WorkingTempDir = c.working;
    EXPECT_EQ(WorkingTempHostDir(tp.p), c.expected);
  }
  // A DOS path names its host directory.
  p.state.core.WorkingTempDir = "C:\\";
  EXPECT_EQ(WorkingTempHostDir(p), t.tree.root());
}

TEST_F(Templates, TypedTextKeepsItsCaseAndIsItselfATemplate) {
  t.tree.File("My File.txt");
  Read();
  Point("My File.txt");
  // The typed text is expanded in turn, so its {File} becomes 'My File.txt'. The 1 behind the
  // prompt's closing quote is what sets Wait.
  t.backend.PushChars("Less -N {File}\r");
  EXPECT_EQ(Expand(p, "{Text \"Execute Dos Command:~>\"1}"), "Less -N 'My File.txt'");
  EXPECT_TRUE(p.state.keys.NotAborted);
  EXPECT_TRUE(p.state.exec.flags.Wait);
  EXPECT_TRUE(p.state.keys.upcase) << "upper-casing is back after the prompt";
}

TEST_F(Templates, EscAtATextPromptStopsTheExpansion) {
  t.tree.File("a.txt");
  Read();
  t.backend.PushChars("abc\x1b");
  // {Marked} stands after the prompt, so a BV9.TMP on disk would show that the expansion had gone
  // on past Esc.
  std::string text = "x {Text \"Add:~>\"} {Marked}";
  ExpandCommandTemplate(p, text);
  EXPECT_FALSE(p.state.keys.NotAborted);
  EXPECT_FALSE(::access(t.tree.Path("BV9.TMP").c_str(), F_OK) == 0);
}

}  // namespace
}  // namespace exec
