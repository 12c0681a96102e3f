/*
 * Pins down how popups are coloured, framed, written to and closed, by reading the resulting
 * screen cells back. SetupColours turns the settings into a main and a popup colour set, and
 * opening or closing a popup switches between the two. Open windows form a stack; a popup is
 * closed through its handle, or by trimming the stack down to the base windows. HiWrite interprets
 * markup in its text, while FastWriteAtCursor puts out bytes as they are.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"
#include "ui/popups.h"

namespace ui {
namespace {

using testing_support::TestProgram;

constexpr uint8_t kDim = 0x1E;
constexpr uint8_t kHi = 0x1F;

// Colour screen with distinct popup colours, as a test of which column gets which.
struct ColourProgram : TestProgram {
  ColourProgram() {
    p.state.core.ColourFlag = true;
    settings.MainDimColor = 0x17;
    settings.MainHiColor = 0x1A;
    settings.MainBorderColor = 0x13;
    settings.SubDimColor = kDim;
    settings.SubHiColor = kHi;
    settings.SubBorderColor = 0x4C;
    settings.HeaderColor = 0x2F;
    toolkit.shadow = false;
    // Solid blocks make the edges easy to recognise. 223 is the byte that shows along the top
    // edge, read back as 0xDF in the empty-title test.
    toolkit.SetFrameChars({219, 219, 219, 219, 223, 220, 219, 219});
    // Comes last because it works from the flag and settings assigned above; a later change to
    // them needs another call.
    SetupColours(p);
  }
};

TEST(SetupColours, ChoosesLaptopColourOrMonochromeSets) {
  struct Case {
    bool lcd, colour;
    LiveColours expected;
  };
  // The first case has both switches on and gets the laptop set, so that switch wins over colour.
  // Only the middle case uses the configured colours; the other two are fixed sets.
  const Case cases[] = {
      {true, true, {3, 15, 15, 3, 15, 15, 112}},
      {false, true, {0x17, 0x1A, 0x13, kDim, kHi, 0x4C, 0x2F}},
      {false, false, {7, 15, 7, 7, 15, 7, 112}},
  };
  for (const auto& c : cases) {
    ColourProgram tp;
    tp.p.state.core.LcdOption = c.lcd;
    tp.p.state.core.ColourFlag = c.colour;
    // The constructor has already run SetupColours, so this is emptied to prove that the call
    // below fills it.
    tp.p.state.ui.currentQuad = {};
    SetupColours(tp.p);
    const UiState& ui = tp.p.state.ui;
    const LiveColours& e = c.expected;
    EXPECT_EQ(ui.mainQuad, (Quadruple{e.mainDim, e.mainHi, e.mainBorder, e.header}));
    EXPECT_EQ(ui.popupQuad, (Quadruple{e.subDim, e.subHi, e.subBorder, e.header}));
    EXPECT_EQ(ui.currentQuad, ui.mainQuad);
    EXPECT_EQ(ui.mainSet.text, e.mainDim);
    EXPECT_EQ(ui.mainSet.frame, e.mainBorder);
    EXPECT_EQ(ui.popupSet.text, e.subDim);
    EXPECT_EQ(ui.popupSet.frame, e.subBorder);
    EXPECT_EQ(ui.mainSet.header, e.header);
    EXPECT_EQ(ui.popupSet.header, e.header);
  }
}

TEST(OpenPopup, FramesTheRectangleWithTheDecoratedTitleAndPopupColours) {
  ColourProgram tp;
  PopupWindow w = nullptr;
  const std::string before = tp.Row(7);
  OpenPopup(tp.p, w, 20, 5, 30, 4, "Select Path");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tp.toolkit.Current(), w);
  // The size is measured from edge to edge: 20 + 30 puts the right edge at column 50 and 5 + 4 the
  // bottom at row 9. Between the edges remain 29 columns and 3 rows, starting at 21, 6.
  EXPECT_EQ(tp.toolkit.WindowLeft(w), 21);
  EXPECT_EQ(tp.toolkit.WindowTop(w), 6);
  EXPECT_EQ(tp.toolkit.WindowWidth(w), 29);
  EXPECT_EQ(tp.toolkit.WindowHeight(w), 3);
  EXPECT_EQ(tp.toolkit.WhereX(), 1);
  EXPECT_EQ(tp.toolkit.WhereY(), 1);
  EXPECT_EQ(tp.p.state.ui.currentQuad, tp.p.state.ui.popupQuad);
  EXPECT_EQ(tp.toolkit.TextAttr, kDim);
  EXPECT_NE(tp.Row(5).find(" * Select Path * "), std::string::npos);
  // Strings count from 0, so screen column 20 is index 19 and column 50 is index 49.
  EXPECT_EQ(static_cast<uint8_t>(tp.Row(9)[19]), 219);  // lower-left corner at X, Y+H
  EXPECT_EQ(static_cast<uint8_t>(tp.Row(9)[49]), 219);  // lower-right corner at X+W
  EXPECT_EQ(tp.AttrAt(20, 7), 0x4C);
  EXPECT_EQ(tp.AttrAt(21, 7), kDim);

  // Closing must bring back both the main colours and the text the popup had covered.
  ClosePopup(tp.p);
  EXPECT_EQ(tp.p.state.ui.currentQuad, tp.p.state.ui.mainQuad);
  EXPECT_EQ(tp.Row(7), before);
  EXPECT_EQ(tp.toolkit.StackCount(), 0);
}

TEST(OpenPopup, AnEmptyTitleLeavesTheTopFrameBare) {
  ColourProgram tp;
  PopupWindow w = nullptr;
  OpenPopup(tp.p, w, 10, 3, 12, 3, "");
  // The frame spans columns 10 to 22, so the 11 characters between the corners start at index 10.
  EXPECT_EQ(tp.Row(3).substr(10, 11), std::string(11, '\xDF'));
}

TEST(OpenPopup, HonoursTheSoundAndShadowSwitches) {
  for (const bool on : {false, true}) {
    ColourProgram tp;
    tp.toolkit.sound = on;
    tp.toolkit.shadow = on;
    PopupWindow w = nullptr;
    // The frame covers columns 10 to 22 and rows 3 to 6, so its shadow falls on columns 23 and 24
    // and on row 7.
    OpenPopup(tp.p, w, 10, 3, 12, 3, "T");
    EXPECT_EQ(tp.backend.bellCount, on ? 1 : 0);
    // Two columns right of the frame and one row below it are shaded.
    EXPECT_EQ(tp.AttrAt(23, 5) == 0x08, on);
    EXPECT_EQ(tp.AttrAt(15, 7) == 0x08, on);
    CloseWindow(tp.p, w);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(tp.toolkit.StackCount(), 0);
  }
}

TEST(ClosePopupsLeftOpen, KeepsTheBaseWindowsAndTheTreeBox) {
  ColourProgram tp;
  PopupWindow base = nullptr, tree = nullptr, a = nullptr, b = nullptr;
  CreateFramedWindow(tp.p, base, 1, 1, 34, 25, false);
  tp.toolkit.Draw(base);
  // Tells ClosePopupsLeftOpen how many windows at the bottom of the stack are not popups.
  tp.p.state.view.baseWindowCount = 1;
  OpenPopup(tp.p, tree, 5, 5, 20, 5, "Tree");
  tp.p.state.view.treeModeActive = true;
  OpenPopup(tp.p, a, 10, 10, 20, 5, "A");
  OpenPopup(tp.p, b, 12, 12, 20, 5, "B");
  // While tree mode is active one window above the base is kept as well, which leaves 2. Once the
  // flag is cleared, the same call takes the tree box too.
  ClosePopupsLeftOpen(tp.p);
  EXPECT_EQ(tp.toolkit.StackCount(), 2);
  EXPECT_EQ(tp.toolkit.Top(), tree);
  tp.p.state.view.treeModeActive = false;
  ClosePopupsLeftOpen(tp.p);
  EXPECT_EQ(tp.toolkit.Top(), base);
  EXPECT_EQ(tp.p.state.ui.currentQuad, tp.p.state.ui.mainQuad);
}

TEST(SelectWindow, MakesALowerWindowCurrentWithoutRestacking) {
  ColourProgram tp;
  PopupWindow a = nullptr, b = nullptr;
  OpenPopup(tp.p, a, 10, 10, 20, 5, "A");
  OpenPopup(tp.p, b, 12, 12, 20, 5, "B");
  SelectWindow(tp.p, a);
  // Current and top are separate: selecting changes which window is current, not which one lies in
  // front.
  EXPECT_EQ(tp.toolkit.Current(), a);
  EXPECT_EQ(tp.toolkit.Top(), b);
}

// One markup case. The colour string is indexed by every shown column, so it must not be shorter
// than the shown text.
struct HiCase {
  const char* text;
  const char* shown;   // what the row shows from the cursor on
  const char* colour;  // per column: d dim, h highlight
  int width;           // how far the cursor moves
  bool endsHigh;       // TextAttr afterwards
};

TEST(HiWrite, BarsToggleHighlightAndCaretsEscapeControlCharacters) {
  // A bar prints a blank in the old colour and then switches, except at the very start, where it
  // prints nothing. A caret subtracts 0x40 from the next character, so Z (0x5A) becomes 0x1A and
  // '.' (0x2E) wraps round to 0xEE. A doubled caret gives a single one, and a caret at the end is
  // dropped.
  const HiCase cases[] = {
      {" Press|F1|for Help", " Press F1 for Help", "dddddddhhhdddddddd", 18, false},
      {"| Ready to Delete Marked Files", " Ready to Delete Marked Files",
       "hhhhhhhhhhhhhhhhhhhhhhhhhhhhh", 29, true},
      {"Files:|", "Files: ", "ddddddd", 7, true},
      {" has the|Same Date|as the", " has the Same Date as the",
       "dddddddddhhhhhhhhhhdddddd", 25, false},
      {"^Z|Mark File", "\x1A Mark File", "ddhhhhhhhhh", 11, true},
      {"a^^b", "a^b", "ddd", 3, false},
      {"ab^", "ab", "dd", 2, false},
      {"x^[y", "x\x1By", "ddd", 3, false},
      {"NAME^.TXT", "NAME\xEETXT", "dddddddd", 8, false},  // a caret in a file name escapes too
  };
  for (const auto& c : cases) {
    ColourProgram tp;
    PopupWindow w = nullptr;
    OpenPopup(tp.p, w, 1, 1, 60, 4, "");
    tp.toolkit.GotoXY(3, 2);
    HiWrite(tp.p, c.text);
    EXPECT_EQ(tp.toolkit.WhereX(), 3 + c.width) << c.text;
    EXPECT_EQ(tp.toolkit.WhereY(), 2) << c.text;
    EXPECT_EQ(tp.toolkit.TextAttr, c.endsHigh ? kHi : kDim) << c.text;
    const std::string shown = c.shown;
    // Inner column 3 of a window whose inner area starts at screen column 2.
    EXPECT_EQ(tp.Row(3).substr(3, shown.size()), shown) << c.text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(tp.AttrAt(4 + static_cast<int>(i), 3), c.colour[i] == 'h' ? kHi : kDim)
          << c.text << " column " << i;
    }
  }
}

TEST(HiWriteLn, EndsTheLineOnceOrTwice) {
  ColourProgram tp;
  PopupWindow w = nullptr;
  OpenPopup(tp.p, w, 1, 1, 60, 8, "");
  HiWriteLn(tp.p, "one");
  EXPECT_EQ(tp.toolkit.WhereX(), 1);
  EXPECT_EQ(tp.toolkit.WhereY(), 2);
  // Ends the line twice, going from row 2 to row 4, which leaves the blank line checked below.
  HiWritePara(tp.p, "two");
  EXPECT_EQ(tp.toolkit.WhereY(), 4);
  HiWrite(tp.p, "three");
  EXPECT_EQ(tp.Row(2).substr(1, 3), "one");
  EXPECT_EQ(tp.Row(3).substr(1, 3), "two");
  EXPECT_EQ(tp.Row(4).substr(1, 3), "   ");
  EXPECT_EQ(tp.Row(5).substr(1, 5), "three");
}

TEST(FastWriteAtCursor, WritesBytesUninterpretedInTextAttrAndMovesTheCursor) {
  ColourProgram tp;
  PopupWindow w = nullptr;
  OpenPopup(tp.p, w, 1, 1, 60, 4, "");
  tp.toolkit.GotoXY(5, 2);
  // Neither the dim nor the highlight colour, so a match shows that the current attribute is used.
  tp.toolkit.TextAttr = 0x5A;
  // The bar, the caret and the bell byte each fill one cell, moving the cursor from 5 to 9 without
  // a beep.
  FastWriteAtCursor(tp.p, "|^A\x07");
  EXPECT_EQ(tp.Row(3).substr(5, 4), "|^A\x07");
  EXPECT_EQ(tp.AttrAt(6, 3), 0x5A);
  EXPECT_EQ(tp.AttrAt(9, 3), 0x5A);
  EXPECT_EQ(tp.toolkit.WhereX(), 9);
  EXPECT_EQ(tp.backend.bellCount, 0);
}

// A dialog's handle outlives its window when something else closes it: closing it later must
// neither touch the freed window nor take away a window that is not its own.
TEST(CloseWindow, AHandleWhoseWindowWasTakenAwayClosesNothing) {
  TestProgram tp;
  tp.BuildMainScreen();
  const int base = tp.toolkit.StackCount();
  // Every window of the main screen counts as a base window, so only the dialog is closed below.
  tp.p.state.view.baseWindowCount = static_cast<uint8_t>(base);
  PopupWindow dialog = nullptr;
  OpenPopup(tp.p, dialog, 10, 5, 20, 3, "Dialog");
  // Closes the window behind the handle's back; the variable still holds its old value.
  ClosePopupsLeftOpen(tp.p);
  EXPECT_FALSE(tp.toolkit.IsOpen(dialog));
  PopupWindow next = nullptr;
  OpenPopup(tp.p, next, 10, 5, 20, 3, "Next");
  // Closing by position would take "Next" here, as it is now on top. Instead the stale handle is
  // merely reset to null.
  CloseWindow(tp.p, dialog);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_TRUE(tp.toolkit.IsOpen(next));
  EXPECT_EQ(tp.toolkit.StackCount(), base + 1);
  CloseWindow(tp.p, next);
  CloseWindow(tp.p, next);  // once only
  EXPECT_EQ(tp.toolkit.StackCount(), base);
  EXPECT_TRUE(tp.toolkit.IsOpen(tp.p.state.view.listWindow));
}

TEST(CloseWindow, TakesTheWindowsOpenedOverItWithIt) {
  TestProgram tp;
  tp.BuildMainScreen();
  const int base = tp.toolkit.StackCount();
  PopupWindow lower = nullptr, upper = nullptr;
  OpenPopup(tp.p, lower, 10, 5, 20, 3, "");
  OpenPopup(tp.p, upper, 12, 7, 20, 3, "");
  // Windows are removed down to and including the one named, so nothing opened over it is left on
  // the stack.
  CloseWindow(tp.p, lower);
  EXPECT_FALSE(tp.toolkit.IsOpen(upper));
  EXPECT_EQ(tp.toolkit.StackCount(), base);
}

TEST(SetCursorVisible, ShowsOnlyForOne) {
  ColourProgram tp;
  SetCursorVisible(tp.p, 1);
  EXPECT_TRUE(tp.toolkit.CursorVisible());
  EXPECT_TRUE(tp.p.state.ui.cursorShown);
  // The argument is not a plain truth value: 2 is not zero and still hides the cursor.
  SetCursorVisible(tp.p, 2);
  EXPECT_FALSE(tp.toolkit.CursorVisible());
  EXPECT_FALSE(tp.p.state.ui.cursorShown);
}

}  // namespace
}  // namespace ui
