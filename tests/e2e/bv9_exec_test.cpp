// Running programs as a user does: F4 commands, function keys and autorun rules from BV9.SET,
// the marked files through velkor, and what a child gets from the program (its own arguments,
// the terminal, clean signals and descriptors, the start environment).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

using testing_support::TempTree;

// Shown after an F4 command and after a function key command with {Wait}. The list does not come
// back until a key is sent.
constexpr const char* kAnyKey = "Any Key to Return to BV9.";

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A drive with a bin directory on PATH holding "record", which appends each of its arguments
// to record.out as one "[argument]" line.
struct ExecDrive {
  ExecDrive() {
    // "$@" in quotes keeps each argument whole, so a name with spaces or a line end stays inside
    // one pair of brackets. The script appends, so the results of several runs add up in one file.
    tree.File("bin/record",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$RECORD\"; done\n");
    ::chmod(tree.Path("bin/record").c_str(), 0755);
    tree.Dir("work");
  }
  std::string Out() const { return tree.Path("record.out"); }
  // PATH and RECORD replace any values the caller gives, and the other entries are kept. The
  // record script finds its output file only because the program hands its start environment on to
  // its children.
  std::unique_ptr<Session> Start(std::map<std::string, std::string> env = {},
                                 const std::string& binary = "") {
    env["PATH"] = tree.Path("bin") + ":/usr/local/bin:/usr/bin:/bin";
    env["RECORD"] = Out();
    Bv9Start start;
    start.cwd = "work";
    start.env = env;
    start.binary = binary;
    return StartBv9(tree, start);
  }
  // On PATH, so that it stays out of the list.
  void Set(const std::string& text) { tree.File("bin/BV9.SET", text); }
  TempTree tree;
};

// Waits until the list is back after a run.
bool BackToList(Session& s, int ms = 5000) {
  // The quiet wait lets the drawing finish, so that checks made right afterwards see a complete
  // screen.
  const bool ok = s.WaitFor(kReady, ms);
  s.WaitQuiet();
  return ok;
}

// The screen may still show the list from before a run: a run is over when what it does is seen.
bool WaitUntil(Session& s, const std::function<bool()>& done, int ms = 5000) {
  // Asks done about every 20 ms. The limit counts these steps and not real time, so a wait can
  // last somewhat longer than ms. A true result means that done held; whether the list came back
  // is not passed on. The call after the loop gives the condition one last chance.
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) {
      BackToList(s);
      return true;
    }
    s.WaitQuiet(20, 20);
  }
  return done();
}

size_t LinesOf(const std::string& path) {
  const std::string text = Slurp(path);
  size_t lines = 0;
  // Counts closing brackets at a line end and not plain line ends, because a name may hold one
  // itself: "[two\nlines]\n" is one record on two lines.
  for (size_t at = text.find("]\n"); at != std::string::npos; at = text.find("]\n", at + 1)) ++lines;
  return lines;
}

TEST(ExecE2e, F4RunsATypedCommandInTheCurrentDirectoryAndWaitsForAKey) {
  ExecDrive d;
  auto s = d.Start();
  Type(*s, keys::kF4);
  ASSERT_TRUE(s->WaitFor("Execute Dos Command:")) << s->Screen();
  Type(*s, "touch Made.Txt");
  EXPECT_TRUE(Contains(s->Screen(), "touch Made.Txt")) << "typed case is kept\n" << s->Screen();
  s->Send(keys::kEnter);
  ASSERT_TRUE(s->WaitFor(kAnyKey)) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Executing: ")) << s->Screen();
  // The command has finished by the time the key is asked for, so the file can be checked before
  // one is sent.
  EXPECT_TRUE(Exists(d.tree.Path("work/Made.Txt")));
  s->Send("x");
  EXPECT_TRUE(s->WaitFor("MADE.TXT")) << s->Screen();
}

