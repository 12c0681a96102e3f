// The internal viewer as a user sees it: the header and footer over the main screen's frame,
// scrolling in both directions, wide lines, tabs, UTF-8 and binary files, and the help topics.
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

constexpr int kFirstTextRow = 3;

std::string Lines(int from, int to, const std::string& prefix = "line ") {
  std::string text;
  for (int i = from; i <= to; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Text row k of the viewer in its normal (not wide) layout, from the text column on.
// Text row k of the viewer from a screen column on, characters as UTF-8.
std::string TextRow(const Session& s, int k, int fromCol = 3) {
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

}  // namespace
}  // namespace e2e
