/*
 * Checks the window toolkit cell by cell on a headless screen of 80 by 25. Creating a window only
 * describes it; Draw puts it on the stack, shows it and makes it current, and Pop takes off the
 * top one and brings back what it covered. Output goes to the current window, which need not be
 * the top one, so text may land in cells hidden by a popup. Window coordinates are those of the
 * inner area, with the frame one cell outside. The backend records bells, presented frames and a
 * virtual clock, so sound, flushing and delays are tested without a terminal.
 */
#include <gtest/gtest.h>

#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr tk::ColourSet kMain{0x07, 0x0F, 0x70};
// The three values differ from each other and from those of kMain, so a cell drawn in the wrong
// colour or by the wrong window is noticed.
constexpr tk::ColourSet kPopup{0x1E, 0x1B, 0x4F};
constexpr uint8_t kShadow = 0x08;

struct ToolkitTest : ::testing::Test {
  // The backend must be declared before the toolkit, which is built with a reference to it:
  // members are constructed in this order and destroyed in reverse.
  tk::HeadlessBackend backend{80, 25};
  tk::Toolkit toolkit{backend};

  std::string Row(int row) { return backend.RowText(toolkit.screen(), row); }
  // Columns col..col+len-1 of a screen row.
  std::string Text(int col, int row, int len) { return Row(row).substr(col - 1, len); }
  uint8_t Attr(int col, int row) { return toolkit.screen().at(col, row).attr; }
  uint8_t Ch(int col, int row) { return toolkit.screen().at(col, row).ch; }

  // A framed window with the given inner area, drawn.
  tk::WindowHandle Open(int x1, int y1, int x2, int y2, const tk::ColourSet& c = kMain) {
    // Optional parts such as the shadow or the header are set between these two calls, so tests
    // that need them do not use this helper.
    tk::WindowHandle w = toolkit.CreateWindow(x1, y1, x2, y2, c, 0);
    toolkit.Draw(w);
    return w;
  }
  // The whole screen filled with a pattern so that restoring can be checked cell by cell.
  std::vector<tk::Cell> FillPattern() {
    // The letter depends on column plus row and the attribute on the row alone, so a block
    // restored one cell off in either direction cannot match.
    for (int row = 1; row <= toolkit.Rows(); ++row) {
      std::string line;
      for (int col = 1; col <= 80; ++col) line.push_back(static_cast<char>('A' + (col + row) % 26));
      toolkit.FastWrite(line, row, 1, static_cast<uint8_t>(row));
    }
    return toolkit.screen().cells;
  }
};

TEST_F(ToolkitTest, PopupOverTextRestoresEverythingItCoveredWhenPopped) {
  auto before = FillPattern();
  tk::WindowHandle w = toolkit.CreateWindow(11, 6, 30, 10, kPopup, 0);
  toolkit.SetShadow(w, true);
  toolkit.SetHeader(w, " * Title * ");
  toolkit.Draw(w);
  toolkit.WriteLn("inside the popup");
  EXPECT_EQ(toolkit.StackCount(), 1);
  // Makes sure that the popup really changed the screen; otherwise the comparison after the Pop
  // would prove nothing.
  EXPECT_NE(toolkit.screen().cells, before);
  toolkit.Pop();
  EXPECT_EQ(toolkit.StackCount(), 0);
  EXPECT_EQ(toolkit.screen().cells, before);
}

TEST_F(ToolkitTest, DrawShowsFrameAndClearedInnerAreaAndPutsCursorAtTopLeft) {
  FillPattern();
  // The order is top left, bottom left, top right, bottom right, then the top, bottom, left and
  // right edges, as the four rows below show.
  toolkit.SetFrameChars({'a', 'b', 'c', 'd', 't', 'm', 'l', 'r'});
  tk::WindowHandle w = Open(11, 6, 14, 7, kPopup);
  EXPECT_EQ(Text(10, 5, 6), "attttc");
  EXPECT_EQ(Text(10, 6, 6), "l    r");
  EXPECT_EQ(Text(10, 7, 6), "l    r");
  EXPECT_EQ(Text(10, 8, 6), "bmmmmd");
  EXPECT_EQ(Attr(10, 5), kPopup.frame);
  EXPECT_EQ(Attr(12, 6), kPopup.text);
  EXPECT_EQ(toolkit.Current(), w);
  // The cursor is counted within the window, so 1,1 here is column 11, row 6 for the hardware
  // cursor.
  EXPECT_EQ(toolkit.WhereX(), 1);
  EXPECT_EQ(toolkit.WhereY(), 1);
  int col = 0, row = 0;
  toolkit.HardwareCursor(col, row);
  EXPECT_EQ(col, 11);
  EXPECT_EQ(row, 6);
}