TEST(ExecE2e, TheWaitAfterARunIsAskedOnTheBottomLineInTheMainHighlight) {
  ExecDrive d;
  // Output without a line end leaves the terminal's cursor right after it.
  d.Set("ALT-F1 = {Wait}printf child-output\nx\n");
  auto s = d.Start();
  Type(*s, keys::AltF(1));
  ASSERT_TRUE(s->WaitFor(kAnyKey)) << s->Screen();
  const int bottom = s->Rows();
  // rfind with position 0 tests whether the row starts with the text.
  EXPECT_EQ(s->Row(bottom).rfind(kAnyKey, 0), 0u) << s->Screen();
  EXPECT_EQ(s->Cell(1, bottom).fg, 11) << "the default main highlight, light cyan on blue";
  EXPECT_EQ(s->Cell(1, bottom).bg, 1);
  EXPECT_EQ(s->Cell(60, bottom).bg, 1) << "the rest of the line is cleared in that colour";
  // The child's text ends in the middle of a row, and the question must not be joined to it there.
  for (int row = 1; row < bottom; ++row) {
    if (!Contains(s->Row(row), "child-output")) continue;
    EXPECT_FALSE(Contains(s->Row(row), "Any Key")) << s->Screen();
  }
  s->Send(" ");
  EXPECT_TRUE(BackToList(*s)) << s->Screen();
}

TEST(ExecE2e, EscAtTheCommandPromptRunsNothing) {
  ExecDrive d;
  auto s = d.Start();
  Type(*s, keys::kF4);
  ASSERT_TRUE(s->WaitFor("Execute Dos Command:"));
  Type(*s, "touch nope");
  Type(*s, keys::kEsc);
  // Something that should not happen cannot be waited for, so this gives a wrongly started touch
  // time to create its file.
  s->WaitQuiet(200);
  EXPECT_FALSE(Exists(d.tree.Path("work/nope")));
  EXPECT_FALSE(Contains(s->Screen(), "Execute Dos Command:")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), kReady));
}

// Names that a shell would read as commands, quotes, separators or options.
const std::vector<std::string> kHostileNames = {
    "my file.txt", "it's.txt", "$(touch PWNED1)", "`touch PWNED2`", "a;touch PWNED3",
    "b|touch PWNED4", "two\nlines", "-rf", "\"dq\" x", "'lead quote",
};

void MakeHostileFiles(ExecDrive& d) {
  for (const auto& name : kHostileNames) d.tree.File("work/" + name, "x");
}

// With dashAsPath a name such as -rf is expected as ./-rf, a form the child cannot take for an
// option.
void ExpectEachNameRecordedOnce(const ExecDrive& d, bool dashAsPath) {
  const std::string out = Slurp(d.Out());
  for (std::string name : kHostileNames) {
    if (dashAsPath && name[0] == '-') name = "./" + name;
    EXPECT_TRUE(Contains(out, "[" + name + "]\n")) << "missing [" << name << "] in\n" << out;
  }
  // The total has to match as well: a name that was split or passed twice would add records even
  // though each expected one is found.
  size_t lines = 0;
  for (size_t at = out.find("]\n"); at != std::string::npos; at = out.find("]\n", at + 1)) ++lines;
  EXPECT_EQ(lines, kHostileNames.size()) << out;
  // These files would exist if a shell had run the text inside a name.
  for (const char* bad : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"}) {
    EXPECT_FALSE(Exists(d.tree.Path("work/") + bad)) << bad;
    EXPECT_FALSE(Exists(d.tree.Path("work/ touch ") + bad)) << bad;
  }
}

TEST(ExecE2e, AFunctionKeyGivesEachHostileNameToTheChildAsOneArgument) {
  ExecDrive d;
  MakeHostileFiles(d);
  d.Set("ALT-F1 = record {File}\nRecord the file\n");
  auto s = d.Start();
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    Type(*s, keys::AltF(1));
    // Each run has to add exactly one record. A name split into two arguments would jump past i +
    // 1 and the wait would run out.
    ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == i + 1; })) << s->Screen();
    Type(*s, keys::kDown);
  }
  ExpectEachNameRecordedOnce(d, true);
}

