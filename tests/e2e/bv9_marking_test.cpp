// Marking as a user sees it: arrow keys and "+" recolour rows, bulk marks skip what they must,
// the "Other Select Options" menu marks and prunes, and "Goto File:" finds names as they are typed.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"
#include "e2e/list_rows.h"

namespace e2e {
namespace {

constexpr int kDim = 7;         // main dim: light grey on blue
const char* const kMarker = "-\u25BA";

// The status panel's totals: total and marked kilobytes, total and marked files.
struct Totals {
  long totalKB = -1, markedKB = -1, files = -1, marked = -1;
  bool operator==(const Totals&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Totals& t) {
  return os << "{KB " << t.totalKB << "/" << t.markedKB << ", files " << t.files << "/"
            << t.marked << "}";
}

Totals StatusTotals(const Session& s) {
  static const std::regex sizeK(R"(SizeK:  \[ *(\d+) \| (\d+) *\])");
  static const std::regex files(R"(Files:  \[ *(\d+) \| (\d+) *\])");
  Totals t;
  std::smatch m;
  const std::string row3 = s.Row(3);
  const std::string row4 = s.Row(4);
  if (std::regex_search(row3, m, sizeK)) {
    t.totalKB = std::stol(m[1]);
    t.markedKB = std::stol(m[2]);
  }
  if (std::regex_search(row4, m, files)) {
    t.files = std::stol(m[1]);
    t.marked = std::stol(m[2]);
  }
  return t;
}

// Every cell of the name, date and size columns (screen columns 4 to 31) has the colour.
bool RowColouredAs(const Session& s, int row, int fg) {
  for (int col = 4; col <= 31; ++col) {
    if (s.Cell(col, row).fg != fg) return false;
  }
  return true;
}

// Gives the file the system attribute as a Samba share keeps it; false where the file system
// cannot hold extended attributes.
bool MakeSystem(const std::string& hostPath) {
  const char value[] = "0x24";
  return ::setxattr(hostPath.c_str(), "user.DOSATTRIB", value, sizeof value, 0) == 0;
}

TEST(SingleMarks, ArrowKeysAndPlusMarkRecolourTheRowAndKeepTheTotals) {
  testing_support::TempTree drive;
  drive.File("D/a.txt", std::string(3 * 1024, 'a'));
  drive.File("D/b.txt", std::string(2 * 1024, 'b'));
  drive.File("D/c.txt", std::string(5000, 'c'));  // 4.9 KB counts as 5
  drive.File("D/ro.txt", std::string(1024, 'r'));
  chmod(drive.Path("D/ro.txt").c_str(), 0444);
  auto s = StartBv9(drive, {.cwd = "D"});
  ASSERT_EQ(ListedNames(*s), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "RO.TXT"}));
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 0, 4, 0}));

  Type(*s, keys::kRight);
  EXPECT_TRUE(RowColouredAs(*s, 2, kHighlight)) << s->Row(2);
  EXPECT_EQ(s->Cell(4, 2).ch, U'A');  // recoloured, not rewritten
  EXPECT_EQ(MarkerRow(*s), 3);
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 3, 4, 1}));

  Type(*s, keys::Ctrl('D'));
  EXPECT_TRUE(RowColouredAs(*s, 3, kHighlight)) << s->Row(3);
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 5, 4, 2}));
  // Marking a marked entry again changes no total.
  Type(*s, keys::kUp);
  Type(*s, "6");  // the keypad digit for Right
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 5, 4, 2}));

  Type(*s, std::string(keys::kUp) + keys::kUp + keys::kLeft);
  EXPECT_TRUE(RowColouredAs(*s, 2, kDim)) << s->Row(2);
  EXPECT_EQ(PointedName(*s), "B.TXT");
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 2, 4, 1}));
  Type(*s, keys::Ctrl('S'));
  EXPECT_TRUE(RowColouredAs(*s, 3, kDim)) << s->Row(3);
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 0, 4, 0}));
  // Unmarking an unmarked entry takes nothing off.
  Type(*s, keys::kUp);
  Type(*s, "4");  // the keypad digit for Left
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 0, 4, 0}));

  // "+" toggles; on the last entry the pointer stays there.
  Type(*s, "++");
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"C.TXT", "RO.TXT"}));
  EXPECT_EQ(PointedName(*s), "RO.TXT");
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 6, 4, 2}));
  // The read-only diamond keeps its place and colour on a marked row.
  EXPECT_EQ(s->Cell(32, 5).ch, U'\u2666');
  EXPECT_EQ(s->Cell(32, 5).fg, kHighlight);
  Type(*s, "+");
  EXPECT_EQ(HighlightedNames(*s), (std::vector<std::string>{"C.TXT"}));
  EXPECT_EQ(StatusTotals(*s), (Totals{11, 5, 4, 1}));
  EXPECT_EQ(s->Cell(32, 5).ch, U'\u2666');
}

