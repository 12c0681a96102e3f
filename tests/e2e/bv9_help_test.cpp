// The command screen (F1), the help topics in the viewer, and printing the help (Alt-P).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Checks the help on the screen by opening it from the main list, from the command screen and from
// a menu, and the printed help by pointing BV9_PRN at a file or a command. A plain value of
// BV9_PRN is a file to write; a leading bar makes the rest a command that reads the text. Print
// runs one whole Alt-P dialogue and returns the printed lines, while the tests of failing printers
// run the dialogue themselves to see the report. ReadAll gives an empty text for a missing file,
// so "nothing printed" and "no file made" look the same.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Help, F1ShowsTheCommandScreenAndF1ThereShowsMainHelp) {
  testing_support::TempTree drive;
  auto s = StartBv9(drive);
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("Compare Directories")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Alt-P Print Manual"));
  EXPECT_TRUE(Contains(s->Screen(), "Shift-F1 .. Shift-F10"));

  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("ESC to Exit")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(1), "Main Help    Line: 1")) << s->Row(1);
  EXPECT_TRUE(Contains(s->Screen(), "General Information & What You Need to Know:"));
  // The topic tells how drives are made on this system.
  bool found = false;
  // The line may be on a later page, so this pages down until it appears, at most ten times.
  for (int page = 0; page < 10 && !found; ++page) {
    found = Contains(s->Screen(), "BV9_DRIVE_X");
    if (!found) Type(*s, keys::kPgDn);
  }
  EXPECT_TRUE(found);

  // Help lies over the command screen: the first Esc uncovers that screen, the second returns to
  // the list.
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor("Compare Directories")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "ESC to Exit"));
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Compare Directories"));
  EXPECT_FALSE(Contains(s->Screen(), "Are you Ready to Quit")) << "Esc only closes the screen";
}

TEST(Help, TheCommandScreenFitsA24RowTerminal) {
  testing_support::TempTree drive;
  Bv9Start start;
  // One row fewer than the default 25, so a layout made for 25 rows would lose a line at the top
  // or bottom.
  start.rows = 24;
  auto s = StartBv9(drive, start);
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("Compare Directories")) << s->Screen();
  // Every line shows, from the empty first row to the last row above the frame.
  EXPECT_TRUE(Contains(s->Row(3), "Mark File")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(23), "Alt-P Print Manual")) << s->Screen();
}

TEST(Help, AKeyPressedInTheCommandScreenRunsAsACommand) {
  testing_support::TempTree drive;
  auto s = StartBv9(drive);
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("Compare Directories"));
  // The command screen closes and passes the key on, so f opens Disk Info as it would from the
  // list.
  Type(*s, "f");
  EXPECT_TRUE(s->WaitFor("Disk Info")) << s->Screen();
}

TEST(Help, ASpaceInTheCommandScreenDoesNothing) {
  testing_support::TempTree drive;
  auto s = StartBv9(drive);
  // Taken before F1. An equal screen at the end means that the blank closed the command screen and
  // ran no command.
  const std::string before = s->Screen();
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("Compare Directories"));
  Type(*s, " ");
  EXPECT_EQ(s->Screen(), before);
}

TEST(Help, F1InTheOtherSelectOptionsShowsOtherHelpAndTheMenuStays) {
  testing_support::TempTree drive;
  drive.File("a.txt", "x");
  auto s = StartBv9(drive);
  Type(*s, "o");
  ASSERT_TRUE(s->WaitFor("Other Select Options")) << s->Screen();
  Type(*s, keys::kF1);
  ASSERT_TRUE(s->WaitFor("ESC to Exit")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(1), "Other Help")) << s->Row(1);
  EXPECT_TRUE(Contains(s->Screen(), "Other File Select Options:"));
  Type(*s, keys::kEsc);
  EXPECT_TRUE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Reverse Marks"));
  // A key of the menu, not of the viewer: that it closes the menu shows the keys go there again
  // after help.
  Type(*s, "a");  // the menu still takes its keys
  EXPECT_FALSE(Contains(s->Screen(), "Reverse Marks")) << s->Screen();
}

struct Printed {
  std::vector<std::string> lines;
  // Compares whole lines, so a title quoted inside a sentence does not count. Gives the index of
  // the first match, or npos.
  size_t Find(const std::string& line) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) return i;
    }
    return std::string::npos;
  }
};

// Answers the question with the given key and returns what reached the printer file; the drive
// must outlive the call, as the file lies in it.
Printed Print(testing_support::TempTree& drive, const std::string& answer) {
  Bv9Start start;
  start.env["BV9_PRN"] = drive.Path("printer.out");
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltP);
  EXPECT_TRUE(s->WaitFor("Are you ready to print? (Y/N)")) << s->Screen();
  Type(*s, answer);
  // Output may still be on its way after the key, so the file is read once the screen has been
  // quiet.
  s->WaitQuiet(300, 3000);
  Printed printed;
  // Splits at newlines only, so a form feed alone on its line comes back as the line "\f".
  std::istringstream in(ReadAll(drive.Path("printer.out")));
  for (std::string line; std::getline(in, line);) printed.lines.push_back(line);
  return printed;
}