TEST(ExecE2e, F2AndTheF4PromptsFileFieldGiveEachHostileNameAsOneArgument) {
  ExecDrive d;
  MakeHostileFiles(d);
  // The mask *.* also has to match names without an extension, such as -rf, or F2 would ask for a
  // program instead of running the rule.
  d.Set("RUN *.* = record {File}\nx\n");
  auto s = d.Start();
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    Type(*s, keys::kF2);
    ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == i + 1; })) << s->Screen();
    Type(*s, keys::kDown);
  }
  ExpectEachNameRecordedOnce(d, true);
  ::unlink(d.Out().c_str());

  // The record file was removed and the pointer goes back to the first name, so the second round
  // counts from zero again.
  Type(*s, keys::kCtrlHome);
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    Type(*s, keys::kF4);
    ASSERT_TRUE(s->WaitFor("Execute Dos Command:")) << s->Screen();
    Type(*s, "record {File}\r");
    ASSERT_TRUE(s->WaitFor(kAnyKey)) << s->Screen();
    // An F4 command stops at the key question, so the key has to be sent before waiting for the
    // list.
    s->Send(" ");
    ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == i + 1; })) << s->Screen();
    Type(*s, keys::kDown);
  }
  ExpectEachNameRecordedOnce(d, true);
}

TEST(ExecE2e, TheExecutingLineShowsControlBytesOfANameHarmlessly) {
  ExecDrive d;
  // ESC [2J is the terminal's sequence for clearing the screen. The line shown to the user has to
  // replace the ESC byte with a question mark, while the child still gets the name unchanged.
  d.tree.File("work/a\x1b[2Jb", "x");
  d.Set("ALT-F1 = {Wait}record {File}\nx\n");
  auto s = d.Start();
  Type(*s, keys::AltF(1));
  ASSERT_TRUE(s->WaitFor(kAnyKey)) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Executing: /bin/sh -c record 'a?[2Jb'")) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[a\x1b[2Jb]\n");
  s->Send(" ");
}

TEST(ExecE2e, MarkedFilesReachThePerLineCommandThroughVelkor) {
  ExecDrive d;
  MakeHostileFiles(d);
  d.Set("ALT-F2 = record {Marked}\nRecord marked\n");
  auto s = d.Start();
  Type(*s, keys::kCtrlRight);  // mark all
  Type(*s, keys::AltF(2));
  // The last record can be written while BV9.TMP still exists, so the wait asks for both: all
  // names recorded and the temporary file gone.
  ASSERT_TRUE(WaitUntil(*s, [&] {
    return LinesOf(d.Out()) == kHostileNames.size() && !Exists(d.tree.Path("work/BV9.TMP"));
  })) << s->Screen();
  ExpectEachNameRecordedOnce(d, true);
}

TEST(ExecE2e, F2RunsTheRuleOfTheFilesMaskAndAsksWhenNoRuleMatches) {
  ExecDrive d;
  d.tree.File("work/notes.txt", "n");
  d.tree.File("work/other.dat", "o");
  // The semicolon turns the first line into a comment, so *.DAT has no rule and F2 has to ask.
  d.Set("; RUN *.DAT = record never\nRUN *.TXT = record text {File}\n");
  auto s = d.Start();
  // The list is in name order: NOTES.TXT, then OTHER.DAT.
  Type(*s, keys::kF2);
  // One run records two arguments, the word "text" and the file name. The second run brings the
  // total to 4.
  ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == 2; })) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[text]\n[notes.txt]\n");
  Type(*s, keys::kDown);
  Type(*s, keys::kF2);
  ASSERT_TRUE(s->WaitFor("Execute what program on OTHER.DAT?")) << s->Screen();
  // The typed command has no {File}, and the file name is added as its last argument, in the case
  // it has on disk.
  Type(*s, "record asked");
  Type(*s, keys::kEnter);
  ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == 4; })) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[text]\n[notes.txt]\n[asked]\n[other.dat]\n");
}

