/*
 * Draws the main screen on a headless terminal and compares its characters and colours cell by
 * cell with what a user should see. Build puts up the windows, SetList places a made-up list
 * straight into the state without touching a disk, and Update requests a redraw level and lets
 * UpdateScreen carry it out. The tests then read rows back through ListRow and Status, or colours
 * through AttrAt. The order matters: windows first, then the list, then the redraw. The formatting
 * functions for sizes are checked by themselves, without a screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/redraw.h"
#include "filelist/list_view.h"
#include "support/test_program.h"

namespace filelist {
namespace {

constexpr uint8_t kDim = 0x07;  // the monochrome live colours
constexpr uint8_t kHi = 0x0F;

// 2001-12-01 13:05:08
constexpr uint32_t kStamp = (((2001u - 1980) << 9 | 12u << 5 | 1u) << 16) | (13u << 11 | 5u << 5 | 4u);

// The default stamp counts seconds in steps of two, so its last field of 4 is shown as :08. The
// default attribute is the archive bit alone, which the screen treats as nothing worth showing.
FileEntry Entry(const std::string& name, int32_t size = 0, uint8_t attr = 0x20,
                uint32_t stamp = kStamp) {
  FileEntry e;
  e.attr = attr;
  e.stamp = stamp;
  e.size = size;
  e.name.set(name);
  return e;
}

std::vector<FileEntry> Numbered(int n) {
  std::vector<FileEntry> list;
  for (int i = 1; i <= n; ++i) {
    std::string number = std::to_string(i);
    // The number is padded to three digits, as in F007.TXT. The min keeps the unsigned subtraction
    // from wrapping for longer numbers: entry 2844 gets no zeros and becomes F2844.TXT.
    list.push_back(Entry("F" + std::string(3 - std::min<size_t>(3, number.size()), '0') + number +
                             ".TXT",
                         100));
  }
  return list;
}

// The main screen on the headless terminal, with a list put in place by the test.
struct ScreenFixture : ::testing::Test {
  explicit ScreenFixture(int rows = 25) : tp("", rows) {}
  testing_support::TestProgram tp;
  Program& p = tp.p;

  void Build() {
    p.settings.FileMask.set("*.*");
    tp.BuildMainScreen();
  }
  // Slot 0 gets the sentinel, so the given entries start at index 1. Pointer, row and top are
  // reset together because they depend on one another; the marked count and marked kilobytes are
  // left alone, and a test that needs them sets them itself.
  void SetList(const std::vector<FileEntry>& list) {
    FileList& l = p.state.list;
    l.entries.assign(1, Entry("", 0, 0x20, 0));
    l.entries.insert(l.entries.end(), list.begin(), list.end());
    l.count = static_cast<uint16_t>(list.size());
    l.totalKB = 0;
    // Rounds each file up to whole kilobytes before adding, as the real list read does.
    for (const FileEntry& e : list) l.totalKB += (e.size + 1023) >> 10;
    l.pointer = 1;
    l.pointerRow = 1;
    l.top = 1;
  }
  void Update(int level = core::kRedrawList) {
    core::RequestRedraw(p, level);
    UpdateScreen(p);
  }
  // Columns and rows count from 1 while the string counts from 0, hence col - 1. The helpers below
  // add the window offsets: list row 1 is screen row 2, and status position (1, 1) is screen
  // column 36, row 2.
  std::string Text(int col, int row, int length) const {
    return tp.Row(row).substr(col - 1, length);
  }
  // A list row as the user sees it: the 32 inner columns of the list window.
  std::string ListRow(int windowRow) const { return Text(2, windowRow + 1, 32); }
  // Status panel text at a position of its inner area.
  std::string Status(int col, int row, int length) const { return Text(35 + col, row + 1, length); }
};

struct FiftyRowScreen : ScreenFixture {
  FiftyRowScreen() : ScreenFixture(50) {}
};

TEST(FormatSizeK, ShowsKilobytesUpTo976ThenTruncatedMegabytes) {
  // The input is in units of 1024 bytes but the larger units are decimal: 977k is 1,000,448 bytes
  // and so becomes 1m, while 976k is 999,424 and stays. Digits are cut, not rounded: 10240k is
  // 10.48 million bytes and shows as 10.4m.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0k"},          {976, "976k"},        {977, "1m"},       {1536, "1.5m"},
      {10240, "10.4m"},   {102400, "104m"},     {-5, "-5k"},
      // A file of 2 GB: the byte count does not overflow into a negative text.
      {2097152, "2147m"},
      {3145728, "3221m"},
      // Past the field's seven columns: gigabytes.
      {int64_t{10} << 30, "10995g"},
  };
  for (const auto& [kb, text] : cases) EXPECT_EQ(FormatSizeK(kb), text) << kb;
}

TEST(FormatDiskSize, PicksUnitAndPrecisionByRange) {
  // Unlike FormatSizeK this one takes bytes and rounds: 999,999 / 1024 = 976.6 gives 977k, and
  // 1,457,664 gives 1.5m. The rounding can carry, which is how 999,999,999 comes out as 1000.0m.
  const std::pair<double, const char*> cases[] = {
      {0, "0k"},           {999999, "977k"},         {1457664, "1.5m"},
      {999999999, "1000.0m"}, {2e9, "2000m"},        {9.9e9, "9900m"},
      {2e10, "20.0g"},     {5.5e12, "5500.0g"},
      // The panel's field holds eight characters: past 99999.9g terabytes, then petabytes.
      {99999.9e9, "99999.9g"}, {1e14, "100.0t"}, {2.199e14, "219.9t"},
      {99999.9e12, "99999.9t"}, {1e17, "100.0p"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(FormatDiskSize(bytes), text) << bytes;
    EXPECT_LE(FormatDiskSize(bytes).size(), 8u) << bytes;
  }
}

TEST_F(ScreenFixture, FormatStampGivesMonthDayYearAndTimeOrBlanks) {
  FormatStamp(p, kStamp);
  EXPECT_EQ(p.state.view.dateString, "12-01-01");
  EXPECT_EQ(p.state.view.timeString, "13:05:08");
  // A stamp of zero means no date. It yields eight blanks instead of empty text, so that whatever
  // stood in the field before is overwritten.
  FormatStamp(p, 0);
  EXPECT_EQ(p.state.view.dateString, "        ");
  EXPECT_EQ(p.state.view.timeString, "        ");
}

TEST_F(ScreenFixture, MainScreenHasThreeFramedWindowsAndTheStatusLabels) {
  Build();
  EXPECT_EQ(p.state.view.baseWindowCount, 3);
  EXPECT_EQ(p.state.core.RedrawLevel, core::kRedrawDisk);
  const std::string top = tp.Row(1);
  // The frame characters lie above 127, where a plain char may be negative; the cast makes the
  // comparison with 219 hold on any platform.
  EXPECT_EQ(uint8_t(top[0]), 219);
  EXPECT_EQ(top.substr(1, 32), std::string(32, '\xDF'));
  EXPECT_EQ(uint8_t(top[33]), 219);
  EXPECT_EQ(top.substr(34, 45), std::string(45, '\xDF'));  // status corner and top edge
  EXPECT_EQ(uint8_t(top[79]), 219);
  const std::string statusBottom = tp.Row(9);
  EXPECT_EQ(statusBottom.substr(34, 45), std::string(45, '\xDC'));
  const std::string helpTop = tp.Row(10);
  EXPECT_EQ(helpTop.substr(34, 45), std::string(45, ' '));
  EXPECT_EQ(uint8_t(helpTop[79]), 219);
  EXPECT_EQ(uint8_t(tp.Row(5)[34]), ' ');  // the status panel's left side adjoins the list
  const std::string bottom = tp.Row(25);
  EXPECT_EQ(bottom.substr(1, 32), std::string(32, '\xDC'));
  EXPECT_EQ(uint8_t(bottom[34]), 220);

  EXPECT_EQ(Status(1, 1, 25), std::string(11, ' ') + "Total \x04 Marked");
  EXPECT_EQ(Status(1, 2, 27), "SizeK:  [        |        ]");
  EXPECT_EQ(Status(1, 3, 27), "Files:  [        |        ]");
  EXPECT_EQ(Status(31, 1, 5), "Totl:");
  EXPECT_EQ(Status(31, 2, 5), "Free:");
  EXPECT_EQ(Status(31, 3, 5), "Sort:");
  EXPECT_EQ(Status(31, 4, 5), "Subs:");
  EXPECT_EQ(Status(1, 5, 5), "Path:");
  EXPECT_EQ(Status(1, 7, 5), "Size:");
  EXPECT_EQ(Status(16, 7, 5), "Time:");
  EXPECT_EQ(tp.AttrAt(36, 3), kDim);
}

TEST_F(ScreenFixture, StatusPanelShowsTotalsSortOrderOtherCountAndThePointedFile) {
  Build();
  SetList({Entry("BIG.DAT", 1572864), Entry("SMALL.TXT", 10)});
  p.state.list.markedCount = 1;
  p.state.list.markedKB = 1536;
  p.state.list.OtherCount = 3;
  p.settings.Order = '3';
  p.settings.ReverseOrder = 1;
  Update(core::kRedrawDisk);

  // 1,572,864 bytes are 1536 KB and the 10 bytes count as 1, hence 1537. Totals are set to the
  // right against the divider and marked figures to the left of their field.
  EXPECT_EQ(Status(1, 2, 27), "SizeK:  [   1537 | 1536   ]");
  EXPECT_EQ(Status(1, 3, 27), "Files:  [      2 | 1      ]");
  EXPECT_EQ(Status(37, 3, 8), "Date R  ");
  EXPECT_EQ(Status(30, 4, 9), " Subs: 3 ");
  EXPECT_EQ(tp.AttrAt(35 + 37, 4), kHi);
  EXPECT_EQ(Status(7, 7, 9), "1572864  ");
  EXPECT_EQ(Status(22, 7, 8), "13:05:08");
  EXPECT_EQ(tp.AttrAt(35 + 7, 8), kHi);
  // The figure comes from the real disk and differs from machine to machine, so the test can just
  // require that something is there.
  EXPECT_NE(Status(37, 1, 8), std::string(8, ' '));  // the drive's total space

  p.state.list.OtherCount = 0;
  p.settings.ReverseOrder = 0;
  Update(core::kRedrawStatus);
  EXPECT_EQ(Status(30, 4, 15), std::string(15, ' '));  // also removes the "Subs:" label
  EXPECT_EQ(Status(37, 3, 8), "Date    ");
}

TEST_F(ScreenFixture, AttrTextListsTheSetBitsAndAMissingArchiveBit) {
  Build();
  // The archive bit works the other way round from the rest: its absence shows an A. So 0x20 alone
  // shows nothing, 0x00 shows A, 0x27 shows H, S and R without an A, and a directory with no
  // archive bit shows DA.
  const std::pair<uint8_t, const char*> cases[] = {
      {0x20, "            "}, {0x00, "Attr: A     "}, {0x03, "Attr: HRA   "},
      {0x27, "Attr: HSR   "}, {0x10, "Attr: DA    "},
  };
  for (const auto& [attr, text] : cases) {
    SetList({Entry("A.TXT", 1, attr)});
    Update(core::kRedrawPointer);
    EXPECT_EQ(Status(32, 7, 12), text) << int(attr);
  }
}

TEST_F(ScreenFixture, APathAndMaskTooLongForTwoRowsKeepTheirEndAndTheLabelsBelow) {
  Build();
  SetList({Entry("A.TXT", 5)});
  std::string path = "C:";
  while (path.size() + 9 <= 80) path += "\\ABCDEFGH";
  // The loop stops at 74 characters, and this makes 78. With \LONGNAME.TXT the text reaches 91,
  // more than the 38 + 44 = 82 cells of the two rows, so the middle must give way to dots.
  path += "\\XYZ";
  p.state.CurrentPath = path;
  p.settings.FileMask.set("LONGNAME.TXT");
  Update(core::kRedrawStatus);
  const std::string shown = Status(7, 5, 38) + Status(1, 6, 44);
  EXPECT_EQ(shown.substr(0, 6), "C:\\...") << shown;
  EXPECT_EQ(shown.substr(shown.size() - 17), "\\XYZ\\LONGNAME.TXT") << shown;
  EXPECT_EQ(Status(1, 7, 5), "Size:");
  EXPECT_EQ(Status(16, 7, 5), "Time:");

  p.state.CurrentPath = "C:\\";
  p.settings.FileMask.set("*.*");
  Update(core::kRedrawStatus);
  EXPECT_EQ(Status(1, 6, 44), std::string(44, ' '));
  EXPECT_EQ(Status(1, 7, 7), "Size: 5");
  EXPECT_EQ(Status(16, 7, 5), "Time:");
  // Searches the row of the Size label for remains of the mask, which would be there if an
  // overlong text had run on into a third row.
  EXPECT_EQ(tp.Row(8).find(".*"), std::string::npos) << tp.Row(8);
}

TEST_F(ScreenFixture, LongPathWrapsIntoRowSixAndAShortPathClearsIt) {
  Build();
  SetList({Entry("A.TXT")});
  p.state.CurrentPath = "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\A";
  ASSERT_EQ(p.state.CurrentPath.size(), 40u);
  // 40 characters of path and 4 of mask make 44: the first 38 fill row five behind its label, and
  // the other 6 go to row six, whose rest must be blanked.
  const std::string text = p.state.CurrentPath + "\\*.*";
  Update(core::kRedrawStatus);
  EXPECT_EQ(Status(7, 5, 38), text.substr(0, 38));
  EXPECT_EQ(Status(1, 6, 44), text.substr(38) + std::string(44 - (text.size() - 38), ' '));

  p.state.CurrentPath = "C:\\";
  Update(core::kRedrawStatus);
  EXPECT_EQ(Status(7, 5, 38), "C:\\*.*" + std::string(32, ' '));
  EXPECT_EQ(Status(1, 6, 44), std::string(44, ' '));
  EXPECT_EQ(Status(1, 7, 5), "Size:");
}

TEST_F(ScreenFixture, RowsShowNameDateAndSizeWithMarksAndTheAttributeDiamond) {
  Build();
  SetList({Entry("BIG.DAT", 1572864), Entry("SECRET.SYS", 10, 0x22), Entry("NODATE", 0, 0x20, 0)});
  p.state.list.entries[1].mark = 1;
  Update();
  EXPECT_EQ(ListRow(1), "  BIG.DAT      12-01-01   1.5m  ");
  // The hidden bit in 0x22 puts the diamond right behind the size, in a column of its own, so it
  // can be coloured apart from the rest of the row.
  EXPECT_EQ(ListRow(2), "  SECRET.SYS   12-01-01     1k\x04 ");
  EXPECT_EQ(ListRow(3), "  NODATE                    0k  ");
  EXPECT_EQ(ListRow(4), std::string(32, ' '));
  EXPECT_EQ(tp.AttrAt(4, 2), kHi);  // marked
  EXPECT_EQ(tp.AttrAt(4, 3), kDim);
  EXPECT_EQ(tp.AttrAt(32, 3), kHi);  // the diamond
  // UpdateScreen settles the request by setting the level back to 0; a level left standing would
  // have the same work done again.
  EXPECT_EQ(p.state.core.RedrawLevel, 0);
}

TEST_F(ScreenFixture, TreeModeAndDateEditViewChangeTheRowLayout) {
  Build();
  SetList({Entry("SUB", 0, 0x10), Entry("HIDDEN", 0, 0x12)});
  p.state.list.entries[1].mark = 1;
  p.state.view.treeModeActive = true;
  Update();
  EXPECT_EQ(ListRow(1), "  SUB          12-01-01         ");

  p.state.view.dateTimeEditView = true;
  p.toolkit.Select(p.state.view.listWindow);
  // DrawRow writes at the cursor in the selected window, and its number picks the entry, not the
  // line. The caller therefore has to select the list window and place the cursor first.
  p.toolkit.GotoXY(1, 2);
  DrawRow(p, 2);
  // The name starts one column further left, and the time takes the place of the size. The hidden
  // entry shows no diamond here.
  EXPECT_EQ(ListRow(2), " HIDDEN       12-01-01 13:05:08 ");
  p.toolkit.GotoXY(1, 1);
  DrawRow(p, 1);
  EXPECT_EQ(tp.AttrAt(3, 2), kDim);  // marks do not colour the edit view
}

TEST_F(ScreenFixture, EmptyListShowsItsTextInFileAndTreeMode) {
  Build();
  SetList({});
  Update();
  EXPECT_EQ(ListRow(1), "   No Files!" + std::string(20, ' '));
  EXPECT_EQ(p.state.list.pointer, 1);
  EXPECT_EQ(p.state.list.count, 0);

  p.state.view.treeModeActive = true;
  Update();
  EXPECT_EQ(ListRow(1).substr(0, 18), "   No Directories!");
  // In tree mode an empty list does not stay empty: the redraw puts in one entry so that there is
  // something to point at, "." in the first case and ".." below the root. In file mode the count
  // stays 0.
  EXPECT_EQ(p.state.list.count, 1);
  EXPECT_EQ(p.state.list.entries[1].name.str(), ".");

  // Takes out the entry that the last redraw added, so that the list is empty again for the
  // subdirectory case.
  SetList({});
  p.state.CurrentPath = "C:\\SUB";
  Update();
  EXPECT_EQ(ListRow(1).substr(0, 14), "   <Prev Dir> ");
  EXPECT_EQ(p.state.list.entries[1].name.str(), "..");
}

struct ViewCase {
  int count, pointer, pointerRow, top;
  int wantPointerRow, wantTop;
  bool wantRedraw;
};

TEST_F(ScreenFixture, AdjustViewKeepsPointerTopAndRowConsistent) {
  // A page has 23 rows. Without a redraw, top + pointerRow - 1 equals pointer afterwards: for
  // entry 100 on the last row, 78 + 23 - 1 = 100. In the two cases that ask for a redraw, top
  // keeps its old value and does not fit the pointer yet; the redraw settles it.
  const ViewCase cases[] = {
      {5, 5, 5, 1, 5, 1, false},        // a short list: page is the count
      {100, 100, 1, 80, 23, 78, false}, // the end of the list sits on the last row
      {100, 3, 10, 50, 3, 50, true},    // pointer above the window: redraw around it
      {100, 150, 5, 1, 23, 1, true},    // pointer past the end is clamped
      {30, 10, 5, 6, 5, 6, false},
  };
  for (const ViewCase& c : cases) {
    SetList(Numbered(c.count));
    FileList& l = p.state.list;
    l.pointer = static_cast<int16_t>(c.pointer);
    l.pointerRow = static_cast<uint8_t>(c.pointerRow);
    l.top = static_cast<int16_t>(c.top);
    // Cleared before the call, so that a redraw level found afterwards was requested by AdjustView
    // and not left by an earlier case.
    p.state.core.RedrawLevel = 0;
    AdjustView(p);
    EXPECT_EQ(int(l.page), std::min(c.count, 23)) << c.count;
    EXPECT_LE(int(l.pointer), c.count);
    EXPECT_EQ(int(l.pointerRow), c.wantPointerRow) << c.count << " " << c.pointer;
    EXPECT_EQ(int(l.top), c.wantTop) << c.count << " " << c.pointer;
    EXPECT_EQ(p.state.core.RedrawLevel == core::kRedrawList, c.wantRedraw) << c.pointer;
  }
}

TEST_F(FiftyRowScreen, JumpToTheEndOf300EntriesShowsTheLastEntryOnTheLastRow) {
  Build();
  ASSERT_EQ(p.toolkit.Rows(), 50);
  SetList(Numbered(300));
  Update();
  p.state.list.pointer = 300;  // a jump; the pointer row is still 1
  Update(core::kRedrawPointer);
  // 50 screen rows less the two frame rows leave 48. The last entry belongs on the last of them,
  // so the top becomes 300 - 48 + 1 = 253.
  EXPECT_EQ(p.state.list.pointerRow, 48);
  EXPECT_EQ(p.state.list.top, 253);
  EXPECT_EQ(ListRow(48).substr(2, 8), "F300.TXT");
  EXPECT_EQ(ListRow(1).substr(2, 8), "F253.TXT");
}

TEST_F(ScreenFixture, ShortListDoesNotScrollAndLeavesTheRowsBelowBlank) {
  Build();
  SetList(Numbered(5));
  Update();
  p.state.list.pointer = 5;
  p.state.list.pointerRow = 5;
  Update(core::kRedrawPointer);
  // The page of a short list is its count, 5, so a pointer on entry 5 stands at the end of the
  // list without anything having to scroll.
  for (int r = 6; r <= 23; ++r) EXPECT_EQ(ListRow(r), std::string(32, ' ')) << r;
  EXPECT_EQ(ListRow(1).substr(2, 8), "F001.TXT");
  EXPECT_EQ(p.state.list.top, 1);
}

TEST_F(ScreenFixture, ScrollingByOneLineDrawsOnlyTheNewRow) {
  Build();
  SetList(Numbered(30));
  Update();
  FileList& l = p.state.list;
  // The caller moves the pointer first; ScrollOneUp then shifts the window by one and fills the
  // freed row with the pointed entry. Afterwards 2 + 23 - 1 = 24 holds again.
  l.pointer = 24;
  l.pointerRow = 23;
  ScrollOneUp(p);
  EXPECT_EQ(l.top, 2);
  EXPECT_EQ(ListRow(1).substr(2, 8), "F002.TXT");
  EXPECT_EQ(ListRow(23).substr(2, 8), "F024.TXT");

  l.pointer = 1;
  l.pointerRow = 1;
  ScrollOneDown(p);
  EXPECT_EQ(l.top, 1);
  EXPECT_EQ(ListRow(1).substr(2, 8), "F001.TXT");
  EXPECT_EQ(ListRow(23).substr(2, 8), "F023.TXT");
  EXPECT_EQ(tp.Row(25).substr(1, 32), std::string(32, '\xDC'));  // the frame stays
}

TEST_F(ScreenFixture, PointerMoveWithinTheWindowRepaintsOnlyTheMarker) {
  Build();
  SetList(Numbered(30));
  Update();
  ui::DrawPointerMarker(p);
  EXPECT_EQ(ListRow(1).substr(0, 2), "-\x10");
  EXPECT_EQ(tp.AttrAt(2, 2), kHi);

  // A changed entry is not redrawn at level 0: only the marker moves.
  p.state.list.entries[2].name.set("CHANGED");
  p.state.list.pointer = 2;
  p.state.list.pointerRow = 2;
  Update(core::kRedrawPointer);
  ui::DrawPointerMarker(p);
  EXPECT_EQ(ListRow(1).substr(0, 10), "  F001.TXT");
  EXPECT_EQ(tp.AttrAt(2, 2), kDim);
  EXPECT_EQ(ListRow(2).substr(0, 10), "-\x10" "F002.TXT");
  ui::ErasePointerMarker(p);
  EXPECT_EQ(ListRow(2).substr(0, 2), "  ");
  // Row 0 means that no marker is on the screen, so there is nothing left to erase at the next
  // move.
  EXPECT_EQ(p.state.view.markerRow, 0);
}

TEST_F(ScreenFixture, RedrawWaitsWhileKeysAreTypedAheadExceptEverySixteenthKey) {
  Build();
  SetList(Numbered(30));
  Update();
  tp.backend.PushChars("x");
  // 3 is not a multiple of 16, so the waiting key holds the redraw back. The 32 set further down
  // is one, which lets the screen catch up now and then while a key is held.
  p.state.keys.keyCounter = 3;
  EXPECT_FALSE(MayRedrawNow(p));
  p.state.list.entries[1].name.set("CHANGED");
  // Even a request for the lowest level is raised to a list redraw when it is put off, since
  // nobody knows later which rows have gone stale.
  p.state.core.RedrawLevel = 0;
  UpdateScreen(p);
  EXPECT_EQ(p.state.core.RedrawLevel, core::kRedrawList);  // the skipped work is remembered
  EXPECT_EQ(ListRow(1).substr(2, 8), "F001.TXT");
  ui::DrawPointerMarker(p);
  EXPECT_EQ(p.state.view.markerRow, 0);

  p.state.keys.keyCounter = 32;
  EXPECT_TRUE(MayRedrawNow(p));
  UpdateScreen(p);
  EXPECT_EQ(ListRow(1).substr(2, 8), "CHANGED ");
}

// Looking for a typed-ahead key presents nothing: the screen goes out whole, marker and all,
// when the key is read, not once without its marker before.
TEST_F(ScreenFixture, ListAndMarkerReachTheTerminalInOnePresent) {
  Build();
  SetList(Numbered(30));
  // Sends out what building the screen has left over, so that the count taken next covers this
  // test's own drawing.
  tp.toolkit.Flush();
  const int before = tp.backend.presentCount;
  p.state.keys.keyCounter = 3;  // the list waits for no key only on every sixteenth
  // Without this step a missing present could be put down to the time since the last one, and the
  // test would prove nothing.
  tp.backend.clockMs += 100;     // long enough after the last present for another
  Update();
  tp.backend.clockMs += 100;
  ui::DrawPointerMarker(p);
  EXPECT_EQ(tp.backend.presentCount, before);
  tp.backend.PushChars("x");
  tp.toolkit.ReadKey();
  EXPECT_EQ(tp.backend.presentCount, before + 1);
  EXPECT_EQ(ListRow(1).substr(0, 10), "-\x10" "F001.TXT");

  // With a key waiting the marker is left for later, still without presenting.
  p.state.list.pointer = 2;
  p.state.list.pointerRow = 2;
  tp.backend.PushChars("y");
  tp.backend.clockMs += 100;
  ui::DrawPointerMarker(p);
  EXPECT_EQ(tp.backend.presentCount, before + 1);
  EXPECT_EQ(ListRow(2).substr(0, 2), "  ");
}

TEST_F(ScreenFixture, RecolouringChangesNameDateAndSizeOnly) {
  Build();
  SetList({Entry("A.TXT", 1, 0x21), Entry("B.TXT")});
  Update();
  ui::DrawPointerMarker(p);
  // Changes colours and leaves the characters alone. The range ends before the diamond, which is
  // bright for its own reason and must still be so when the row is set back to normal.
  RecolourPointerRow(p, true);
  EXPECT_EQ(tp.AttrAt(4, 2), kHi);
  EXPECT_EQ(tp.AttrAt(31, 2), kHi);  // column 30 of the row
  EXPECT_EQ(tp.AttrAt(32, 2), kHi);  // the diamond keeps its colour
  EXPECT_EQ(tp.AttrAt(33, 2), kDim);
  EXPECT_EQ(tp.AttrAt(2, 2), kHi);   // the marker is untouched
  EXPECT_EQ(ListRow(1).substr(2, 5), "A.TXT");
  RecolourPointerRow(p, false);
  EXPECT_EQ(tp.AttrAt(4, 2), kDim);
  EXPECT_EQ(tp.AttrAt(32, 2), kHi);
}

TEST_F(ScreenFixture, WritePaddedPadsOrCutsToTheWidth) {
  Build();
  p.toolkit.Select(p.state.view.statusWindow);
  p.toolkit.GotoXY(7, 7);
  WritePadded(p, 42, 9);
  // The cursor ends at 7 + 9 = 16 even for a short number, because the blanks are written too;
  // they wipe out the tail of a longer earlier value.
  EXPECT_EQ(p.toolkit.WhereX(), 16);
  EXPECT_EQ(Status(7, 7, 10), "42       T");
  // Wider than the field: the largest unit that fits, never over the next label.
  p.toolkit.GotoXY(7, 7);
  // The number has ten digits and the field nine cells, so it is divided by 1024 until it fits:
  // 3145728k. For 5 << 50 even megabytes are too long, which leaves 5242880g.
  WritePadded(p, 3221225472, 9);
  EXPECT_EQ(Status(7, 7, 10), "3145728k T");
  p.toolkit.GotoXY(7, 7);
  WritePadded(p, int64_t{5} << 50, 9);
  EXPECT_EQ(Status(7, 7, 10), "5242880g T");
}

TEST_F(ScreenFixture, TotalsWiderThanTheirFieldsShowInALargerUnitInsideTheFrame) {
  Build();
  p.state.list.totalKB = int64_t{50} * (2 << 20);  // fifty files of 2 GiB
  p.state.list.markedKB = int64_t{25} * (2 << 20);
  p.state.list.OtherCount = 100000;
  Update(core::kRedrawStatus);
  // The totals are 104,857,600 and 52,428,800 KB, too long for seven cells. Divided by 1024 they
  // become 102400m and 51200m, and the bracket and divider stay where they were.
  EXPECT_EQ(Status(1, 2, 27), "SizeK:  [102400m | 51200m ]");
  EXPECT_NE(Status(30, 4, 13).find("Subs: 100000"), std::string::npos) << Status(30, 4, 13);
}

// Its time is measured by bench/list_bench.
TEST_F(ScreenFixture, StartUpScreenOfAFullListShowsItsFirstPage) {
  Build();
  SetList(Numbered(2844));
  Update(core::kRedrawDisk);
  ui::DrawPointerMarker(p);
  EXPECT_EQ(ListRow(23).substr(2, 8), "F023.TXT");
}

}  // namespace
}  // namespace filelist