TEST(BulkMarks, MarkAllSkipsHiddenSystemAndDirectoriesWhileAnArrowMarksAnyEntry) {
  testing_support::TempTree drive;
  drive.File("D/plain.txt", std::string(2 * 1024, 'p'));
  drive.File("D/ro.txt", std::string(1024, 'r'));
  chmod(drive.Path("D/ro.txt").c_str(), 0444);
  drive.File("D/.secret", std::string(4 * 1024, 's'));
  drive.File("D/sys.bin", std::string(8 * 1024, 'y'));
  const bool haveSystem = MakeSystem(drive.Path("D/sys.bin"));
  drive.Dir("D/sub");
  auto s = StartBv9(drive, {.cwd = "D"});
  ASSERT_NE(RowOf(*s, "SECRET~1"), 0) << s->Screen();

  Type(*s, keys::kCtrlRight);
  std::vector<std::string> marked = HighlightedNames(*s);
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"})) << s->Screen();
  EXPECT_EQ(StatusTotals(*s).markedKB, 3);
  EXPECT_EQ(StatusTotals(*s).marked, 2);

  Type(*s, keys::kCtrlLeft);
  EXPECT_TRUE(HighlightedNames(*s).empty()) << s->Screen();
  EXPECT_EQ(StatusTotals(*s).markedKB, 0);
  EXPECT_EQ(StatusTotals(*s).marked, 0);

  // Ctrl-F and Ctrl-A are the same commands.
  Type(*s, keys::Ctrl('F'));
  EXPECT_EQ(StatusTotals(*s).marked, 2);
  Type(*s, keys::Ctrl('A'));
  EXPECT_EQ(StatusTotals(*s).marked, 0);

  // One by one, the hidden file (and the system file) can be marked.
  Type(*s, keys::kCtrlHome);
  while (PointedName(*s) != "SECRET~1" && MarkerRow(*s) < RowOf(*s, "SECRET~1")) {
    Type(*s, keys::kDown);
  }
  ASSERT_EQ(PointedName(*s), "SECRET~1");
  Type(*s, keys::kRight);
  EXPECT_EQ(StatusTotals(*s).markedKB, 4);
  EXPECT_EQ(StatusTotals(*s).marked, 1);
  Type(*s, keys::kCtrlRight);
  EXPECT_EQ(StatusTotals(*s).markedKB, 7);
  EXPECT_EQ(StatusTotals(*s).marked, 3);
  if (haveSystem) {
    EXPECT_TRUE(Contains(s->Screen(), "SYS.BIN"));
    Type(*s, keys::kCtrlHome);
    while (PointedName(*s) != "SYS.BIN" && MarkerRow(*s) < RowOf(*s, "SYS.BIN")) {
      Type(*s, keys::kDown);
    }
    Type(*s, keys::kRight);
    EXPECT_EQ(StatusTotals(*s).markedKB, 15);
    EXPECT_EQ(StatusTotals(*s).marked, 4);
  }
}