TEST(ExecE2e, MarksSurviveARunThatLeavesTheDirectoryAloneAndGoWhenItChanges) {
  ExecDrive d;
  d.tree.File("work/a.txt", "a");
  d.tree.File("work/b.txt", "b");
  d.tree.File("work/c.txt", "c");
  d.Set("ALT-F1 = record ran\nNothing changed\nALT-F2 = touch new.txt\nNew file\n");
  auto s = d.Start();
  Type(*s, keys::kRight);  // marks A.TXT and moves on
  // Right has already moved on to B.TXT, so this steps over it and leaves it unmarked.
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);  // marks C.TXT
  // The panel shows the number of files, then the number of marked ones.
  const std::string twoMarked = "Files:  [      3 | 2      ]";
  ASSERT_TRUE(Contains(s->Screen(), twoMarked)) << s->Screen();
  Type(*s, keys::AltF(1));
  // The record file lies outside work, so this run leaves the listed directory unchanged and the
  // marks stay.
  ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == 1; }));
  EXPECT_TRUE(Contains(s->Screen(), twoMarked)) << s->Screen();
  Type(*s, keys::AltF(2));
  ASSERT_TRUE(s->WaitFor("NEW.TXT")) << s->Screen();
  s->WaitQuiet();
  EXPECT_TRUE(Contains(s->Screen(), "Files:  [      4 | 0      ]")) << s->Screen();
}

TEST(ExecE2e, CtrlCStopsTheChildAndNotTheProgram) {
  ExecDrive d;
  d.Set("ALT-F1 = sleep 30\nSleep\n");
  auto s = d.Start();
  s->Send(keys::AltF(1));  // the program waits for the child, not for a key
  ASSERT_TRUE(s->WaitFor("Executing: ")) << s->Screen();
  // Gives the child time to start, so that Ctrl-C reaches it and not the program.
  s->WaitQuiet(200);
  s->Send(keys::Ctrl('C'));
  // The limit is far below the 30 seconds of the sleep, so the list can only be back in time if
  // the child was stopped.
  ASSERT_TRUE(BackToList(*s, 3000)) << s->Screen();
  EXPECT_TRUE(s->Running());
  Type(*s, keys::kAltX);
  int status = 0;
  EXPECT_TRUE(s->WaitExit(3000, status));
}