TEST_F(ToolkitTest, WindowFrameCharsApplyToThatWindowOnly) {
  toolkit.SetFrameChars({'1', '2', '3', '4', '-', '_', '[', ']'});
  tk::WindowHandle a = toolkit.CreateWindow(2, 2, 5, 3, kMain, 0);
  // Overrides the frame of this one window; the window opened afterwards still gets the characters
  // set for the toolkit.
  toolkit.SetWindowFrameChars(a, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
  toolkit.Draw(a);
  Open(12, 2, 15, 3);
  EXPECT_EQ(Text(1, 1, 6), "      ");
  EXPECT_EQ(Text(11, 1, 6), "1----3");
}

TEST_F(ToolkitTest, HeaderIsCentredInTheTopFrameLineInTheHeaderColour) {
  tk::WindowHandle w = toolkit.CreateWindow(11, 6, 30, 10, kPopup, 0);  // 20 columns wide
  toolkit.SetHeader(w, " * Error * ");                              // 11 characters
  toolkit.Draw(w);
  // The 20 columns less 11 characters leave 9; half of that rounded down is 4, so the header
  // starts at column 11 + 4 = 15 and ends at 25.
  EXPECT_EQ(Text(15, 5, 11), " * Error * ");
  EXPECT_EQ(Attr(15, 5), kPopup.header);
  EXPECT_EQ(Attr(25, 5), kPopup.header);
  EXPECT_EQ(Attr(14, 5), kPopup.frame);
  EXPECT_EQ(Attr(26, 5), kPopup.frame);
}

TEST_F(ToolkitTest, HeaderLongerThanTheWindowIsCutAndLeavesTheCornersAlone) {
  tk::WindowHandle w = toolkit.CreateWindow(11, 6, 15, 7, kPopup, 0);
  toolkit.SetHeader(w, "ABCDEFGHIJ");
  toolkit.Draw(w);
  // The inner width is 5, so only ABCDE is left of the header; the corners at columns 10 and 16
  // keep their line glyphs.
  EXPECT_EQ(Text(11, 5, 5), "ABCDE");
  EXPECT_EQ(Ch(10, 5), 218);
  EXPECT_EQ(Ch(16, 5), 191);
}

TEST_F(ToolkitTest, ShadowDarkensTheCellsRightAndBelowButKeepsTheirGlyphs) {
  auto before = FillPattern();
  tk::WindowHandle w = toolkit.CreateWindow(11, 6, 20, 8, kPopup, 0);  // frame 10..21 x 5..9
  toolkit.SetShadow(w, true);
  toolkit.Draw(w);
  const auto& s = toolkit.screen();
  // Cells are stored row by row, 80 to a row, while columns and rows count from 1.
  auto orig = [&](int col, int row) { return before[(row - 1) * 80 + col - 1]; };
  // Right strip, two columns, from the frame's second row to one below it.
  for (int row = 6; row <= 10; ++row)
    for (int col = 22; col <= 23; ++col) {
      EXPECT_EQ(s.at(col, row).ch, orig(col, row).ch) << col << "," << row;
      EXPECT_EQ(s.at(col, row).attr, kShadow) << col << "," << row;
    }
  // Bottom strip from the frame's third column.
  for (int col = 12; col <= 21; ++col) {
    EXPECT_EQ(s.at(col, 10).ch, orig(col, 10).ch);
    EXPECT_EQ(s.at(col, 10).attr, kShadow);
  }
  // The corners the shadow leaves out stay as they were.
  EXPECT_EQ(s.at(22, 5), orig(22, 5));
  EXPECT_EQ(s.at(11, 10), orig(11, 10));
  EXPECT_EQ(s.at(24, 6), orig(24, 6));
  toolkit.Pop();
  EXPECT_EQ(s.cells, before);
}

TEST_F(ToolkitTest, ShadowAtTheScreenEdgeIsClipped) {
  auto before = FillPattern();
  // The shadow would lie in columns 81 and 82 and in row 26, so no cell of it is on the screen.
  // Drawing and popping must still leave the text as it was.
  tk::WindowHandle w = toolkit.CreateWindow(70, 20, 79, 24, kPopup, 0);  // frame reaches 80 x 25
  toolkit.SetShadow(w, true);
  toolkit.Draw(w);
  toolkit.Pop();
  EXPECT_EQ(toolkit.screen().cells, before);
}

TEST_F(ToolkitTest, WriteIntoLowerWindowUnderPopupAppearsOnlyAfterThePop) {
  tk::WindowHandle list = Open(2, 2, 33, 23);
  tk::WindowHandle popup = toolkit.CreateWindow(11, 6, 30, 10, kPopup, 0);
  toolkit.SetShadow(popup, true);
  toolkit.Draw(popup);
  toolkit.WriteAt(1, 1, "POPUP", kPopup.text);
  // A snapshot of the popup as drawn, to show that writing below it leaves its cells alone.
  auto popupView = toolkit.screen().cells;

  // Makes the list current without raising it: the popup stays on top and keeps covering it.
  toolkit.Select(list);
  EXPECT_EQ(toolkit.Top(), popup);
  toolkit.GotoXY(1, 5);  // screen row 6, under the popup from column 10 on
  toolkit.TextAttr = 0x0A;
  toolkit.Write("0123456789abcdefghijklmnopqrstuv");
  // Left of the popup the text shows at once; under it nothing changes.
  EXPECT_EQ(Text(2, 6, 8), "01234567");
  // The popup's frame takes up columns 10 to 31; row 6 starts at index 5 * 80 of the snapshot.
  for (int col = 10; col <= 31; ++col) EXPECT_EQ(toolkit.screen().at(col, 6), popupView[5 * 80 + col - 1]);
  // Under the shadow the new glyph shows through, darkened.
  EXPECT_EQ(Ch(32, 6), 'u');
  EXPECT_EQ(Attr(32, 6), kShadow);
  EXPECT_EQ(Ch(33, 6), 'v');

  toolkit.Pop();
  EXPECT_EQ(toolkit.Current(), list);
  EXPECT_EQ(Text(2, 6, 32), "0123456789abcdefghijklmnopqrstuv");
  EXPECT_EQ(Attr(20, 6), 0x0A);
  // The shadow was only an effect on the view: once the popup is gone the cell has the colour it
  // was written in.
  EXPECT_EQ(Attr(32, 6), 0x0A);
}

TEST_F(ToolkitTest, ScrollingALowerWindowMovesTheHiddenPartToo) {
  tk::WindowHandle list = Open(2, 2, 33, 4);  // three rows
  toolkit.WriteLn("row one");
  toolkit.WriteLn("row two");
  toolkit.Write("row three");
  Open(2, 3, 10, 3, kPopup);  // covers row two of the list (frame rows 2..4)
  toolkit.Select(list);
  // The cursor is on the last of three rows, so this line end scrolls the list while the popup
  // covers the part being checked.
  toolkit.WriteLn();
  toolkit.Write("row four");
  toolkit.Pop();
  // Had only the visible cells moved, the columns that were under the popup would still show the
  // old rows here.
  EXPECT_EQ(Text(2, 2, 9), "row two  ");
  EXPECT_EQ(Text(2, 3, 9), "row three");
  EXPECT_EQ(Text(2, 4, 9), "row four ");
}

TEST_F(ToolkitTest, NestedPopupsRestoreInReverseOrder) {
  auto base = FillPattern();
  Open(5, 5, 40, 15, kPopup);
  toolkit.Write("first");
  auto withFirst = toolkit.screen().cells;
  // It overlaps the first popup, so its shadow and frame cover cells of that popup as well as the
  // pattern.
  tk::WindowHandle second = toolkit.CreateWindow(20, 10, 60, 20, kMain, 0);
  toolkit.SetShadow(second, true);
  toolkit.Draw(second);
  toolkit.Pop();
  EXPECT_EQ(toolkit.screen().cells, withFirst);
  toolkit.Pop();
  EXPECT_EQ(toolkit.screen().cells, base);
}

TEST_F(ToolkitTest, WriteWrapsAtTheRightEdgeAndDoesNotScrollOnAFullLastRow) {
  Open(11, 6, 15, 7);  // 5 x 2
  toolkit.Write("abcdefgh");
  EXPECT_EQ(Text(11, 6, 5), "abcde");
  EXPECT_EQ(Text(11, 7, 5), "fgh  ");
  toolkit.Write("ij");
  EXPECT_EQ(Text(11, 7, 5), "fghij");
  // Column 6 is one past the width of 5: the wrap is put off until another character comes, which
  // lets a full last row stand without scrolling.
  EXPECT_EQ(toolkit.WhereX(), 6);
  EXPECT_EQ(toolkit.WhereY(), 2);
  EXPECT_EQ(Text(11, 6, 5), "abcde");  // not scrolled yet
  toolkit.Write("k");
  EXPECT_EQ(Text(11, 6, 5), "fghij");
  EXPECT_EQ(Text(11, 7, 5), "k    ");
}

TEST_F(ToolkitTest, WriteLnPastTheLastRowScrollsTheWindowOnly) {
  Open(11, 6, 20, 8);  // 3 rows
  toolkit.TextAttr = 0x1F;
  // An empty first row, so that the line end after "two" is the one that scrolls and only this
  // blank row is lost.
  toolkit.WriteLn();
  toolkit.WriteLn("one");
  toolkit.WriteLn("two");
  toolkit.TextAttr = 0x2E;
  toolkit.Write("three");
  EXPECT_EQ(Text(11, 6, 10), "one       ");
  EXPECT_EQ(Text(11, 7, 10), "two       ");
  EXPECT_EQ(Text(11, 8, 10), "three     ");
  // The line that scrolled in took the attribute in force then.
  EXPECT_EQ(Attr(19, 8), 0x1F);
  EXPECT_EQ(Attr(11, 8), 0x2E);
  EXPECT_EQ(Ch(10, 6), 179);   // frame untouched
  EXPECT_EQ(Ch(11, 5), 196);
  // Row 4 is directly above the frame; it must stay blank, as the scroll is confined to the inner
  // area.
  EXPECT_EQ(Row(4), std::string(80, ' '));
}

TEST_F(ToolkitTest, ControlCharactersOfWrite) {
  Open(11, 6, 20, 8);
  // The backspace only moves the cursor; it is the X written afterwards that replaces the c.
  toolkit.Write("abc\bX");
  EXPECT_EQ(Text(11, 6, 4), "abX ");
  toolkit.Write("\rZ");
  EXPECT_EQ(Text(11, 6, 3), "ZbX");
  toolkit.Write("\b\b\bQ");  // backspace stops at column 1
  EXPECT_EQ(Text(11, 6, 3), "QbX");
  toolkit.Write("\n");  // line feed keeps the column
  EXPECT_EQ(toolkit.WhereX(), 2);
  EXPECT_EQ(toolkit.WhereY(), 2);
  toolkit.Write("\a");
  EXPECT_EQ(backend.bellCount, 1);
  // Every other byte is a glyph.
  toolkit.Write(std::string("\x01\x1b\x04\xff\x00", 5));
  // The line feed left the cursor in column 2, hence screen column 12. The length of 5 is given
  // because the bytes end in a zero, which would otherwise end the string early.
  EXPECT_EQ(Text(12, 7, 5), std::string("\x01\x1b\x04\xff\x00", 5));
}

TEST_F(ToolkitTest, ClrScrAndClrEolBlankInTextAttr) {
  Open(11, 6, 20, 8);
  toolkit.Write("0123456789abc");
  toolkit.TextAttr = 0x4F;
  // Column 4 of the window is screen column 14, so the three characters before it keep both their
  // text and their colour.
  toolkit.GotoXY(4, 1);
  toolkit.ClrEol();
  EXPECT_EQ(Text(11, 6, 10), "012       ");
  EXPECT_EQ(Attr(14, 6), 0x4F);
  EXPECT_EQ(Attr(13, 6), 0x07);
  // Clearing stops at the window's right edge, so the frame line is still there.
  EXPECT_EQ(Ch(21, 6), 179);
  toolkit.TextAttr = 0x5A;
  toolkit.ClrScr();
  // Row 2 held the "abc" that had wrapped out of the first row.
  EXPECT_EQ(Text(11, 7, 10), std::string(10, ' '));
  EXPECT_EQ(Attr(20, 8), 0x5A);
  EXPECT_EQ(toolkit.WhereX(), 1);
  EXPECT_EQ(toolkit.WhereY(), 1);
}

TEST_F(ToolkitTest, InsLineMovesRowsDownAndDropsTheLast) {
  Open(11, 6, 15, 9);  // 4 rows
  toolkit.WriteLn("r1");
  toolkit.WriteLn("r2");
  toolkit.WriteLn("r3");
  toolkit.Write("r4");
  // Only the row matters for the insertion; column 3 is chosen to show that the cursor does not
  // move.
  toolkit.GotoXY(3, 2);
  toolkit.TextAttr = 0x30;
  toolkit.InsLine();
  EXPECT_EQ(Text(11, 6, 2), "r1");
  EXPECT_EQ(Text(11, 7, 2), "  ");
  EXPECT_EQ(Attr(11, 7), 0x30);
  EXPECT_EQ(Text(11, 8, 2), "r2");
  EXPECT_EQ(Text(11, 9, 2), "r3");
  EXPECT_EQ(Ch(11, 10), 196);  // bottom frame line, r4 is gone
  EXPECT_EQ(toolkit.WhereX(), 3);
  EXPECT_EQ(toolkit.WhereY(), 2);
}

TEST_F(ToolkitTest, WriteAtIsClippedToTheWindowAndLeavesTheCursor) {
  Open(11, 6, 15, 7);
  toolkit.GotoXY(2, 2);
  toolkit.WriteAt(3, 1, "abcdef", 0x4E);
  // Three of the six letters fit in columns 3 to 5; the byte 0xB3 after them is the frame line,
  // which is not overwritten.
  EXPECT_EQ(Text(11, 6, 6), "  abc" "\xb3");
  EXPECT_EQ(Attr(13, 6), 0x4E);
  toolkit.WriteAt(1, 3, "zz", 0x4E);  // below the window
  EXPECT_EQ(Text(11, 8, 2), "\xc4\xc4");
  EXPECT_EQ(toolkit.WhereX(), 2);
  EXPECT_EQ(toolkit.WhereY(), 2);
}

TEST_F(ToolkitTest, WriteAttrsSwitchesAttributesAndBack) {
  Open(2, 2, 40, 4);
  // The first value is the starting colour, and the control byte n selects the value at index n.
  const std::array<uint8_t, 4> quad{0x1E, 0x1B, 0x1F, 0x4F};
  toolkit.GotoXY(5, 2);
  // Controls 1, 2, 3 take no column; the same control again goes back to what was before it.
  toolkit.WriteAttrs(1, 1, "ab\x01" "cd\x02" "ef\x02" "g\x01" "h\x03" "i", quad);
  EXPECT_EQ(Text(2, 2, 9), "abcdefghi");
  // Followed through: ab starts in 0x1E, control 1 gives 0x1B for cd and control 2 gives 0x1F for
  // ef. The second 2 goes back to 0x1B for g, the second 1 to 0x1E for h, and 3 gives 0x4F for i.
  const uint8_t want[] = {0x1E, 0x1E, 0x1B, 0x1B, 0x1F, 0x1F, 0x1B, 0x1E, 0x4F};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Attr(2 + i, 2), want[i]) << i;
  EXPECT_EQ(toolkit.WhereX(), 5);
  EXPECT_EQ(toolkit.WhereY(), 2);
}