TEST(Help, AltPPrintsTheTopicsInOrderToThePrinter) {
  testing_support::TempTree drive;
  const Printed out = Print(drive, "y");
  ASSERT_FALSE(out.lines.empty());
  const size_t main = out.Find("General Information & What You Need to Know:");
  const size_t compare = out.Find("Compare Directories Help:");
  const size_t other = out.Find("Other File Select Options:");
  const size_t choose = out.Find("Choosing a Directory:");
  const size_t setup = out.Find("BV9 Setup Commands:");
  const size_t wild = out.Find("WildCard Selection Help:");
  // The lines before the headings are read below by index, and a missing first heading would make
  // the order meaningless, so the test stops here.
  ASSERT_NE(main, std::string::npos);
  EXPECT_LT(main, compare);
  EXPECT_LT(compare, other);
  EXPECT_LT(other, choose);
  EXPECT_LT(choose, setup);
  EXPECT_LT(setup, wild);
  // One empty line between the later topics, none between Main Help and Compare Help.
  EXPECT_NE(out.lines[compare - 1], "");
  EXPECT_EQ(out.lines[other - 1], "");
  EXPECT_NE(out.lines[other - 2], "");
  EXPECT_EQ(out.lines[choose - 1], "");
  EXPECT_EQ(out.lines[wild - 1], "");
  // Page breaks of the printed text are form feeds.
  EXPECT_NE(out.Find("\f"), std::string::npos);
  for (const std::string& line : out.lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Help, AnsweringNoPrintsNothing) {
  testing_support::TempTree drive;
  const Printed out = Print(drive, "n");
  // The empty result also covers the printer file not having been made.
  EXPECT_TRUE(out.lines.empty());
}

TEST(Help, APrinterCommandGetsTheTextOnItsInput) {
  testing_support::TempTree drive;
  Bv9Start start;
  start.env["BV9_PRN"] = "|cat > '" + drive.Path("piped.out") + "'";
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltP);
  ASSERT_TRUE(s->WaitFor("Are you ready to print"));
  Type(*s, "y");
  s->WaitQuiet(300, 3000);
  EXPECT_TRUE(Contains(ReadAll(drive.Path("piped.out")), "WildCard Selection Help:"));
  EXPECT_TRUE(s->WaitFor(kReady));
}

TEST(Help, EscGivesUpOnAPrinterThatDoesNotFinish) {
  testing_support::TempTree drive;
  Bv9Start start;
  // cat takes the whole text first, so the program is held up by the command's end and not by a
  // full pipe.
  start.env["BV9_PRN"] = "|cat > /dev/null; sleep 30";
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltP);
  ASSERT_TRUE(s->WaitFor("Are you ready to print"));
  // Sent without Type, which would wait for the program to want a key while it is still busy with
  // the printer.
  s->Send("y");
  s->WaitQuiet(300, 3000);
  s->Send(keys::kEsc);
  // The 3 seconds are far below the 30 of the sleep, so the report has to come from Esc and not
  // from the command's own end.
  EXPECT_TRUE(s->WaitFor("* Error *", 3000)) << s->Screen();
  Type(*s, " ");  // the key that dismisses the report
  EXPECT_TRUE(s->WaitFor(kReady)) << s->Screen();
}

TEST(Help, APrinterThatCannotBeOpenedIsReported) {
  testing_support::TempTree drive;
  Bv9Start start;
  // The parent directories are missing, so the open fails for root too, which a lack of permission
  // would not ensure.
  start.env["BV9_PRN"] = drive.Path("no/such/dir/printer.out");
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltP);
  ASSERT_TRUE(s->WaitFor("Are you ready to print"));
  Type(*s, "y");
  EXPECT_TRUE(s->WaitFor("Opening File")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Printing ..."));
}

TEST(Help, APrinterCommandThatFailsIsReported) {
  testing_support::TempTree drive;
  Bv9Start start;
  // It takes the whole text, then fails, as lpr does when it cannot queue the job.
  start.env["BV9_PRN"] = "|cat >/dev/null; exit 3";
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltP);
  ASSERT_TRUE(s->WaitFor("Are you ready to print"));
  Type(*s, "y");
  // All the text was accepted, so the exit status 3 is the one sign of failure.
  EXPECT_TRUE(s->WaitFor("Error: Printer Command Failed!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Printing")) << s->Screen();
  EXPECT_TRUE(s->Running());
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor(kReady));
}

// The default printer command is lpr, which a machine without a print system does not have.
TEST(Help, APrinterCommandThatIsNotThereIsSaidSo) {
  // The empty string stands for leaving BV9_PRN out, which brings in the default command.
  for (const char* printer : {"", "|no-such-printer-command -P x"}) {
    testing_support::TempTree drive;
    drive.Dir("bin");
    Bv9Start start;
    if (*printer != '\0') start.env["BV9_PRN"] = printer;
    // An empty directory as the whole PATH hides lpr even on a host that has it.
    start.env["PATH"] = drive.Path("bin");
    auto s = StartBv9(drive, start);
    Type(*s, keys::kAltP);
    ASSERT_TRUE(s->WaitFor("Are you ready to print")) << printer;
    Type(*s, "y");
    EXPECT_TRUE(s->WaitFor("Error: Printer Command not Found!")) << printer << "\n" << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), "While: Printing")) << s->Screen();
    EXPECT_FALSE(Contains(s->Screen(), "DOS Error Code")) << s->Screen();
    Type(*s, keys::kEsc);
    EXPECT_TRUE(s->WaitFor(kReady)) << s->Screen();
  }
}

}  // namespace
}  // namespace e2e
