// The terminal back end seen from outside: the probe runs in a pseudo-terminal and shows each key
// it gets as its BIOS pair.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <regex>
#include <string>

#include "e2e/harness.h"

namespace {

using e2e::Session;
namespace keys = e2e::keys;

// The probe is the session's own process here, so tests can signal it through s.pid(). Started by
// ProbeFromShell it is a child of sh, and its pid has to be read off the screen.
e2e::Options ProbeOptions() {
  e2e::Options o;
  o.binary = e2e::ProbePath();
  return o;
}

// The probe started from a shell that has written a line before it and reports afterwards.
e2e::Options ProbeFromShell() {
  e2e::Options o;
  o.binary = "/bin/sh";
  // The path after the script becomes $0, so sh needs no quoting of it. tr puts each word of the
  // stty output on its own line, and grep -x takes whole lines, so echo does not also match echoe;
  // a mode that is off keeps its minus sign. "done" is printed last, so once it shows, the lines
  // before it are out.
  o.args = {"-c",
            "echo shell-mark; \"$0\"; echo \"exit=$?\"; "
            "stty -a | tr -s ' ;' '\\n\\n' | grep -x -E -- '-?(icanon|echo|isig|ixon)' | "
            "sed 's/^/mode:/'; echo done",
            e2e::ProbePath()};
  return o;
}

// Gives -1 when no pid is on the screen. Callers must test for that before kill(), where a pid of
// -1 addresses all processes the user may signal.
pid_t ProbePid(Session& s) {
  std::smatch m;
  std::string screen = s.Screen();
  if (!std::regex_search(screen, m, std::regex("pid ([0-9]+)"))) return -1;
  return static_cast<pid_t>(std::stoi(m[1]));
}

// The ASSERT leaves this helper only, not the test that called it. The checks after it need the
// whole report, hence the wait for "done".
void ExpectShellModesBack(Session& s) {
  ASSERT_TRUE(s.WaitFor("done")) << s.Screen();
  std::string screen = s.Screen();
  for (const char* mode : {"icanon", "echo", "isig", "ixon"}) {
    // A mode that is off reads "mode:-echo" and so does not match "mode:echo ". The closing blank
    // comes from the padding of the screen row and ends the word.
    EXPECT_NE(screen.find(std::string("mode:") + mode + " "), std::string::npos) << mode << "\n"
                                                                                 << screen;
  }
  EXPECT_NE(screen.find("shell-mark"), std::string::npos) << "the shell's screen is back\n" << screen;
  EXPECT_EQ(screen.find("Probe"), std::string::npos) << "the program's screen is gone\n" << screen;
}

// The pair is two hex bytes, the character and then the scan code. A key with a character has 00
// second (Esc is 1B:00), a key without one has 00 first (Up is 00:48).
struct KeyCase {
  const char* what;
  std::string bytes;
  const char* pair;
};

TEST(ProbeE2e, KeysArriveAsTheirBiosPairs) {
  const KeyCase cases[] = {
      {"Up", keys::kUp, "00:48"},
      {"Down", keys::kDown, "00:50"},
      {"Home as tmux sends it", "\x1b[1~", "00:47"},
      {"End as tmux sends it", "\x1b[4~", "00:4F"},
      {"F1", keys::kF1, "00:3B"},
      {"F10", keys::kF10, "00:44"},
      {"F1 of the Linux console", "\x1b[[A", "00:3B"},
      {"Shift-F1", keys::ShiftF(1), "00:54"},
      {"Ctrl-F5", keys::CtrlF(5), "00:62"},
      {"Alt-F3", keys::AltF(3), "00:6A"},
      {"Ctrl-Left", keys::kCtrlLeft, "00:73"},
      {"Ctrl-PgDn", keys::kCtrlPgDn, "00:76"},
      {"Alt-Down", keys::kAltDown, "00:A0"},
      {"Alt-X", keys::kAltX, "00:2D"},
      {"Alt-C", keys::kAltC, "00:2E"},
      {"Esc alone", keys::kEsc, "1B:00"},
      {"Ctrl-C is a key", keys::Ctrl('c'), "03:00"},
      {"Ctrl-Z is a key", keys::Ctrl('z'), "1A:00"},
      {"Ctrl-S is a key", keys::Ctrl('s'), "13:00"},
      {"Ctrl-\\ is a key", "\x1c", "1C:00"},
      {"Enter", keys::kEnter, "0D:00"},
      {"Backspace", keys::kBackspace, "08:00"},
      {"e acute typed in UTF-8", "\xc3\xa9", "82:00"},
  };
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready")) << s.Screen();
  int n = 0;
  for (const KeyCase& c : cases) {
    s.Send(c.bytes);
    // The running number tells a new key line from the one before it, even when two cases give the
    // same pair. The blank after it keeps #1 from matching #10.
    std::string expected = std::string("key ") + c.pair + " #" + std::to_string(++n) + " ";
    // Waiting for each key before sending the next also keeps a lone Esc from running together
    // with the bytes that follow and being read as a sequence.
    ASSERT_TRUE(s.WaitFor(expected, 2000)) << c.what << "\n" << s.Screen();
  }
  EXPECT_TRUE(s.Running()) << "no key ends the program by a signal";
}

TEST(ProbeE2e, UnknownSequencesLeaveNoCharacters) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  s.Send("\x1b[99~");
  s.Send("x");
  // Number 1 is the point of the check: had any of the unknown sequence come through as a key, the
  // x (hex 78) would carry a higher number.
  EXPECT_TRUE(s.WaitFor("key 78:00 #1 ")) << s.Screen();
}