TEST_F(ToolkitTest, ChangeAttrRecoloursARunInPlaceClippedToTheWindow) {
  Open(11, 6, 15, 7);
  toolkit.Write("abcde");
  // A run of 10 from column 3 ends at column 5, the last of the window, which is screen column 15.
  toolkit.ChangeAttr(3, 1, 10, 0x70);
  EXPECT_EQ(Text(11, 6, 5), "abcde");
  EXPECT_EQ(Attr(12, 6), 0x07);
  EXPECT_EQ(Attr(13, 6), 0x70);
  EXPECT_EQ(Attr(15, 6), 0x70);
  EXPECT_EQ(Attr(16, 6), kMain.frame);
}

TEST_F(ToolkitTest, ChangeAttrUnderAPopupKeepsTheHiddenGlyphs) {
  tk::WindowHandle list = Open(2, 2, 33, 5);
  toolkit.Write("0123456789");
  // Its frame covers columns 5 to 9, so the run recoloured below is partly visible and partly
  // hidden.
  Open(6, 2, 8, 3, kPopup);
  toolkit.Select(list);
  toolkit.ChangeAttr(1, 1, 10, 0x70);
  EXPECT_EQ(Attr(2, 2), 0x70);
  // The visible cell is still the popup's; the new colour of the list shows there only after the
  // Pop.
  EXPECT_EQ(Attr(6, 2), kPopup.text);
  toolkit.Pop();
  EXPECT_EQ(Text(2, 2, 10), "0123456789");
  for (int col = 2; col <= 11; ++col) EXPECT_EQ(Attr(col, 2), 0x70) << col;
}

