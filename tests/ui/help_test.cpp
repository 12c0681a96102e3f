/*
 * Checks the mini-help panel by building the main screen and reading characters and attributes
 * back from it. The page number lives in the MiniHelp setting; ShowMiniHelp adds a step to it,
 * wraps the result into six pages and draws that page. Tests therefore store a page directly and
 * pass step 0 to see it. Build() comes first in each test, since the panel is part of the main
 * screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "filelist/list_view.h"
#include "support/test_program.h"
#include "ui/help.h"

namespace ui {
namespace {

constexpr uint8_t kDim = 0x07;  // the monochrome live colours
constexpr uint8_t kHi = 0x0F;

struct MiniHelpFixture : ::testing::Test {
  explicit MiniHelpFixture(int rows = 25) : tp("", rows) {}
  testing_support::TestProgram tp;
  // Bound to a member of tp, so tp has to be declared before it.
  Program& p = tp.p;

  void Build() {
    tp.BuildMainScreen();
  }
  // Text of the mini-help window's inner area (columns 36 to 79, rows from 11).
  std::string Help(int col, int row, int length) const {
    // Columns and rows count from 1 but the string from 0: help column 1 is screen column 36, at
    // index 35. HelpAttr below takes screen columns and so needs no such correction.
    return tp.Row(10 + row).substr(35 + col - 1, length);
  }
  uint8_t HelpAttr(int col, int row) const { return tp.AttrAt(35 + col, 10 + row); }
};

struct FiftyRowMiniHelp : MiniHelpFixture {
  FiftyRowMiniHelp() : MiniHelpFixture(50) {}
};

TEST_F(MiniHelpFixture, StepsWrapAroundSixPagesAndTheStoredPageIsKeptInRange) {
  Build();
  struct Case {
    int start, step, page;
  };
  // The page is start plus step modulo 6, kept from going negative: 0 - 1 gives 5, and a stored 9
  // with step 0 gives 3.
  const Case cases[] = {{5, 1, 0}, {0, -1, 5}, {9, 0, 3}, {1, 1, 2}, {2, -1, 1}};
  for (const Case& c : cases) {
    p.settings.MiniHelp = static_cast<uint8_t>(c.start);
    ShowMiniHelp(p, c.step);
    EXPECT_EQ(p.settings.MiniHelp, c.page) << c.start << " " << c.step;
  }
}

TEST_F(MiniHelpFixture, EachPageShowsItsOwnText) {
  Build();
  const std::pair<int, std::string> firstLines[] = {
      {1, "  ? Next MiniHelp     F1 Main Help"},
      {2, "  F1 Main Help          F2 AutoRun"},
  };
  for (const auto& [page, line] : firstLines) {
    p.settings.MiniHelp = static_cast<uint8_t>(page);
    ShowMiniHelp(p, 0);
    // Padding to the full 44 columns also proves that nothing from the previously drawn page is
    // left at the end of the row.
    EXPECT_EQ(Help(1, 1, 44), line + std::string(44 - line.size(), ' ')) << page;
  }
  p.settings.MiniHelp = 1;
  ShowMiniHelp(p, 0);
  EXPECT_EQ(Help(1, 2, 44), std::string(44, ' '));
  EXPECT_EQ(Help(1, 3, 33), "  \x1A Mark File      Ctrl\x1A Mark All");
  // Column 3 holds the key's arrow character (0x1A) and column 5 the M of "Mark".
  EXPECT_EQ(HelpAttr(3, 3), kHi);
  EXPECT_EQ(HelpAttr(5, 3), kDim);
  EXPECT_EQ(Help(1, 12, 41), "  P Patch File         \\ Jump to Root Dir");
  EXPECT_EQ(Help(1, 14, 33), "  Z Show Time          Q Quit BV9");

  p.settings.MiniHelp = 2;
  ShowMiniHelp(p, 0);
  EXPECT_EQ(Help(1, 5, 34), "  F9 Fernwalk    F10 PullDown Menu");
  EXPECT_EQ(Help(1, 6, 44), std::string(44, ' '));
  EXPECT_EQ(Help(1, 14, 34), "    Tab Display programmable FKeys");
}

TEST_F(MiniHelpFixture, FunctionKeyPagesShowTheirBlockOfKeys) {
  Build();
  const std::pair<int, std::string> pages[] = {
      {3, " Alt"}, {4, "Ctrl"}, {5, "Shft"}};
  for (const auto& [page, prefix] : pages) {
    p.settings.MiniHelp = static_cast<uint8_t>(page);
    ShowMiniHelp(p, 0);
    EXPECT_NE(tp.Row(12).find(prefix + " Function Keys"), std::string::npos) << page;
    // Ten keys fill rows 5 to 14, one per row. "-F10" is a character longer than "-F1", so its
    // leading blank goes and both stay 9 columns wide.
    EXPECT_EQ(Help(3, 5, 9), " " + prefix + "-F1 ") << page;
    EXPECT_EQ(Help(3, 14, 9), prefix + "-F10 ") << page;
    EXPECT_EQ(HelpAttr(4, 5), kHi);
  }
}

TEST_F(MiniHelpFixture, AboutPageShowsTheKeyReminderAndTheIdentificationLines) {
  Build();  // page 0 is the factory setting
  ASSERT_EQ(p.settings.MiniHelp, 0);
  // Ten blanks after column 5 put the corner of the box at column 15.
  EXPECT_EQ(Help(5, 1, 25), "          \xDA" + std::string(13, '\xC4') + "\xBF");
  EXPECT_EQ(Help(5, 4, 35), "\xB3 F1 Full Help  F10 PullDown Menu \xB3");
  EXPECT_EQ(Help(5, 8, 25), "          \xC0" + std::string(13, '\xC4') + "\xD9");
  // The box edge is highlighted, while column 10, the start of "Full", is dim.
  EXPECT_EQ(HelpAttr(5, 4), kHi);
  EXPECT_EQ(HelpAttr(10, 4), kDim);
  EXPECT_EQ(Help(1, 10, 23), "        <*> Borvane <*>");
  EXPECT_EQ(Help(1, 11, 38), "    Version 3.3  Release Date 01-12-01");
  EXPECT_EQ(HelpAttr(10, 10), kDim);

  // The version line is written last: the help window's cursor stays behind it.
  p.toolkit.Select(p.state.view.miniHelpWindow);
  EXPECT_EQ(p.toolkit.WhereY(), 11);
  // The version line is 38 characters long, so the cursor rests at column 39.
  EXPECT_EQ(p.toolkit.WhereX(), 39);
}

TEST_F(FiftyRowMiniHelp, IdentificationLinesMoveDownOnATallScreen) {
  Build();
  ASSERT_EQ(p.toolkit.Rows(), 50);
  // The screen is 25 rows taller and the lines move by the same amount, from row 10 to row 35.
  EXPECT_EQ(Help(1, 35, 23), "        <*> Borvane <*>");
  EXPECT_EQ(Help(1, 10, 23), std::string(23, ' '));
}

TEST_F(MiniHelpFixture, RedrawingThePageKeepsTheCurrentWindow) {
  Build();
  p.toolkit.Select(p.state.view.listWindow);
  ShowMiniHelp(p, 1);
  // If the help window stayed selected, a caller busy with the list would go on writing into the
  // help panel.
  EXPECT_EQ(p.toolkit.Current(), p.state.view.listWindow);
}

}  // namespace
}  // namespace ui