TEST(ProbeE2e, FramesGlyphsAndPcColoursReachTheTerminal) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  // "ready" can appear before the rest of the screen has been drawn, so cells are read only once
  // the output has gone quiet.
  s.WaitQuiet();
  // Cells are addressed as column, row, counted from 1, so (80, 25) below is the last cell of the
  // screen.
  e2e::CellInfo corner = s.Cell(1, 1);
  EXPECT_EQ(corner.ch, U'\u2554');
  EXPECT_EQ(corner.fg, 11);
  EXPECT_EQ(corner.bg, 1);
  EXPECT_EQ(s.Cell(80, 25).ch, U'\u255D') << "the bottom-right cell is drawn too";
  EXPECT_EQ(s.Cell(1, 25).ch, U'\u255A');
  EXPECT_EQ(s.Cell(40, 25).ch, U'\u2550');
  EXPECT_EQ(s.Cell(1, 12).ch, U'\u2551');
  EXPECT_NE(s.Row(1).find(" Probe "), std::string::npos) << s.Row(1);
  e2e::CellInfo text = s.Cell(3, 2);
  EXPECT_EQ(text.ch, U'p');
  EXPECT_EQ(text.fg, 14);
  EXPECT_EQ(text.bg, 1);
  // Row 5 holds sixteen cells from column 3 on, each with the background of its index and the
  // complementary foreground: for i = 3, column 6 has background 3 and foreground 12.
  for (int i = 0; i < 16; ++i) {
    e2e::CellInfo c = s.Cell(3 + i, 5);
    EXPECT_EQ(c.bg, i) << "colour " << i;
    EXPECT_EQ(c.fg, 15 - i) << "colour " << i;
  }
  // rfind with position 0 tests for a prefix: the row has to start with the frame's side, a blank
  // and the five glyphs, and what follows is left open.
  EXPECT_EQ(s.Row(6).rfind("\u2551 \u2591\u2588\u2666\u2192\u00e9", 0), 0u) << s.Row(6);
}

TEST(ProbeE2e, EightColourTerminalsShowBrightForegroundsAsBold) {
  e2e::Options o = ProbeOptions();
  o.env["TERM"] = "xterm";
  Session s(o);
  ASSERT_TRUE(s.WaitFor("ready"));
  s.WaitQuiet();
  EXPECT_NE(s.Screen().find("colours yes"), std::string::npos);
  EXPECT_EQ(s.Cell(1, 1).fg, 11);
  EXPECT_EQ(s.Cell(1, 1).bg, 1);
  // Bold can brighten a foreground but not a background, so backgrounds lose their brightness bit:
  // for i = 12 the background is 12 & 7 = 4, while the foreground stays 3. Foregrounds 8 to 15
  // still read as bright.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(s.Cell(3 + i, 5).bg, i & 7) << "colour " << i;
    EXPECT_EQ(s.Cell(3 + i, 5).fg, 15 - i) << "colour " << i;
  }
}

TEST(ProbeE2e, TerminalsWithoutColoursGetPlainAndReverseText) {
  e2e::Options o = ProbeOptions();
  o.env["TERM"] = "vt100";
  Session s(o);
  ASSERT_TRUE(s.WaitFor("ready"));
  s.WaitQuiet();
  EXPECT_NE(s.Screen().find("colours no"), std::string::npos);
  EXPECT_EQ(s.Cell(1, 1).ch, U'\u2554');
  e2e::CellInfo onBlack = s.Cell(3, 5);     // background 0: plain
  e2e::CellInfo onGrey = s.Cell(3 + 7, 5);  // background 7: reverse
  EXPECT_EQ(onBlack.bg, 0);
  // Reverse text shows as black on a lit background. The exact shade is the terminal's choice, so
  // the background is only required not to be black.
  EXPECT_EQ(onGrey.fg, 0);
  EXPECT_NE(onGrey.bg, 0);
}