TEST_F(ToolkitTest, FastWriteGoesStraightToTheScreenClipped) {
  Open(11, 6, 15, 7);
  // FastWrite takes the row before the column, the reverse of WriteAt and GotoXY. It uses screen
  // coordinates, ignores windows and writes control bytes as glyphs.
  toolkit.FastWrite(std::string("\x07\x0a\x0dX", 4), 6, 13, 0x2F);
  EXPECT_EQ(Text(13, 6, 4), std::string("\x07\x0a\x0dX", 4));  // over the frame at 16
  EXPECT_EQ(backend.bellCount, 0);
  toolkit.FastWrite("tail", 25, 78, 0x2F);
  // Only three of the four characters fit from column 78 to the screen's edge at 80.
  EXPECT_EQ(Text(78, 25, 3), "tai");
}

TEST_F(ToolkitTest, PopMakesTheNewTopCurrentAndSelectDoesNotRestack) {
  tk::WindowHandle a = Open(2, 2, 10, 5);
  tk::WindowHandle b = Open(20, 2, 30, 5);
  toolkit.GotoXY(3, 2);
  toolkit.Select(a);
  EXPECT_EQ(toolkit.Current(), a);
  EXPECT_EQ(toolkit.Top(), b);
  EXPECT_EQ(toolkit.WindowLeft(a), 2);
  EXPECT_EQ(toolkit.WindowWidth(b), 11);
  EXPECT_EQ(toolkit.WindowHeight(b), 4);
  // Selecting it again brings back the column set before the other window was made current.
  toolkit.Select(b);
  EXPECT_EQ(toolkit.WhereX(), 3);  // each window keeps its own cursor
  toolkit.Pop();
  EXPECT_EQ(toolkit.Current(), a);
  toolkit.Pop();
  EXPECT_EQ(toolkit.Current(), nullptr);
  toolkit.Pop();  // on an empty stack: nothing
  EXPECT_EQ(toolkit.StackCount(), 0);
}