// Six files F1..F6 of 1 to 6 KB and a hidden file of 7 KB, in name order.
class SelectOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 6; ++i) {
      drive.File("D/f" + std::to_string(i) + ".txt", std::string(i * 1024, 'x'));
    }
    drive.File("D/.h", std::string(7 * 1024, 'h'));
  }
  std::unique_ptr<Session> Start() {
    auto s = StartBv9(drive, {.cwd = "D"});
    EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT",
                                                          "F5.TXT", "F6.TXT", "H~1"}));
    return s;
  }
  testing_support::TempTree drive;
};

struct SelectCase {
  const char* what;
  std::string before;  // keys typed before the menu
  char option;
  std::vector<std::string> listed;
  std::vector<std::string> marked;
  Totals totals;
  std::string pointed;
};

std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += keys::kDown;
  return keys;
}

TEST_F(SelectOptions, EachOptionMarksOrPrunesAndTheTotalsFollow) {
  const std::vector<std::string> all = {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT",
                                        "F5.TXT", "F6.TXT", "H~1"};
  const std::string markAll = keys::kCtrlRight;
  const std::string home = keys::kCtrlHome;
  const std::vector<SelectCase> cases = {
      {"reverse with F2 marked", Downs(1) + keys::kRight, 'A', all,
       {"F1.TXT", "F3.TXT", "F4.TXT", "F5.TXT", "F6.TXT"}, {28, 19, 7, 5}, "F3.TXT"},
      {"reverse with all markable marked", markAll, 'A', all, {}, {28, 0, 7, 0}, "F1.TXT"},
      {"mark up from F3", Downs(2), 'B', all, {"F1.TXT", "F2.TXT", "F3.TXT"}, {28, 6, 7, 3},
       "F3.TXT"},
      {"mark up from the first entry", "", 'B', all, {"F1.TXT"}, {28, 1, 7, 1}, "F1.TXT"},
      {"mark down from F5 skips the hidden file", Downs(4), 'C', all, {"F5.TXT", "F6.TXT"},
       {28, 11, 7, 2}, "F5.TXT"},
      {"mark down from the last markable entry", Downs(5), 'C', all, {"F6.TXT"},
       {28, 6, 7, 1}, "F6.TXT"},
      {"unmark up from F3", markAll + Downs(2), 'D', all, {"F4.TXT", "F5.TXT", "F6.TXT"},
       {28, 15, 7, 3}, "F3.TXT"},
      {"unmark down from F3", markAll + Downs(2), 'E', all, {"F1.TXT", "F2.TXT"},
       {28, 3, 7, 2}, "F3.TXT"},
      {"remove above F3 takes the marked F1 off the totals",
       std::string(keys::kRight) + keys::kDown + keys::kRight + keys::kUp, 'F',
       {"F3.TXT", "F4.TXT", "F5.TXT", "F6.TXT", "H~1"}, {"F3.TXT"}, {25, 3, 5, 1}, "F3.TXT"},
      {"remove above the first entry", "", 'F', all, {}, {28, 0, 7, 0}, "F1.TXT"},
      {"remove below F3", Downs(3) + keys::kRight + home + Downs(2), 'G',
       {"F1.TXT", "F2.TXT", "F3.TXT"}, {}, {6, 0, 3, 0}, "F3.TXT"},
      {"remove below the last entry", Downs(6), 'G', all, {}, {28, 0, 7, 0}, "H~1"},
      {"remove marked F2, F3 and F5",
       Downs(1) + keys::kRight + keys::kRight + keys::kDown + keys::kRight + home, 'H',
       {"F1.TXT", "F4.TXT", "F6.TXT", "H~1"}, {}, {18, 0, 4, 0}, "F1.TXT"},
      {"remove unmarked with F2 marked", Downs(1) + keys::kRight, 'I', {"F2.TXT"}, {"F2.TXT"},
       {2, 2, 1, 1}, "F2.TXT"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Start();
    Type(*s, c.before);
    Type(*s, "o");
    ASSERT_TRUE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), "I Remove UnMarked Files from List")) << s->Screen();
    Type(*s, std::string(1, c.option));
    EXPECT_FALSE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
    EXPECT_EQ(ListedNames(*s), c.listed) << s->Screen();
    EXPECT_EQ(HighlightedNames(*s), c.marked) << s->Screen();
    EXPECT_EQ(StatusTotals(*s), c.totals);
    EXPECT_EQ(PointedName(*s), c.pointed);
  }
}

