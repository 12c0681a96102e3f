// The internal viewer as a user sees it: the header and footer over the main screen's frame,
// scrolling in both directions, wide lines, tabs, UTF-8 and binary files, and the help topics.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Row 1 holds the header and row 2 the frame's top edge. On a 25-row terminal the text fills rows
// 3 to 23, and that page of 21 lines is the figure the scroll tests below are worked out from.
constexpr int kFirstTextRow = 3;

// Both ends are included and each line ends in a newline, so Lines(1, 100) is exactly 100 lines.
// When from is above to, the result is empty.
std::string Lines(int from, int to, const std::string& prefix = "line ") {
  std::string text;
  for (int i = from; i <= to; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Text row k of the viewer in its normal (not wide) layout, from the text column on.
// Text row k of the viewer from a screen column on, characters as UTF-8.
std::string TextRow(const Session& s, int k, int fromCol = 3) {
  // Each screen column adds exactly one byte, with '?' standing in for a character beyond ASCII,
  // so index i of the result is screen column fromCol + i. Checks on the real character go through
  // Cell or Row instead.
  std::string row;
  for (int col = fromCol; col <= s.Cols(); ++col) {
    const char32_t ch = s.Cell(col, kFirstTextRow + k - 1).ch;
    if (ch < 0x80) {
      row += static_cast<char>(ch);
    } else {
      row += "?";
    }
  }
  return row;
}

TEST(Viewer, AltVShowsThePointedFileWithHeaderAndFooterAndEscReturns) {
  testing_support::TempTree drive;
  drive.File("notes.txt", Lines(1, 100));
  auto s = StartBv9(drive);
  Type(*s, keys::kAltV);
  ASSERT_TRUE(s->WaitFor("Lines: 100")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(1), "NOTES.TXT    Line: 1    Col: 1    Lines: 100")) << s->Row(1);
  EXPECT_TRUE(Contains(s->Row(1), "ESC to Exit"));
  EXPECT_TRUE(Contains(s->Row(25), "Cursor Control Keys * \u2190\u2191\u2193\u2192 PgUp PgDn Home End"))
      << s->Row(25);
  EXPECT_EQ(TextRow(*s, 1).substr(0, 7), "line 1 ");
  EXPECT_EQ(TextRow(*s, 21).substr(0, 8), "line 21 ");

  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor(kReady));
  EXPECT_FALSE(Contains(s->Screen(), "ESC to Exit"));
  EXPECT_TRUE(Contains(s->Screen(), "NOTES.TXT"));
}

// A listed file is a file whatever its name: Alt-V on one named like a DOS device shows its
// text and never reads the terminal (Esc ends the view at once).
TEST(Viewer, AltVOnAFileNamedLikeADeviceShowsItsText) {
  for (const char* name : {"con.txt", "CON", "nul.txt", "prn.doc", "lpt1.txt"}) {
    SCOPED_TRACE(name);
    // A fresh tree for each name leaves that file the only one made, so Alt-V cannot open one from
    // an earlier round.
    testing_support::TempTree drive;
    drive.File(name, Lines(1, 3, "device-named "));
    auto s = StartBv9(drive);
    Type(*s, keys::kAltV);
    ASSERT_TRUE(s->WaitFor("Lines: 3")) << s->Screen();
    EXPECT_EQ(TextRow(*s, 1).substr(0, 15), "device-named 1 ");
    Type(*s, keys::kEsc);
    EXPECT_TRUE(s->WaitFor(kReady)) << s->Screen();
    EXPECT_FALSE(Contains(s->Screen(), "ESC to Exit"));
  }
}

// The header's figures: "Line: 1    Col: 1    Lines: 100".
std::string Header(const Session& s) { return s.Row(1); }

std::unique_ptr<Session> ViewFile(testing_support::TempTree& drive, const std::string& contents,
                                  const Bv9Start& start = {}) {
  drive.File("view.txt", contents);
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltV);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns a session. After a failure here the caller still gets its
  // session and goes on.
  EXPECT_TRUE(s->WaitFor("ESC to Exit")) << s->Screen();
  return s;
}

TEST(Viewer, ScrollKeysMoveByLineAndPageAndStopAtTheLastPage) {
  testing_support::TempTree drive;
  auto s = ViewFile(drive, Lines(1, 100));
  struct Step {
    std::string key;
    const char* line;
    const char* firstRow;
  };
  const Step steps[] = {
      {keys::kDown, "Line: 2 ", "line 2 "},     {keys::kPgDn, "Line: 23 ", "line 23 "},
      {keys::kEnter, "Line: 44 ", "line 44 "},  {keys::kUp, "Line: 43 ", "line 43 "},
      {keys::kPgUp, "Line: 22 ", "line 22 "},   {keys::kEnd, "Line: 80 ", "line 80 "},
      {keys::kPgDn, "Line: 80 ", "line 80 "},   {keys::kHome, "Line: 1 ", "line 1 "},
      {keys::kUp, "Line: 1 ", "line 1 "},       {keys::Ctrl('C'), "Line: 22 ", "line 22 "},
  };
  for (const Step& step : steps) {
    Type(*s, step.key);
    EXPECT_TRUE(Contains(Header(*s), step.line)) << step.line << "\n" << Header(*s);
    EXPECT_EQ(TextRow(*s, 1).substr(0, std::string(step.firstRow).size()), step.firstRow);
  }
  Type(*s, keys::kEnd);
  EXPECT_EQ(TextRow(*s, 21).substr(0, 9), "line 100 ");
}