TEST_F(ToolkitTest, FullScreenSaveKeepsTheScreenAndRestoresItWhenPopped) {
  auto before = FillPattern();
  Open(2, 2, 33, 23);
  auto mainScreen = toolkit.screen().cells;
  toolkit.OpenFullScreenSave();
  // Opening the saving window changes nothing on the screen; whoever uses it has to clear it
  // first.
  EXPECT_EQ(toolkit.screen().cells, mainScreen);
  EXPECT_EQ(toolkit.WindowWidth(toolkit.Current()), 80);
  EXPECT_EQ(toolkit.WindowHeight(toolkit.Current()), 25);
  toolkit.TextAttr = 0x07;
  toolkit.ClrScr();
  toolkit.Write("child output");
  EXPECT_EQ(Text(1, 1, 12), "child output");
  toolkit.Pop();
  EXPECT_EQ(toolkit.screen().cells, mainScreen);
  toolkit.Pop();
  EXPECT_EQ(toolkit.screen().cells, before);
}

TEST_F(ToolkitTest, ExplodeAnimatesOnlyWhenSwitchedOn) {
  tk::WindowHandle plain = toolkit.CreateWindow(21, 6, 60, 15, kPopup, 0);
  toolkit.Draw(plain);
  EXPECT_EQ(backend.clockMs, 0u);
  toolkit.Pop();

  tk::WindowHandle w = toolkit.CreateWindow(21, 6, 60, 15, kPopup, 0);
  toolkit.SetExplode(w, true, 12);
  const int presentsBefore = backend.presentCount;
  toolkit.Draw(w);
  // The clock must be above 60 and a multiple of 12, so at least six pauses of 12 milliseconds
  // were made.
  EXPECT_GT(backend.clockMs, 12u * 5);
  EXPECT_EQ(backend.clockMs % 12, 0u);
  EXPECT_GT(backend.presentCount - presentsBefore, 5);  // each step is shown
  // The end result is the same as without the effect.
  EXPECT_EQ(Ch(20, 5), 218);
  EXPECT_EQ(Ch(61, 16), 217);
  EXPECT_EQ(Text(21, 10, 40), std::string(40, ' '));
  toolkit.Pop();
  EXPECT_EQ(Row(10), std::string(80, ' '));
}

