/*
 * Drives the marking menu and the goto popup with queued keystrokes, then checks the entries,
 * marks, kilobyte totals and pointer they leave in the list. Files are created in the test tree
 * and read into the list first; keys go into the backend before the call that consumes them. The
 * backend keeps one screen shot for each key read, so shot n shows the screen that key n answered.
 * Keys still pending afterwards tell where a dialog stopped reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/marking.h"
#include "filelist/sorting.h"
#include "paths/dir_stack.h"
#include "support/shot_backend.h"
#include "support/test_program.h"

namespace filelist {
namespace {

using Names = std::vector<std::string>;

using testing_support::ShotBackend;

// Six files A.TXT .. F.TXT of 1..6 KB on drive C:, read into the list in name order on the
// main screen.
struct MarkingFixture : ::testing::Test, testing_support::BasicTestProgram<ShotBackend> {
  // Fixes name order, unreversed, before anything is read, because the expected lists and pointer
  // positions below depend on it.
  void SetUp() override {
    p.state.keys.upcase = true;
    settings.Order = '1';
    settings.ReverseOrder = 0;
    settings.Novice = 0;
  }
  // The n-th name gets n KB, so a total tells which files were counted: 1 + 4 + 6 can be checked
  // against the names that remain.
  void MakeFiles(const Names& names) {
    int kb = 1;
    for (const auto& n : names) tree.File(n, std::string(1024 * kb++, 'x'));
  }
  void Read() {
    paths::NoteCurrentDir(p);
    filelist::BuildMainScreen(p);
    RefreshList(p, false);
  }
  void ReadSix() {
    MakeFiles({"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"});
    Read();
  }
  // The keys must be queued before the call, since the menu reads them while it runs.
  void Menu(const std::string& keys) {
    backend.PushChars(keys);
    OtherSelectOptions(p);
  }
  // List entries are numbered from 1 to count; slot 0 is not one of them.
  Names ListNames() const {
    Names names;
    for (int i = 1; i <= p.state.list.count; ++i) names.push_back(p.state.list.entries[i].name.str());
    return names;
  }
  Names MarkedNames() const {
    Names names;
    for (int i = 1; i <= p.state.list.count; ++i)
      if (IsMarked(p, i)) names.push_back(p.state.list.entries[i].name.str());
    return names;
  }
  // Returns 0 for a name that is not listed, which no real entry has as its index.
  int IndexOf(const std::string& name) const {
    for (int i = 1; i <= p.state.list.count; ++i)
      if (p.state.list.entries[i].name.str() == name) return i;
    return 0;
  }
  // Shots are numbered from 1, and at() throws when fewer were taken. The returned string is
  // indexed from 0, so screen column 22 is character 21.
  std::string ShotRow(std::size_t n, int row) const {
    return backend.RowText(backend.shots.at(n - 1), row);
  }
};

TEST_F(MarkingFixture, MarkAllSkipsHiddenSystemAndDirectoriesButNotReadOnly) {
  MakeFiles({"PLAIN.TXT", "RO.TXT", "SYS.TXT", ".hidden"});
  tree.Dir("SUBDIR");
  ASSERT_EQ(system.SetAttributes("C:\\RO.TXT", sys::attr::kReadOnly), 0);
  Read();
  ASSERT_EQ(p.state.list.count, 4);
  // The system bit is set on the list entry after reading, so marking has to judge by the entry's
  // own attributes.
  p.state.list.entries[IndexOf("SYS.TXT")].attr |= sys::attr::kSystem;
  // The hidden entry is found by its attribute, which keeps the test independent of the name it is
  // listed under.
  int hidden = 0;
  for (int i = 1; i <= 4; ++i)
    if (p.state.list.entries[i].attr & sys::attr::kHidden) hidden = i;
  ASSERT_NE(hidden, 0);
  // Cleared first, so that the 2 checked below can come from nothing but MarkAll.
  p.state.core.RedrawLevel = 0;
  MarkAll(p);
  EXPECT_EQ(MarkedNames(), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(p.state.list.markedKB, 1 + 2);
  EXPECT_EQ(p.state.core.RedrawLevel, 2);

  // Reversing: the marked become unmarked and the unmarkable stay out, but a hidden file marked
  // by hand is unmarked like any other.
  MarkEntry(p, hidden);
  // All three marked entries lose their marks here. The second reversal marks two again, as the
  // hidden entry is now unmarked and may not be marked by this route.
  Menu("A");
  EXPECT_EQ(MarkedNames(), Names{});
  Menu("A");
  EXPECT_EQ(MarkedNames(), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(p.state.list.markedCount, 2);
}

TEST_F(MarkingFixture, MarkAndUnmarkFromThePointerIncludeThePointedEntry) {
  ReadSix();
  struct Case {
    int pointer;
    std::string key;
    Names marked;
  };
  // B marks from the top down to the pointer and C from the pointer to the end. Pointer 1 with B
  // and pointer 6 with C are the shortest ranges, one entry each.
  const Case cases[] = {
      {1, "B", {"A.TXT"}},
      {6, "C", {"F.TXT"}},
      {3, "B", {"A.TXT", "B.TXT", "C.TXT"}},
      {3, "C", {"C.TXT", "D.TXT", "E.TXT", "F.TXT"}},
  };
  for (const auto& c : cases) {
    // Marks of the case before would otherwise show up in this one.
    UnmarkAll(p);
    p.state.list.pointer = static_cast<int16_t>(c.pointer);
    Menu(c.key);
    EXPECT_EQ(MarkedNames(), c.marked) << c.key << " at " << c.pointer;
  }
  MarkAll(p);
  p.state.list.pointer = 4;
  // With the pointer at 4, D unmarks entries 1 to 4. After marking all again, E unmarks 4 to 6
  // from the same pointer, leaving 1 + 2 + 3 KB.
  Menu("D");
  EXPECT_EQ(MarkedNames(), (Names{"E.TXT", "F.TXT"}));
  MarkAll(p);
  Menu("E");
  EXPECT_EQ(MarkedNames(), (Names{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(p.state.list.markedKB, 1 + 2 + 3);
}

TEST_F(MarkingFixture, RemovingAboveOrBelowThePointer) {
  ReadSix();
  // Nothing lies above the first entry or below the last, so F and G must leave all six in place.
  p.state.list.pointer = 1;
  Menu("F");
  EXPECT_EQ(p.state.list.count, 6);
  p.state.list.pointer = 6;
  Menu("G");
  EXPECT_EQ(p.state.list.count, 6);

  // B.TXT is marked and then removed, so the marked count has to drop with it. The pointer stays
  // on C.TXT, which moves from index 3 to 1.
  MarkEntry(p, 2);
  p.state.list.pointer = 3;
  Menu("F");
  EXPECT_EQ(ListNames(), (Names{"C.TXT", "D.TXT", "E.TXT", "F.TXT"}));
  EXPECT_EQ(p.state.list.pointer, 1);
  EXPECT_EQ(p.state.list.markedCount, 0);
  EXPECT_EQ(p.state.list.totalKB, 3 + 4 + 5 + 6);
  p.state.list.pointer = 2;
  Menu("G");
  EXPECT_EQ(ListNames(), (Names{"C.TXT", "D.TXT"}));
  EXPECT_EQ(p.state.list.totalKB, 3 + 4);
}

TEST_F(MarkingFixture, RemovingMarkedEntriesKeepsTheOthersInOrder) {
  ReadSix();
  // Entries 2 and 3 are neighbours: a removal that closes the gap and then steps on would skip the
  // second of them.
  for (int i : {2, 3, 5}) MarkEntry(p, i);
  Menu("H");
  EXPECT_EQ(ListNames(), (Names{"A.TXT", "D.TXT", "F.TXT"}));
  EXPECT_EQ(p.state.list.markedCount, 0);
  EXPECT_EQ(p.state.list.markedKB, 0);
  EXPECT_EQ(p.state.list.totalKB, 1 + 4 + 6);
}

TEST_F(MarkingFixture, RemovingUnmarkedEntriesCanEmptyTheList) {
  ReadSix();
  MarkEntry(p, 4);
  Menu("I");
  EXPECT_EQ(ListNames(), (Names{"D.TXT"}));
  EXPECT_EQ(p.state.list.markedCount, 1);
  // With no marks left, the remaining entry counts as unmarked and goes too.
  UnmarkAll(p);
  Menu("I");
  EXPECT_EQ(p.state.list.count, 0);
  EXPECT_EQ(p.state.list.totalKB, 0);
  // Every option on an empty list does nothing.
  for (const char* key : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) Menu(key);
  EXPECT_EQ(p.state.list.count, 0);
  EXPECT_EQ(p.state.list.pointer, 1);
}

TEST_F(MarkingFixture, MenuShowsItsOptionsAndStaysOpenForSpaceAndF1) {
  ReadSix();
  // Compared at the end to show that the menu and the help viewer both took their windows off the
  // stack.
  const int windows = toolkit.StackCount();
  backend.PushChars(" ");
  backend.PushExtended(0x3B);  // F1: the help viewer, closed by Esc
  backend.PushChars("\x1b");
  backend.PushChars("H");
  MarkEntry(p, 1);
  OtherSelectOptions(p);
  // Four keys, four shots: space, F1, Esc and H. Shot 3 is the screen that Esc answered, hence the
  // help viewer.
  EXPECT_EQ(backend.shots.size(), 4u);
  EXPECT_NE(ShotRow(3, 1).find("Other Help"), std::string::npos);
  EXPECT_EQ(backend.PendingKeys(), 0u);
  EXPECT_EQ(ListNames(), (Names{"B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"}));
  EXPECT_EQ(toolkit.StackCount(), windows);

  // Column 21, row 5, 37 by 13: the inner area runs from column 22 to 57, rows 6 to 17.
  EXPECT_NE(ShotRow(1, 5).find(" * Other Select Options * "), std::string::npos);
  // Characters 20 and 57 are columns 21 and 58, the two sides of the frame. The cast matters
  // because 219 is negative where char is signed.
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[20]), 219);
  EXPECT_EQ(static_cast<uint8_t>(ShotRow(1, 10)[57]), 219);
  EXPECT_EQ(ShotRow(1, 6).substr(21, 36), std::string(36, ' '));
  EXPECT_EQ(ShotRow(1, 7).substr(21, 36), " A Reverse Marks" + std::string(20, ' '));
  EXPECT_EQ(ShotRow(1, 15).substr(21, 36), " I Remove UnMarked Files from List  ");
  EXPECT_EQ(ShotRow(1, 17).substr(21, 36), " Select>                   F1 Help  ");
  EXPECT_EQ(backend.cursorCol, 31);
  EXPECT_EQ(backend.cursorRow, 17);
}

TEST_F(MarkingFixture, UnlistedKeyEndsTheMenuWithoutAction) {
  ReadSix();
  MarkEntry(p, 1);
  // X closes the menu and H stays queued; had the menu read on, H would have removed the marked
  // A.TXT.
  Menu("XH");
  EXPECT_EQ(p.state.list.count, 6);
  EXPECT_EQ(backend.PendingKeys(), 1u);
}

// Sizes run against the names: name order is ALPHA, BETA, RB, RC, ZED at 1 to 5, and size order is
// exactly the reverse.
struct GotoFixture : MarkingFixture {
  void SetUp() override {
    MarkingFixture::SetUp();
    MakeFiles({"ZED.TXT", "RC.DAT", "RB.DAT", "BETA.TXT", "ALPHA.TXT"});  // 1 KB .. 5 KB
    Read();
  }
  void Goto(const std::string& keys) {
    backend.PushChars(keys);
    GotoFile(p);
  }
};

TEST_F(GotoFixture, TypingMovesThePointerAndEnterKeepsIt) {
  Goto("RC\r");
  EXPECT_EQ(p.state.list.pointer, IndexOf("RC.DAT"));
  EXPECT_EQ(backend.PendingKeys(), 0u);
  Goto("Q\r");  // no name starts with Q: the first name after it
  EXPECT_EQ(p.state.list.pointer, IndexOf("RB.DAT"));
  Goto("ZZ\r");  // past the end: the last entry
  EXPECT_EQ(p.state.list.pointer, 5);
  EXPECT_FALSE(p.state.keys.lineInput);
}

TEST_F(GotoFixture, BackspaceShortensTheTextAndDoesNothingWhenEmpty) {
  p.state.list.pointer = 5;
  // The first backspace meets an empty text. RC is then cut to R, and B makes it RB; shot 5 is the
  // screen just before that B.
  Goto("\bRC\bB\r");
  EXPECT_EQ(p.state.list.pointer, IndexOf("RB.DAT"));
  EXPECT_EQ(ShotRow(5, 9).substr(38, 24), " Goto File: R           ");
}

TEST_F(GotoFixture, EscReturnsThePointerToWhereItWas) {
  p.state.list.pointer = 2;
  // Z has moved the pointer to entry 5 by the time Esc puts it back to 2.
  Goto("Z\x1b");
  EXPECT_EQ(p.state.list.pointer, 2);
}

TEST_F(GotoFixture, TypingThirteenCharactersKeepsTwelve) {
  Goto("ABCDEFGHIJKLM\r");
  // Column 38, row 8, 25 by 2: the label and twelve characters fill the inner row exactly.
  EXPECT_EQ(ShotRow(14, 9).substr(37, 26), std::string(1, '\xDB') + " Goto File: ABCDEFGHIJKL" +
                                               std::string(1, '\xDB'));
  EXPECT_EQ(p.state.list.pointer, IndexOf("ALPHA.TXT"));
}

TEST_F(GotoFixture, GotoInSizeOrderSwitchesToNameOrder) {
  // Goto looks for the first name not before the typed text, which needs a list in name order.
  // From size order it must therefore sort first, and R then lands on RB.DAT at 3.
  settings.Order = '4';
  SortList(p);
  ASSERT_EQ(ListNames().front(), "ZED.TXT");
  Goto("R\r");
  EXPECT_EQ(settings.Order, '1');
  EXPECT_EQ(ListNames(), (Names{"ALPHA.TXT", "BETA.TXT", "RB.DAT", "RC.DAT", "ZED.TXT"}));
  EXPECT_EQ(p.state.list.pointer, 3);
}

// Host names beside their aliases: long, mixed case, spaces, beyond ASCII, alias-like, and two
// that differ only in case, as a Linux directory holds them.
struct HostGotoFixture : MarkingFixture {
  void SetUp() override {
    MarkingFixture::SetUp();
    // Literals are split after \x9c because the b that follows is a hex digit and would be read as
    // part of the escape.
    MakeFiles({"x86_64-linux-gnu-gcc", "x86_64-linux-gnu-g++", "x86_64-linux-gnu-g++-12",
               "My Report (final).txt", "My Notes.txt", "\xc3\x9c" "bersicht.md",
               "\xd0\x96\xd1\x83\xd0\xba.txt", "README~1.TXT", "Makefile", "makefile",
               "ZZ.TXT"});
    Read();
  }
  std::string PointedHost() const { return std::string(HostName(p, p.state.list.pointer)); }
  void Goto(const std::string& keys) {
    backend.PushChars(keys);
    GotoFile(p);
  }
};

TEST_F(HostGotoFixture, TypedTextFindsTheStartOfAHostName) {
  struct Case {
    std::string keys;
    std::string host;
  };
  const Case cases[] = {
      {"x86_64-linux-gnu-g++\r", "x86_64-linux-gnu-g++"},      // past twelve characters
      {"x86_64-linux-gnu-g++-\r", "x86_64-linux-gnu-g++-12"},
      {"x86_64-linux-gnu-gc\r", "x86_64-linux-gnu-gcc"},
      {"my r\r", "My Report (final).txt"},                      // a space, any case
      {"my n\r", "My Notes.txt"},
      {"makef\r", "Makefile"},                                  // first in name order
      {"readme~1\r", "README~1.TXT"},                           // an alias-like host name
      {"zz\r", "ZZ.TXT"},
  };
  // The pointer is not reset between cases, so each search starts wherever the last one ended.
  for (const Case& c : cases) {
    Goto(c.keys);
    EXPECT_EQ(PointedHost(), c.host) << c.keys;
    EXPECT_EQ(backend.PendingKeys(), 0u) << c.keys;
  }
}

TEST_F(HostGotoFixture, LettersBeyondAsciiAreTypedAsTheTerminalSendsThem) {
  // The letter is queued ahead of the keys that Goto adds. Lower-case ü has to find a name that
  // begins with Ü, so case is ignored beyond ASCII too.
  backend.PushKey({0x81, 0});  // ü, in the code page
  Goto("b\r");
  EXPECT_EQ(PointedHost(), "\xc3\x9c" "bersicht.md");
  backend.PushKey({0, 0, U'\u0436'});  // ж, which the code page lacks
  Goto("\r");
  EXPECT_EQ(PointedHost(), "\xd0\x96\xd1\x83\xd0\xba.txt");
}

TEST_F(HostGotoFixture, ASpaceThatBeginsNoHostNameEndsTheGotoAsBefore) {
  // In "my r" a space continues a host name and is taken as text; here no name begins with "ZZ "
  // and the same key ends the search.
  Goto("ZZ TT");
  EXPECT_EQ(PointedHost(), "ZZ.TXT");
  EXPECT_EQ(backend.PendingKeys(), 2u);  // the space ended it; "TT" waits
  EXPECT_EQ(p.state.keys.LastKey, ' ');
}

TEST_F(HostGotoFixture, AKeyThatIsNoTextStillEndsTheGoto) {
  backend.PushChars("my r");
  backend.PushExtended(0x50);  // Down
  backend.PushChars("x");
  GotoFile(p);
  EXPECT_EQ(PointedHost(), "My Report (final).txt");
  EXPECT_EQ(backend.PendingKeys(), 1u);
}

TEST_F(HostGotoFixture, ALongTextShowsItsEndInThePopup) {
  // Twenty characters and Enter make 21 keys, so shot 21 shows the whole text typed.
  Goto("x86_64-linux-gnu-g++\r");
  // The label, a mark and the last ten characters typed (upper-cased, as the aliases hold them).
  EXPECT_EQ(ShotRow(21, 9).substr(38, 24), " Goto File: \xAE" "UX-GNU-G++ ");
}

}  // namespace
}  // namespace filelist