TEST(Viewer, AFileOfExactlyOnePageCannotBeScrolled) {
  testing_support::TempTree drive;
  auto s = ViewFile(drive, Lines(1, 21));
  // With 21 lines on 21 rows the last page starts at 21 - 21 + 1 = 1, so neither End nor PgDn has
  // anywhere to go.
  Type(*s, keys::kEnd);
  EXPECT_TRUE(Contains(Header(*s), "Line: 1 ")) << Header(*s);
  Type(*s, keys::kPgDn);
  EXPECT_TRUE(Contains(Header(*s), "Line: 1 ")) << Header(*s);
  EXPECT_EQ(TextRow(*s, 21).substr(0, 8), "line 21 ");
}

TEST(Viewer, NarrowTextDoesNotScrollSideways) {
  testing_support::TempTree drive;
  auto s = ViewFile(drive, "short\nlines\n");
  Type(*s, keys::kCtrlRight);
  EXPECT_TRUE(Contains(Header(*s), "Col: 1 ")) << Header(*s);
  Type(*s, keys::kRight);
  EXPECT_TRUE(Contains(Header(*s), "Col: 1 ")) << Header(*s);
}

TEST(Viewer, AWideFileUsesTheWholeWidthAndStopsAtTheEndOfItsLongestLine) {
  testing_support::TempTree drive;
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "0123456789";  // 300 characters
  auto s = ViewFile(drive, wide + "\nA\tB\n");
  // Wide mode: the text starts in column 1, over the frame, whose corners are mended.
  EXPECT_EQ(TextRow(*s, 1, 1).substr(0, 10), "0123456789");
  EXPECT_EQ(s->Cell(1, 2).ch, U'\u2580');
  EXPECT_EQ(s->Cell(80, 24).ch, U'\u2584');
  // The tab fills up to the next multiple of eight: A in column 1, seven blanks, B in column 9.
  EXPECT_EQ(TextRow(*s, 2, 1).substr(0, 10), "A       B ");
  Type(*s, keys::kCtrlRight);
  // 255 characters are kept; the last one (a '4') ends in column 78, right of it blanks.
  EXPECT_TRUE(Contains(Header(*s), "Col: 178 ")) << Header(*s);
  // With column 178 at the left edge, character 255 stands in screen column 255 - 178 + 1 = 78.
  // Columns 75 to 80 therefore show characters 252 to 255 and two blanks.
  EXPECT_EQ(TextRow(*s, 1, 75), "1234  ");
  Type(*s, keys::kRight);
  EXPECT_TRUE(Contains(Header(*s), "Col: 178 ")) << Header(*s);
  Type(*s, keys::kLeft);
  EXPECT_TRUE(Contains(Header(*s), "Col: 177 ")) << Header(*s);
  Type(*s, keys::kCtrlLeft);
  EXPECT_TRUE(Contains(Header(*s), "Col: 1 ")) << Header(*s);
}

TEST(Viewer, AWideLineFarDownTheFileSwitchesToWideModeWithTheTextRedrawn) {
  testing_support::TempTree drive;
  // Beyond what is read before the first page, so it turns up while the viewer reads ahead.
  std::string text;
  // These lines have at most 51 characters and fit the normal layout, so only the last line, with
  // 200, can bring on wide mode.
  for (int i = 1; i <= 40000; ++i) text += "line " + std::to_string(i) + " " + std::string(40, '.') + "\n";
  text += std::string(200, 'w') + "\n";
  auto s = ViewFile(drive, text);
  // The full count in the header shows that the last line has been read; looking at the layout
  // earlier could still find the normal one.
  ASSERT_TRUE(s->WaitFor("Lines: 40001")) << s->Row(1);
  s->WaitQuiet();
  // Read from column 1: in the normal layout the text starts in column 3, and this match would
  // fail.
  EXPECT_EQ(TextRow(*s, 1, 1).substr(0, 7), "line 1 ") << s->Row(3);
  EXPECT_EQ(s->Cell(1, 2).ch, U'\u2580');
}