TEST_F(ToolkitTest, SoundRingsWhenTheWindowAsksForItAndSoundIsOn) {
  // The bell needs both the window's option and the toolkit's switch: here only the first is
  // given, in the next draw only the second, and the last has both.
  toolkit.Draw(toolkit.CreateWindow(2, 2, 5, 5, kMain, tk::window_option::kSound));
  EXPECT_EQ(backend.bellCount, 0);
  toolkit.sound = true;
  toolkit.Draw(toolkit.CreateWindow(2, 2, 5, 5, kMain, 0));
  EXPECT_EQ(backend.bellCount, 0);
  toolkit.Draw(toolkit.CreateWindow(2, 2, 5, 5, kMain, 7 + tk::window_option::kSound));
  EXPECT_EQ(backend.bellCount, 1);
}

TEST_F(ToolkitTest, FlushSkipsPresentWhenNothingChanged) {
  toolkit.Flush();
  const int first = backend.presentCount;
  EXPECT_EQ(first, 1);
  toolkit.Flush();
  // Delay and KeyPressed may flush too, but with an unchanged screen and cursor neither may
  // present anything.
  toolkit.Delay(5);
  EXPECT_FALSE(toolkit.KeyPressed());
  EXPECT_EQ(backend.presentCount, first);
  toolkit.FastWrite("x", 1, 1, 0x07);
  toolkit.Flush();
  EXPECT_EQ(backend.presentCount, first + 1);
  // Writing what is already there changes nothing.
  toolkit.FastWrite("x", 1, 1, 0x07);
  toolkit.Flush();
  EXPECT_EQ(backend.presentCount, first + 1);
  // A moved cursor is a change.
  toolkit.GotoXY(5, 5);
  toolkit.Flush();
  EXPECT_EQ(backend.presentCount, first + 2);
  EXPECT_EQ(backend.cursorCol, 5);
  EXPECT_EQ(backend.cursorRow, 5);
}