TEST(ExecE2e, TheChildGetsOnlyTheTerminalCleanSignalsAndTheStartEnvironment) {
  ExecDrive d;
  // $$ is the shell running the script, so the loop lists that shell's own descriptors. The
  // redirection of the loop opens fds.txt before the first readlink, which is why that file shows
  // up among them.
  d.tree.File("bin/probe",
              "#!/bin/sh\n"
              "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > fds.txt\n"
              "env > env.txt\n");
  ::chmod(d.tree.Path("bin/probe").c_str(), 0755);
  // bv9 itself starts with signals ignored, as under nohup: its children must not inherit that.
  d.tree.File("bin/bv9-ignoring", "#!/bin/sh\ntrap '' HUP USR1 PIPE URG SYS\nexec '" + ProgramPath() +
                                      "' \"$@\"\n");
  ::chmod(d.tree.Path("bin/bv9-ignoring").c_str(), 0755);
  d.Set("ALT-F1 = probe\nProbe\nALT-F2 = dd if=/proc/self/status of=sig.txt status=none\nSig\n");
  // The wrapper ignores five signals and then replaces itself with the program. Ignored signals
  // stay ignored across exec, so the program really starts in that state.
  auto s = d.Start({{"START_MARK", "here"}}, d.tree.Path("bin/bv9-ignoring"));
  Type(*s, keys::AltF(1));
  // The script writes env.txt after fds.txt, so once PATH= is there the list of descriptors is
  // complete.
  ASSERT_TRUE(WaitUntil(*s, [&] { return Contains(Slurp(d.tree.Path("work/env.txt")), "PATH="); }))
      << s->Screen();
  // The terminal, and what the shell itself opened: the script and the output file.
  std::istringstream fds(Slurp(d.tree.Path("work/fds.txt")));
  int count = 0;
  for (std::string target; std::getline(fds, target); ++count) {
    EXPECT_TRUE(target.rfind("/dev/pts/", 0) == 0 || target == d.tree.Path("bin/probe") ||
                target == d.tree.Path("work/fds.txt"))
        << target;
  }
  // Without this check an empty fds.txt would pass, because the loop above would have nothing to
  // compare.
  EXPECT_GE(count, 3);
  const std::string env = Slurp(d.tree.Path("work/env.txt"));
  EXPECT_TRUE(Contains(env, "START_MARK=here\n")) << env;
  // Variables the program may set for its screen or for the directory picker must not reach an
  // ordinary child.
  for (const char* added : {"LINES=", "COLUMNS=", "ESCDELAY=", "BV9_CHOOSEDIR="}) {
    EXPECT_FALSE(Contains(env, added)) << added << " in\n" << env;
  }

  // dd, started by bv9 itself, shows its own mask and ignored set.
  Type(*s, keys::AltF(2));
  // SigCgt follows SigBlk and SigIgn in the status text, so both lines are in the file once it
  // appears.
  ASSERT_TRUE(WaitUntil(*s, [&] { return Contains(Slurp(d.tree.Path("work/sig.txt")), "SigCgt"); }))
      << s->Screen();
  const std::string status = Slurp(d.tree.Path("work/sig.txt"));
  // The masks are printed as 16 hexadecimal digits, one bit for each signal; all zeros means that
  // none is blocked or, on the next line, ignored.
  EXPECT_TRUE(Contains(status, "SigBlk:\t0000000000000000\n")) << status;
  EXPECT_TRUE(Contains(status, "SigIgn:\t0000000000000000\n")) << status;
}

TEST(ExecE2e, TabShowsTheKeysAndTheMiniHelpPagesShowTheLabels) {
  ExecDrive d;
  // Each key takes two lines: the command, then the label that the help pages show.
  d.Set("ALT-F3 = record tab\nCopy to A:\nCTRL-F10 = true\nTen\n");
  auto s = d.Start();
  Type(*s, keys::kTab);
  ASSERT_TRUE(s->WaitFor("Programmable Function Key Settings")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Alt-F3 Copy to A:")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Ctrl-F10 Ten")) << s->Screen();
  Type(*s, keys::AltF(3));  // chosen there: it runs next
  ASSERT_TRUE(WaitUntil(*s, [&] { return LinesOf(d.Out()) == 1; })) << s->Screen();
  EXPECT_EQ(Slurp(d.Out()), "[tab]\n");
  for (int i = 0; i < 3; ++i) Type(*s, "?");
  EXPECT_TRUE(Contains(s->Screen(), "Alt Function Keys")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Alt-F3 Copy to A:")) << s->Screen();
}

TEST(ExecE2e, F9WithoutAPickerSaysSoAndAPickerMovesTheListToItsDirectory) {
  ExecDrive d;
  d.tree.Dir("work/target dir");
  auto s = d.Start({}, LoneProgram());
  Type(*s, keys::kF9);
  EXPECT_TRUE(s->WaitFor("Requires Fernwalk to Run!")) << s->Screen();
  Type(*s, " ");
  // Ends the first session before the picker is installed and a second one starts on the same
  // tree.
  s.reset();

  // The picker gives its answer through the file named in BV9_CHOOSEDIR, one directory on a line.
  // The space in the name checks that the path is taken as a whole.
  d.tree.File("bin/fw", "#!/bin/sh\nprintf '%s\\n' \"$PWD/target dir\" > \"$BV9_CHOOSEDIR\"\n");
  ::chmod(d.tree.Path("bin/fw").c_str(), 0755);
  s = d.Start();
  Type(*s, keys::kF9);
  // "target dir" does not fit the 8.3 form, so the screen shows its short name.
  ASSERT_TRUE(s->WaitFor("TARGET~1")) << s->Screen();
}