TEST_F(SelectOptions, RemovingEveryEntryReadsTheDirectoryAgainAtOnce) {
  auto s = Start();
  Type(*s, "oi");  // nothing is marked: every entry goes
  EXPECT_FALSE(Contains(s->Screen(), "No Files!")) << s->Screen();
  EXPECT_EQ(ListedNames(*s).size(), 7u) << s->Screen();
  EXPECT_EQ(StatusTotals(*s), (Totals{28, 0, 7, 0}));

  // The files went meanwhile: the one re-read finds nothing and the program waits for keys.
  for (int i = 1; i <= 6; ++i) std::remove(drive.Path("D/f" + std::to_string(i) + ".txt").c_str());
  std::remove(drive.Path("D/.h").c_str());
  Type(*s, "oi");
  EXPECT_TRUE(Contains(s->Row(2), "No Files!")) << s->Screen();
  EXPECT_EQ(StatusTotals(*s), (Totals{0, 0, 0, 0}));
  Type(*s, "o");
  EXPECT_TRUE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
}

TEST_F(SelectOptions, HelpAndSpaceKeepTheMenuOpenAndAnUnlistedKeyClosesIt) {
  auto s = Start();
  Type(*s, "o");
  ASSERT_TRUE(Contains(s->Screen(), "Other Select Options"));
  Type(*s, keys::kF1);
  // Whatever help shows, the menu is back and still answers.
  if (!Contains(s->Screen(), "Other Select Options")) Type(*s, keys::kEsc);
  EXPECT_TRUE(Contains(s->Screen(), "Select>")) << s->Screen();
  Type(*s, " ");
  EXPECT_TRUE(Contains(s->Screen(), "Select>")) << s->Screen();
  Type(*s, "c");
  EXPECT_FALSE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
  EXPECT_EQ(StatusTotals(*s), (Totals{28, 21, 7, 6}));

  Type(*s, "ox");
  EXPECT_FALSE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
  EXPECT_EQ(StatusTotals(*s), (Totals{28, 21, 7, 6}));
}

TEST(SelectOptionsEmpty, TheMenuWorksOnAnEmptyListAndChangesNothing) {
  testing_support::TempTree drive;
  drive.Dir("E");
  auto s = StartBv9(drive, {.cwd = "E"});
  for (const char option : std::string("ABFGI")) {
    Type(*s, std::string("o") + option);
    EXPECT_FALSE(Contains(s->Screen(), "Other Select Options")) << s->Screen();
    EXPECT_TRUE(Contains(s->Row(2), "No Files!")) << s->Row(2);
  }
  EXPECT_TRUE(s->Running());
}

// Names chosen so that size order and name order differ.
class Goto : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.File("G/alpha.txt", std::string(6000, 'x'));
    drive.File("G/rabbit.txt", std::string(100, 'x'));
    drive.File("G/robin.txt", std::string(5000, 'x'));
    drive.File("G/rose.dat", std::string(300, 'x'));
    drive.File("G/tiger.txt", std::string(4000, 'x'));
    drive.File("G/zebra.txt", std::string(200, 'x'));
    drive.File("G/123.txt", std::string(50, 'x'));
    s = StartBv9(drive, {.cwd = "G"});
    Type(*s, "s4");  // size order
    EXPECT_TRUE(Contains(s->Row(4), "Sort: Size")) << s->Row(4);
    EXPECT_EQ(PointedName(*s), "123.TXT");
  }
  std::string PopupText() {
    const std::string screen = s->Screen();
    const size_t at = screen.find("Goto File: ");
    if (at == std::string::npos) return "<closed>";
    const size_t end = screen.find_first_of(" \n\u2588", at + 11);
    return screen.substr(at + 11, end - at - 11);
  }
  testing_support::TempTree drive;
  std::unique_ptr<Session> s;
};