TEST_F(ToolkitTest, ThrottledFlushPresentsAtMostEvery16Milliseconds) {
  toolkit.Flush();
  const int first = backend.presentCount;
  toolkit.FastWrite("a", 1, 1, 0x07);
  toolkit.Flush(true);
  // No time has passed since the first present, so the changed screen is held back; it is not lost
  // and appears once 16 milliseconds are over.
  EXPECT_EQ(backend.presentCount, first);
  backend.clockMs += 16;
  toolkit.Flush(true);
  EXPECT_EQ(backend.presentCount, first + 1);
  toolkit.FastWrite("b", 1, 1, 0x07);
  toolkit.ReadKey();  // a wait always presents
  EXPECT_EQ(backend.presentCount, first + 2);
}

TEST_F(ToolkitTest, AHandleToAPoppedWindowIsNeverTakenForALaterOne) {
  tk::WindowHandle first = Open(2, 2, 10, 5);
  toolkit.Pop();
  tk::WindowHandle second = Open(2, 2, 10, 5);  // likely the same address
  EXPECT_FALSE(toolkit.IsOpen(first));
  EXPECT_TRUE(toolkit.IsOpen(second));
  EXPECT_NE(first, second);
  // Both calls get the handle of a popped window and must do nothing: neither stack the old window
  // again nor change the new one.
  toolkit.Draw(first);
  toolkit.SetHeader(first, "stale");
  EXPECT_EQ(toolkit.StackCount(), 1);
  EXPECT_EQ(toolkit.Top(), second);
  EXPECT_EQ(toolkit.WindowLeft(first), 1);  // the bare screen
}

TEST_F(ToolkitTest, CursorHiddenWhileAHiddenCursorWindowIsOnTop) {
  toolkit.SetCursorVisible(true);
  tk::WindowHandle w = toolkit.CreateWindow(2, 2, 5, 5, kPopup, 0);
  // This belongs to the window and leaves the toolkit's own cursor setting as it is, which is why
  // the cursor returns after the Pop.
  toolkit.SetWindowCursorHidden(w, true);
  toolkit.Draw(w);
  EXPECT_FALSE(toolkit.CursorVisible());
  toolkit.Pop();
  EXPECT_TRUE(toolkit.CursorVisible());
  toolkit.SetCursorVisible(false);
  toolkit.Flush();
  // The backend learns of the cursor's state only with a present, hence the Flush before this
  // check.
  EXPECT_FALSE(backend.cursorVisible);
}