TEST(ExecE2e, AChildHasTheTerminalInTheShellsModes) {
  ExecDrive d;
  // Only the output is redirected; stty reads the modes from its standard input, which is still
  // the terminal.
  d.Set("ALT-F1 = stty -a > stty.txt\nModes\n");
  auto s = d.Start();
  Type(*s, keys::AltF(1));
  ASSERT_TRUE(WaitUntil(*s, [&] { return Contains(Slurp(d.tree.Path("work/stty.txt")), "icanon"); }));
  std::istringstream words(Slurp(d.tree.Path("work/stty.txt")));
  std::vector<std::string> modes;
  // Whole words are compared because stty writes a mode that is off with a leading dash: a search
  // for "echo" in the text would also find "-echo".
  for (std::string word; words >> word;) modes.push_back(word);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_NE(std::find(modes.begin(), modes.end(), mode), modes.end()) << mode;
  }
}

TEST(ExecE2e, AnEmptyCommandStartsTheLineRunner) {
  ExecDrive d;
  auto s = d.Start();
  Type(*s, keys::kF4);
  ASSERT_TRUE(s->WaitFor("Execute Dos Command:"));
  // Enter on the empty prompt opens velkor's own prompt instead of running a command.
  s->Send(keys::kEnter);
  ASSERT_TRUE(s->WaitFor("velkor> ")) << s->Screen();
  s->Send("touch from-velkor\r");
  ASSERT_TRUE(WaitUntil(*s, [&] { return Exists(d.tree.Path("work/from-velkor")); }));
  s->Send("exit\r");
  // The eleven letters of from-velkor are shortened to the first six and ~1. The name appears once
  // velkor has ended and the list is back.
  EXPECT_TRUE(s->WaitFor("FROM-V~1")) << s->Screen();
}

TEST(ExecE2e, TreeModeComesBackAfterARun) {
  ExecDrive d;
  d.tree.Dir("work/sub");
  // The command adds a file, so the directory has changed when the list returns, and it still has
  // to show directories only.
  d.Set("ALT-F1 = touch ran\nRun\n");
  auto s = d.Start();
  Type(*s, keys::kF7);
  ASSERT_TRUE(s->WaitFor("Tree Mode Help")) << s->Screen();
  Type(*s, keys::AltF(1));
  ASSERT_TRUE(WaitUntil(*s, [&] { return Exists(d.tree.Path("work/ran")); }));
  EXPECT_TRUE(s->WaitFor("Tree Mode Help")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "SUB")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "RAN ")) << "the list holds directories only\n" << s->Screen();
}

// velkor on its own: one argument per line whatever the line holds, the quoted form of BV9.TMP,
// the final @Q, and its manual.
struct Velkor {
  // velkor is expected beside the program: /x/bv9 gives /x/velkor. A path without a slash gives
  // plain "velkor", since npos + 1 is 0.
  static std::string Path() {
    const std::string bv9 = ProgramPath();
    return bv9.substr(0, bv9.find_last_of('/') + 1) + "velkor";
  }
};