TEST(Viewer, AnEmptyFileSaysSoForTwoSecondsAndCloses) {
  testing_support::TempTree drive;
  drive.File("empty.txt", "");
  auto s = StartBv9(drive);
  s->Send(keys::kAltV);
  ASSERT_TRUE(s->WaitFor("File is Empty!")) << s->Screen();
  // The clock starts when the message is first seen, which is a little after it was drawn. The
  // lower bound further down is therefore 1500 ms and not the full two seconds.
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(s->WaitFor(kReady, 5000));
  // Polls until the message is gone. Each WaitQuiet takes 200 ms at most, and the five-second
  // limit turns a message that stays into a failure instead of a hang.
  while (Contains(s->Screen(), "File is Empty!") &&
         std::chrono::steady_clock::now() - shown < std::chrono::seconds(5)) {
    s->WaitQuiet(50, 200);
  }
  EXPECT_FALSE(Contains(s->Screen(), "File is Empty!"));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
}

TEST(Viewer, AltXClosesOnlyTheViewer) {
  testing_support::TempTree drive;
  auto s = ViewFile(drive, Lines(1, 5));
  Type(*s, keys::kAltX);
  EXPECT_TRUE(s->WaitFor(kReady));
  EXPECT_FALSE(Contains(s->Screen(), "ESC to Exit"));
  EXPECT_TRUE(s->Running());
}

TEST(Viewer, Utf8TextShowsItsCharactersAndBinaryBytesShowAsGlyphs) {
  testing_support::TempTree drive;
  std::string binary = "caf\xC3\xA9 na\xC3\xAFve \xE2\x94\x82\n";
  // The explicit length carries the string past its NUL byte. It ends after the X, so the second
  // line has no newline and must still be counted in "Lines: 2". The literal is split after \x9B
  // because the digits 31 would otherwise be read as part of the hex escape.
  binary += std::string("\x1B[2J\x1B]0;title\x07\x9B" "31m\x00\x08X\n", 21);
  auto s = ViewFile(drive, binary);
  EXPECT_TRUE(Contains(s->Row(3), "caf\u00E9 na\u00EFve \u2502")) << s->Row(3);
  // The escape shows as its PC glyph; nothing cleared the screen or moved the cursor.
  EXPECT_EQ(s->Cell(3, 4).ch, U'\u2190');
  EXPECT_EQ(s->Cell(4, 4).ch, U'[');
  EXPECT_TRUE(Contains(Header(*s), "Lines: 2 ")) << Header(*s);
  // Had the bytes ESC [2J reached the terminal as they are, this row would have been cleared.
  EXPECT_TRUE(Contains(s->Row(25), "Cursor Control Keys")) << s->Row(25);
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor(kReady));
  EXPECT_TRUE(Contains(s->Screen(), "VIEW.TXT"));
}

TEST(Viewer, TheFrameUnderTheHeaderAndFooterComesBack) {
  testing_support::TempTree drive;
  drive.File("view.txt", Lines(1, 3));
  auto s = StartBv9(drive);
  // Taken before the viewer opens, as the reference for both rows. Row returns characters only, so
  // colours are not compared.
  const std::string top = s->Row(1);
  const std::string bottom = s->Row(25);
  Type(*s, keys::kAltV);
  ASSERT_TRUE(s->WaitFor("ESC to Exit"));
  Type(*s, keys::kEsc);
  EXPECT_EQ(s->Row(1), top);
  EXPECT_EQ(s->Row(25), bottom);
}

TEST(Viewer, A24RowTerminalShowsTwentyTextRows) {
  testing_support::TempTree drive;
  Bv9Start start;
  start.rows = 24;
  auto s = ViewFile(drive, Lines(1, 50), start);
  EXPECT_TRUE(Contains(s->Row(24), "Cursor Control Keys")) << s->Screen();
  EXPECT_EQ(TextRow(*s, 20).substr(0, 8), "line 20 ");
  Type(*s, keys::kEnd);
  // On 24 rows a page is 20 lines, so End on 50 lines stops at 50 - 20 + 1 = 31.
  EXPECT_TRUE(Contains(Header(*s), "Line: 31 ")) << Header(*s);
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor(kReady));
}

TEST(Viewer, WhatCannotBeOpenedIsReportedAndNoViewerStays) {
  testing_support::TempTree drive;
  drive.File("gone.txt", "soon gone\n");
  auto s = StartBv9(drive);
  ASSERT_TRUE(Contains(s->Screen(), "GONE.TXT"));
  // The file goes after the list was read, so the list still points at a name that can no longer
  // be opened.
  ASSERT_EQ(std::remove(drive.Path("gone.txt").c_str()), 0);
  Type(*s, keys::kAltV);
  EXPECT_TRUE(s->WaitFor("Opening File")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "ESC to Exit"));
  EXPECT_FALSE(Contains(s->Screen(), "File is Empty!"));
}

}  // namespace
}  // namespace e2e