TEST(ProbeE2e, MovingABarDownAListCostsOnlyTheCellsThatChanged) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  // The first drawing must be over before the count is taken, or its late bytes would be charged
  // to the key.
  s.WaitQuiet(100);
  size_t before = s.BytesReceived();
  s.Send("d");
  ASSERT_TRUE(s.WaitFor("key 64:00 #1 "));
  s.WaitQuiet(100);
  size_t used = s.BytesReceived() - before;
  // Two names make 24 cells; the rest of the allowance covers the key line and the cursor and
  // colour sequences. A repaint of all 2000 cells would go far beyond it.
  EXPECT_LT(used, 75u) << "two names of 12 cells change colour, and the key line";
  EXPECT_EQ(s.Cell(4, 11).bg, 3) << "the bar moved to the second name";
  EXPECT_EQ(s.Cell(4, 10).bg, 1);
}

TEST(ProbeE2e, ASmallTerminalAsksToBeEnlargedAndAResizeRepaints) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitFor("please enlarge the terminal to 80x25")) << s.Screen();
  s.Send("x");  // typed while the screen cannot be shown: dropped
  // Gives the probe time to read the x while the screen is still too small; after the resize it
  // would count as an ordinary key.
  s.WaitQuiet(100);
  s.Resize(100, 30);
  ASSERT_TRUE(s.WaitFor("Probe")) << s.Screen();
  s.WaitQuiet();  // the title row comes first; the bottom row may still be on its way
  EXPECT_EQ(s.Screen().find("please enlarge"), std::string::npos);
  EXPECT_EQ(s.Cell(80, 25).ch, U'\u255D');
  EXPECT_NE(s.Screen().find("ready"), std::string::npos);
  // The y (hex 79) must be key #1. Had the x been kept, the y would be #2.
  s.Send("y");
  EXPECT_TRUE(s.WaitFor("key 79:00 #1 ")) << s.Screen();
}

TEST(ProbeE2e, AChildGetsTheTerminalInShellModesAndTheScreenComesBackAfterwards) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  s.Send("r");
  ASSERT_TRUE(s.WaitFor("child-ran")) << s.Screen();
  // The trailing blank and the missing minus sign show that the mode is on, as in
  // ExpectShellModesBack.
  ASSERT_TRUE(s.WaitFor("child-mode:isig ")) << s.Screen();
  // The child's lines may come in more than one piece.
  EXPECT_TRUE(s.WaitFor("child-mode:icanon ")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("child-mode:echo ")) << s.Screen();
  std::string screen = s.Screen();
  EXPECT_EQ(screen.find("Probe"), std::string::npos) << "the child sees the shell's screen";
  // This Return goes to the child and lets it end. The probe never counts it: r was key #1, so the
  // Up sent below is #2.
  s.Send("\r");
  ASSERT_TRUE(s.WaitFor("child status 0 ")) << s.Screen();
  EXPECT_EQ(s.Screen().find("child-ran"), std::string::npos) << "repainted in full";
  EXPECT_EQ(s.Cell(1, 1).ch, U'\u2554');
  EXPECT_NE(s.Screen().find("ready"), std::string::npos);
  s.Send(keys::kUp);
  EXPECT_TRUE(s.WaitFor("key 00:48 #2 ")) << s.Screen();
}

TEST(ProbeE2e, CtrlCInAChildEndsTheChildNotTheProgram) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready"));
  s.Send("r");
  // Ctrl-C raises a signal only while isig is on, so it must not be sent before the child has
  // reported that mode.
  ASSERT_TRUE(s.WaitFor("child-mode:isig ")) << s.Screen();
  s.Send(keys::Ctrl('c'));
  // Any status that does not begin with 0 will do, as the test does not fix how the child's death
  // is encoded.
  ASSERT_TRUE(s.WaitForRegex("child status [1-9]")) << s.Screen();
  EXPECT_TRUE(s.Running());
  s.Send(keys::Ctrl('c'));
  EXPECT_TRUE(s.WaitFor("key 03:00 #2 ")) << "raw again: Ctrl-C is a key\n" << s.Screen();
}

TEST(ProbeE2e, QuittingLeavesTheAlternateScreenAndRestoresTheTerminal) {
  Session s(ProbeFromShell());
  ASSERT_TRUE(s.WaitFor("ready")) << s.Screen();
  EXPECT_EQ(s.Screen().find("shell-mark"), std::string::npos) << "the program draws on its own screen";
  s.Send("q");
  ASSERT_TRUE(s.WaitFor("exit=0")) << s.Screen();
  ExpectShellModesBack(s);
}