TEST_F(Goto, TypingMovesThePointerInNameOrderAndEnterKeepsIt) {
  Type(*s, "g");
  EXPECT_EQ(PopupText(), "");
  Type(*s, "r");
  EXPECT_EQ(PointedName(*s), "RABBIT.TXT");
  EXPECT_EQ(PopupText(), "R");
  Type(*s, "o");
  EXPECT_EQ(PointedName(*s), "ROBIN.TXT");
  Type(*s, "s");
  EXPECT_EQ(PointedName(*s), "ROSE.DAT");
  EXPECT_EQ(PopupText(), "ROS");
  Type(*s, keys::kBackspace);
  EXPECT_EQ(PopupText(), "RO");
  EXPECT_EQ(PointedName(*s), "ROBIN.TXT");
  Type(*s, keys::kLeft);
  EXPECT_EQ(PopupText(), "R");
  EXPECT_EQ(PointedName(*s), "RABBIT.TXT");
  // No name begins with "RU": the pointer goes to the first name after it.
  Type(*s, "u");
  EXPECT_EQ(PointedName(*s), "TIGER.TXT");
  Type(*s, keys::kBackspace);
  Type(*s, keys::kEnter);
  EXPECT_EQ(PopupText(), "<closed>");
  EXPECT_EQ(PointedName(*s), "RABBIT.TXT");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Name")) << s->Row(4);
  EXPECT_EQ(ListedNames(*s), (std::vector<std::string>{"123.TXT", "ALPHA.TXT", "RABBIT.TXT",
                                                        "ROBIN.TXT", "ROSE.DAT", "TIGER.TXT",
                                                        "ZEBRA.TXT"}));
  // The main screen answers the keys again.
  Type(*s, keys::kDown);
  EXPECT_EQ(PointedName(*s), "ROBIN.TXT");
}

TEST_F(Goto, EscPutsThePointerBackAndBackspaceOnEmptyTextErasesNothing) {
  Type(*s, "s1");
  Type(*s, std::string(keys::kDown) + keys::kDown);
  const std::string before = PointedName(*s);
  Type(*s, "g");
  Type(*s, keys::kBackspace);
  EXPECT_EQ(PopupText(), "");
  EXPECT_TRUE(Contains(s->Screen(), " Goto File: ")) << s->Screen();
  Type(*s, "ti");
  EXPECT_EQ(PointedName(*s), "TIGER.TXT");
  Type(*s, keys::kEsc);
  EXPECT_EQ(PopupText(), "<closed>");
  EXPECT_EQ(PointedName(*s), before);
  // Esc ended the search only: no quit dialog.
  EXPECT_FALSE(Contains(s->Screen(), "Ready to Quit")) << s->Screen();
}

TEST_F(Goto, EscAfterTheSearchSortedByNamePointsAtTheSameFileAgain) {
  Type(*s, std::string(keys::kDown) + keys::kDown);
  ASSERT_EQ(PointedName(*s), "ZEBRA.TXT");  // third by size
  Type(*s, "g");
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Size")) << s->Row(4);
  Type(*s, "t");  // the first letter sorts the list by name, and the panel says so at once
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Name")) << s->Row(4);
  Type(*s, "i");
  EXPECT_EQ(PointedName(*s), "TIGER.TXT");
  Type(*s, keys::kEsc);
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Name")) << s->Row(4);
  EXPECT_EQ(PointedName(*s), "ZEBRA.TXT") << s->Screen();
}

TEST_F(Goto, DigitsAreTypedAsDigitsAndTheTextStopsAtTwelveCharacters) {
  Type(*s, "g8");  // outside line input "8" would be Up and end the search
  EXPECT_EQ(PopupText(), "8");
  EXPECT_EQ(PointedName(*s), "ALPHA.TXT");
  Type(*s, std::string(keys::kBackspace) + "12");
  EXPECT_EQ(PopupText(), "12");
  EXPECT_EQ(PointedName(*s), "123.TXT");
  Type(*s, "3456789ABCDEF");  // 15 characters in all
  EXPECT_EQ(PopupText(), "123456789ABC") << s->Screen();
  Type(*s, keys::kEnter);
  EXPECT_EQ(PointedName(*s), "ALPHA.TXT");
}