TEST(VelkorE2e, EachLineIsOneArgumentAndAQuotedLineMayHoldALineEnd) {
  TempTree tree;
  // Seven lines make six arguments, because the quoted 'two\nlines' spans two of them. The last
  // entry is the shell's way to write it's inside single quotes.
  tree.File("list", "plain\nwith space\n-dash\n$(x) `y` ;|&\n'two\nlines'\n'it'\\''s'\n");
  // velkor puts each entry in place of @L. The word sh after the script becomes $0 of the inner
  // shell, so the text built from the entry arrives as $1.
  const std::string command = "cd '" + tree.root() + "' && '" + Velkor::Path() +
                              "' sh -c 'printf \"[%s]\\n\" \"$1\" >> out' sh pre-@L-post < list";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Slurp(tree.Path("out")),
            "[pre-plain-post]\n[pre-with space-post]\n[pre--dash-post]\n[pre-$(x) `y` ;|&-post]\n"
            "[pre-two\nlines-post]\n[pre-it's-post]\n");
}

TEST(VelkorE2e, AListedFileRunsAsTheProgramFromTheCurrentDirectory) {
  TempTree tree;
  tree.File("tool", "#!/bin/sh\ntouch ran\n");
  ::chmod(tree.Path("tool").c_str(), 0755);
  tree.File("list", "tool\n");
  // PATH leaves out the current directory, so tool can only run if velkor looks there itself.
  const std::string command =
      "cd '" + tree.root() + "' && PATH=/usr/bin:/bin '" + Velkor::Path() + "' @L < list";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(Exists(tree.Path("ran")));
}

TEST(VelkorE2e, AFinalQWaitsForAKeyOnTheTerminal) {
  TempTree tree;
  tree.File("list", "a\n");
  Options o;
  o.binary = "/bin/sh";
  // Standard input is the list, so the key for @Q has to come from the terminal. The echo runs
  // only after velkor has ended, which makes its text the sign that the wait is over.
  o.args = {"-c", "'" + Velkor::Path() + "' true @L @Q < list; echo done-now"};
  o.cwd = tree.root();
  Session s(o);
  ASSERT_TRUE(s.WaitFor("Press any key")) << s.Screen();
  s.WaitQuiet(200);
  EXPECT_FALSE(Contains(s.Screen(), "done-now"));
  s.Send("k");
  EXPECT_TRUE(s.WaitFor("done-now")) << s.Screen();
}

TEST(VelkorE2e, HelpReadsLikeAManualPage) {
  Options o;
  o.binary = Velkor::Path();
  o.args = {"--help"};
  // The taller screen leaves room for the parts of the page to be seen together.
  o.rows = 50;
  Session s(o);
  // Each part is waited for: on a loaded machine the page may come in more than one piece.
  for (const char* part : {"SYNOPSIS", "NAME", "DESCRIPTION", "EXIT STATUS", "@L", "@Q"}) {
    EXPECT_TRUE(s.WaitFor(part, 10000)) << part << "\n" << s.Screen();
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The names' upper-case index, built by the view rule's lookups, grows with a directory that
// gains names from outside: the list is read again and drawn, not spun on for ever.
TEST(ExecE2e, AViewRuleThenManyNewFilesFromOutsideStillReadsTheList) {
  ExecDrive d;
  d.tree.File("work/a.txt", "a");
  // The settings file lies in work this time, so it counts as a listed file: with a.txt and the 40
  // new ones that makes the 42 expected below.
  d.tree.File("work/BV9.SET", "VIEW *.TXT = true {File}\r\n");
  auto s = d.Start();
  for (int i = 0; i < 2; ++i) {
    Type(*s, "V");
    Type(*s, "x");
    ASSERT_TRUE(BackToList(*s)) << s->Screen();
  }
  // The test itself creates these files while the program is idle, so the program learns of them
  // only when L reads the list again.
  for (int i = 0; i < 40; ++i) d.tree.File("work/made" + std::to_string(i) + ".txt", "m");
  Type(*s, "L");
  EXPECT_TRUE(s->WaitFor("Files:  [     42", 5000)) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "MADE27.TXT")) << s->Screen();
}

}  // namespace
}  // namespace e2e