TEST(ProbeE2e, FatalSignalsRestoreTheTerminalAndStillEndTheProgram) {
  // Each signal ends its probe, so each one gets a session of its own.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGRTMIN + 2, SIGRTMAX}) {
    Session s(ProbeFromShell());
    ASSERT_TRUE(s.WaitFor("ready")) << s.Screen();
    pid_t pid = ProbePid(s);
    ASSERT_GT(pid, 0) << s.Screen();
    // The signal goes to the probe alone; s.pid() would be the shell, which has to survive to
    // report.
    kill(pid, sig);
    // sh reports a child killed by signal n as 128 + n, so SIGTERM (15) gives 143. A program that
    // restored the terminal and then left by a normal exit with another code would fail here.
    ASSERT_TRUE(s.WaitFor("exit=" + std::to_string(128 + sig))) << "signal " << sig << "\n"
                                                                  << s.Screen();
    ExpectShellModesBack(s);
  }
}

TEST(ProbeE2e, APipeSignalIsIgnoredAndAStopFromOutsideGivesRawKeysBackOnContinuing) {
  Session s(ProbeOptions());
  ASSERT_TRUE(s.WaitFor("ready")) << s.Screen();
  // By default SIGPIPE ends a process, so the key answered next shows that the probe ignores it.
  kill(s.pid(), SIGPIPE);
  s.Send("a");
  ASSERT_TRUE(s.WaitFor("key 61:00 #1 ")) << s.Screen();

  // SIGSTOP cannot be caught, so the program gets no chance to prepare; it can set its modes again
  // only after SIGCONT.
  kill(s.pid(), SIGSTOP);
  // What a shell does while the job is stopped: its own line-at-a-time modes.
  struct termios modes {};
  // The master end gives access to the modes of the same pseudo-terminal the probe uses, so the
  // test can change them from outside.
  ASSERT_EQ(tcgetattr(s.MasterFd(), &modes), 0);
  modes.c_lflag |= ICANON | ECHO | ISIG;
  ASSERT_EQ(tcsetattr(s.MasterFd(), TCSANOW, &modes), 0);
  kill(s.pid(), SIGCONT);
  // The pause lets the probe go back to raw mode first. With ICANON still on, the Up key would be
  // held until a line end.
  s.WaitQuiet(100);
  s.Send(keys::kUp);  // no Enter: a raw terminal delivers it at once
  EXPECT_TRUE(s.WaitFor("key 00:48 #2 ")) << s.Screen();
  EXPECT_EQ(s.Cell(1, 1).ch, U'\u2554') << "repainted";
}

TEST(ProbeE2e, WithoutUtf8TheFramesUseTheLineDrawingSetAndOtherGlyphsPlainStandIns) {
  e2e::Options o = ProbeOptions();
  o.env = {{"LANG", "C"}};
  Session s(o);
  ASSERT_TRUE(s.WaitFor("ready")) << s.Screen();
  // The double frame drawn with the VT100 single-line corners and sides.
  EXPECT_EQ(s.Cell(1, 1).ch, U'\u250C') << s.Screen();
  EXPECT_EQ(s.Cell(2, 1).ch, U'\u2500');
  EXPECT_EQ(s.Cell(1, 2).ch, U'\u2502');
  // Shade, block, diamond, arrow and e acute: line-drawing shade and diamond, stand-ins else.
  EXPECT_EQ(s.Cell(3, 6).ch, U'\u2592') << s.Row(6);
  EXPECT_EQ(s.Cell(4, 6).ch, U'#') << s.Row(6);
  EXPECT_EQ(s.Cell(5, 6).ch, U'\u25C6') << s.Row(6);
  EXPECT_EQ(s.Cell(6, 6).ch, U'>') << s.Row(6);
  EXPECT_EQ(s.Cell(7, 6).ch, U'e') << s.Row(6);
  EXPECT_NE(s.Screen().find("ready"), std::string::npos) << "plain text after the line drawing";
}

TEST(ProbeE2e, ATerminalWithoutCursorAddressingIsRefusedAsUnknown) {
  e2e::Options o;
  o.binary = "/bin/sh";
  // The main program is started here instead of the probe, and the shell around it turns its exit
  // code into text that can be waited for.
  o.args = {"-c", "\"$0\"; echo \"exit=$?\"", e2e::ProgramPath()};
  o.env = {{"TERM", "dumb"}};
  Session s(o);
  EXPECT_TRUE(s.WaitFor("exit=2")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("bv9: unknown terminal type \"dumb\"")) << s.Screen();
}

TEST(ProbeE2e, WithoutATerminalTheProbeRefusesToStart) {
  e2e::Options o;
  o.binary = "/bin/sh";
  // Only standard input is redirected. Output still goes to the pseudo-terminal, so input alone is
  // enough for the refusal, and its message can be read on the screen.
  o.args = {"-c", "\"$0\" </dev/null; echo \"exit=$?\"", e2e::ProbePath()};
  Session s(o);
  EXPECT_TRUE(s.WaitFor("exit=2")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("must be a terminal")) << s.Screen();
}

}  // namespace