TEST_F(ToolkitTest, RowsComeFromTheHostSizeAndA24RowTerminalGets24) {
  struct Case {
    int hostRows;
    uint16_t mode;
    int rows;
  };
  const Case cases[] = {
      {60, tk::video::kColour80 | tk::video::kFontVariant, 50},
      {50, tk::video::kColour80 | tk::video::kFontVariant, 50},
      {49, tk::video::kColour80 | tk::video::kFontVariant, 43},
      {43, tk::video::kColour80 | tk::video::kFontVariant, 43},
      {42, tk::video::kColour80 | tk::video::kFontVariant, 25},
      {60, tk::video::kColour80, 25},
      {25, tk::video::kColour80, 25},
      {24, tk::video::kColour80, 24},
      {24, tk::video::kColour80 | tk::video::kFontVariant, 24},
      {20, tk::video::kColour80, 24},
  };
  // With the font variant the largest of 50, 43 and 25 rows that fits is taken, so 49 gives 43 and
  // 42 gives 25. Without it 25 is the most, and any host below 25 gives 24, even one of 20.
  for (const Case& c : cases) {
    // Has to be set before SetMode, which works out the rows from it.
    backend.hostRows = c.hostRows;
    toolkit.SetMode(c.mode);
    EXPECT_EQ(toolkit.Rows(), c.rows) << c.hostRows;
    EXPECT_EQ(toolkit.screen().rows, c.rows);
    EXPECT_EQ(toolkit.screen().cells.size(), static_cast<size_t>(80 * c.rows));
    EXPECT_EQ(toolkit.CurrentMode(), c.mode);
  }
  EXPECT_EQ(toolkit.Cols(), 80);
}

TEST_F(ToolkitTest, AWindowDrawnBeforeTheScreenGrewClaimsOnlyTheRowsItSaved) {
  // The host is larger now, but the screen keeps its 25 rows until SetMode is called below.
  backend.hostRows = 50;
  tk::WindowHandle tall = Open(2, 2, 33, 40);  // both run past the 25-row screen
  Open(10, 20, 20, 40, kPopup);
  toolkit.SetMode(tk::video::kColour80 | tk::video::kFontVariant);
  toolkit.Select(tall);
  toolkit.GotoXY(9, 28);
  toolkit.Write("Q");
  // Row 28 of the window is screen row 29. The popup's coordinates include this cell, but it was
  // drawn on 25 rows and does not own it, so the Q shows at once and the Pop does not overwrite
  // it.
  EXPECT_EQ(Ch(10, 29), 'Q');
  toolkit.Pop();
  EXPECT_EQ(Ch(10, 29), 'Q');
}

TEST(HeadlessBackendTest, KeysComeInOrderAndAnEmptyScriptAnswersEsc) {
  tk::HeadlessBackend b(80, 25);
  b.PushChars("ab");
  b.PushExtended(0x48);
  b.PushKey({13, 28});
  EXPECT_EQ(b.PendingKeys(), 4u);
  EXPECT_EQ(b.ReadKey(), (sys::KeyPair{'a', 0}));
  EXPECT_EQ(b.ReadKey(), (sys::KeyPair{'b', 0}));
  EXPECT_EQ(b.ReadKey(), (sys::KeyPair{0, 0x48}));
  EXPECT_TRUE(b.KeyAvailable());
  EXPECT_EQ(b.ReadKey(), (sys::KeyPair{13, 28}));
  EXPECT_FALSE(b.KeyAvailable());
  // An empty script answers with Esc, so code that waits for a key can back out instead of hanging
  // the test.
  EXPECT_EQ(b.ReadKey(), (sys::KeyPair{27, 0}));
  b.Sleep(30);
  EXPECT_EQ(b.NowMilliseconds(), 30u);
  b.ReleaseTerminal();
  EXPECT_TRUE(b.released);
  b.ReclaimTerminal();
  EXPECT_FALSE(b.released);
}

TEST(HeadlessBackendDeathTest, ReadingFarPastTheScriptAbortsLoudly) {
  // In this style the statement runs in a freshly started copy of the test program, so threads of
  // the parent do not affect it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text given last is matched against what the dying process writes to its error output, so
  // an abort for another reason does not pass.
  EXPECT_DEATH(
      {
        tk::HeadlessBackend b(80, 25);
        for (int i = 0; i < 1000; ++i) b.ReadKey();
      },
      "past the end of its script");
}

}  // namespace