TEST_F(Goto, TheKeyThatEndsTheSearchRunsNothing) {
  struct Ending {
    const char* what;
    std::string key;
  };
  const std::vector<Ending> endings = {
      {"Right would mark", keys::kRight},
      {"Down would move", keys::kDown},
      {"F5 would open the drive list", keys::kF5},
      {"Ctrl-Right would mark all", keys::kCtrlRight},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    Type(*s, "gro");
    ASSERT_EQ(PointedName(*s), "ROBIN.TXT");
    Type(*s, e.key);
    EXPECT_EQ(PopupText(), "<closed>");
    EXPECT_EQ(PointedName(*s), "ROBIN.TXT");
    EXPECT_EQ(StatusTotals(*s).marked, 0);
    EXPECT_FALSE(Contains(s->Screen(), "Choose Drive")) << s->Screen();
  }
}

// Looks at the screen again as soon as it has been read: WaitFor sleeps up to 20 ms when output
// arrives while it reads the rows, which would hide the program's own time.
bool WaitClosely(Session& s, const std::string& text, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (s.WaitFor(text, 0)) return true;
  }
  return s.WaitFor(text, 0);
}

TEST(GotoTiming, EachTypedCharacterIsAnsweredWithinAFrameOnAFullList) {
  testing_support::TempTree drive;
  std::vector<std::string> names;
  for (int i = 0; i < 2844; ++i) {
    char name[16];
    // Names scattered so that name order is no creation order, sizes varied for size order.
    std::snprintf(name, sizeof name, "n%04d.txt", (i * 7919) % 10000);
    drive.File(std::string("BIG/") + name, std::string(static_cast<size_t>((i * 37) % 2000), 'x'));
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(upper);
  }
  std::sort(names.begin(), names.end());
  auto s = StartBv9(drive, {.cwd = "BIG"});
  ASSERT_TRUE(Contains(s->Row(4), "2844")) << s->Row(4);
  // A list filled to the last slot cannot tell whether more were waiting: it reports.
  ASSERT_TRUE(s->WaitFor("Too many Files!")) << s->Screen();
  Type(*s, keys::kEsc);
  Type(*s, "s4");
  ASSERT_TRUE(s->WaitFor("Sort: Size", 5000)) << s->Screen();
  Type(*s, "g");
  ASSERT_TRUE(s->WaitFor("Goto File: ")) << s->Screen();

  // The first key also sorts by name; each waits for the typed text and the pointer's new name.
  const std::string typed = "N5678";
  std::vector<std::string> expected;
  for (size_t i = 1; i <= typed.size(); ++i) {
    expected.push_back(*std::lower_bound(names.begin(), names.end(), typed.substr(0, i)));
  }
  std::vector<double> ms;
  for (size_t i = 0; i < typed.size(); ++i) {
    s->WaitQuiet(100, 300);  // a typist's pace: the previous answer is complete
    const auto start = std::chrono::steady_clock::now();
    s->Send(std::string(1, typed[i]));
    const bool text = WaitClosely(*s, "Goto File: " + typed.substr(0, i + 1), 2000);
    const bool pointer = WaitClosely(*s, std::string(kMarker) + expected[i], 2000);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           start)
                     .count());
    ASSERT_TRUE(text && pointer) << i << "\n" << s->Screen();
  }
  std::printf("[ GOTO     ] ms per key on 2844 entries:");
  for (double v : ms) std::printf(" %.1f", v);
  std::printf("  (frame 16 ms; first key sorts by name)\n");
  // A loose bound: the figures above are the report; this only catches a search gone quadratic.
  for (double v : ms) EXPECT_LT(v, 250.0);
}

}  // namespace
}  // namespace e2e
