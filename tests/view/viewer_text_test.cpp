/*
 * Checks how raw bytes become the lines the viewer shows, in two layers. DecodeTextLine is tried
 * on single strings for tabs, the 255 cell limit and the change from UTF-8 to code page 437.
 * FileText is then given real files through an open handle, to check how it splits, counts,
 * measures and limits lines, and that it reads no further than asked until ReadAhead or ReadAll
 * takes it to the end.
 */
#include "view/viewer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_program.h"

namespace {

std::string Decode(const std::string& raw, bool cut = false) {
  std::string out;
  view::DecodeTextLine(raw, cut, out);
  return out;
}

TEST(DecodeTextLine, TabsStopEveryEightColumnsAndLinesEndAt255) {
  // The A fills column 0 and the tab runs to column 8, which makes seven spaces. In the next case
  // the text already ends on a stop, so the tab adds a full eight.
  EXPECT_EQ(Decode("A\tB"), "A       B");
  EXPECT_EQ(Decode("12345678\tX"), "12345678        X");
  EXPECT_EQ(Decode(std::string(300, 'x')), std::string(255, 'x'));
  // The next stop after column 250 is 256, past the limit, so the tab yields five spaces and the Y
  // is dropped.
  EXPECT_EQ(Decode(std::string(250, 'x') + "\tY"), std::string(250, 'x') + std::string(5, ' '));
  // A carriage return is removed only at the end of the line; inside it, as in the next case, it
  // stays.
  EXPECT_EQ(Decode("dos line\r"), "dos line");
  EXPECT_EQ(Decode("a\rb"), "a\rb");
}

TEST(DecodeTextLine, Utf8BecomesCodePage437AndOtherBytesStayAsTheyAre) {
  EXPECT_EQ(Decode("caf\xC3\xA9 \xC3\xBC"), "caf\x82 \x81");
  EXPECT_EQ(Decode("\xE2\x94\x8C\xE2\x94\x80"), "\xDA\xC4");  // box drawing
  EXPECT_EQ(Decode("\xE6\x97\xA5\xE6\x9C\xAC"), "??");        // no such characters
  EXPECT_EQ(Decode("\xE2\x80\x9Cquoted\xE2\x80\x9D"), "\"quoted\"");
  // Not UTF-8: a DOS text, taken byte for byte.
  EXPECT_EQ(Decode("caf\x82 \xC9\xCD\xBB"), "caf\x82 \xC9\xCD\xBB");
  // Control bytes stay cells of their own; the screen shows their glyphs.
  EXPECT_EQ(Decode("\x1B[2J\x07"), "\x1B[2J\x07");
  // A sequence broken off where a long line was cut is still UTF-8.
  EXPECT_EQ(Decode("\xC3\xA9\xC3", true), "\x82");
  // The same bytes without the cut flag: the unfinished last sequence makes the whole line count
  // as not UTF-8, so even the valid pair before it stays raw.
  EXPECT_EQ(Decode("\xC3\xA9\xC3", false), "\xC3\xA9\xC3");
}

class FileTextTest : public ::testing::Test {
 protected:
  // The file's lines through a handle, as the viewer reads them.
  std::unique_ptr<view::FileText> Open(const std::string& contents) {
    t.tree.File("view.txt", contents);
    EXPECT_EQ(t.system.OpenFile("C:\\VIEW.TXT", sys::open_mode::kRead, handle), sys::dos::kOk);
    return std::make_unique<view::FileText>(t.system, handle);
  }
  void TearDown() override { t.system.CloseFile(handle); }

  testing_support::TestProgram t;
  // Filled by Open and closed in TearDown, after the test body has finished with its FileText,
  // which reads through it.
  sys::Handle handle = 0;
};

TEST_F(FileTextTest, LinesEndAtLineFeedsAndALastLineNeedsNone) {
  auto text = Open("one\r\ntwo\n\nfour");
  text->ReadAll();
  EXPECT_EQ(text->Count(), 4);
  EXPECT_EQ(text->Line(1), "one");
  EXPECT_EQ(text->Line(2), "two");
  EXPECT_EQ(text->Line(3), "");
  EXPECT_EQ(text->Line(4), "four");
  EXPECT_EQ(text->Line(5), "");
  EXPECT_EQ(text->Longest(), 4);
}

// Viewed, a file named as DOS named its devices shows its own lines.
TEST_F(FileTextTest, AFileNamedLikeADeviceShowsItsOwnText) {
  for (const auto& [name, typed] : {std::pair{"con.txt", "CON.TXT"}, std::pair{"NUL", "NUL"},
                                    std::pair{"prn.doc", "PRN.DOC"},
                                    std::pair{"lpt1.txt", "LPT1.TXT"}, std::pair{"CON", "CON"}}) {
    SCOPED_TRACE(name);
    t.tree.File(name, std::string("the text of ") + name + "\n");
    sys::Handle h = 0;
    ASSERT_EQ(t.system.OpenFile(typed, sys::open_mode::kRead, h), sys::dos::kOk);
    view::FileText text(t.system, h);
    text.ReadAll();
    EXPECT_EQ(text.Count(), 1);
    EXPECT_EQ(text.Line(1), std::string("the text of ") + name);
    // Closed here because TearDown knows only the fixture's own handle.
    t.system.CloseFile(h);
  }
}

TEST_F(FileTextTest, AnEmptyFileHasNoLinesAndOneLineEndIsOneLine) {
  auto empty = Open("");
  empty->ReadAll();
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_TRUE(empty->Complete());
  auto one = Open("\n");
  one->ReadAll();
  EXPECT_EQ(one->Count(), 1);
}

TEST_F(FileTextTest, AVeryLongLineShowsItsFirst255CharactersAndTheNextLineFollows) {
  auto text = Open(std::string(200000, 'a') + "\nb\n");
  text->ReadAll();
  EXPECT_EQ(text->Count(), 2);
  EXPECT_EQ(text->Line(1), std::string(255, 'a'));
  EXPECT_EQ(text->Line(2), "b");
  EXPECT_EQ(text->Longest(), 255);
}

TEST_F(FileTextTest, LinesAcrossReadBoundariesAreMeasuredWhole) {
  // Lines of 100 characters of UTF-8 (200 bytes) cross every 64 KB boundary somewhere.
  std::string contents;
  std::string line;
  for (int i = 0; i < 100; ++i) line += "\xC3\xA9";
  for (int i = 0; i < 2000; ++i) contents += line + "\n";
  contents += std::string(300, 'z') + "\n";
  auto text = Open(contents);
  text->ReadAll();
  EXPECT_EQ(text->Count(), 2001);
  EXPECT_EQ(text->Longest(), 255);
  EXPECT_EQ(text->Line(1000), std::string(100, '\x82'));
  EXPECT_EQ(text->Line(2001), std::string(255, 'z'));
}

TEST_F(FileTextTest, AtMost65529LinesAreTaken) {
  std::string contents;
  // Each line holds its own number, so the last line kept also shows that none before it was lost
  // or counted twice.
  for (int i = 1; i <= 70000; ++i) contents += std::to_string(i) + "\n";
  auto text = Open(contents);
  text->ReadAll();
  EXPECT_EQ(text->Count(), view::kMaxViewLines);
  EXPECT_EQ(text->Line(view::kMaxViewLines), std::to_string(view::kMaxViewLines));
}

TEST_F(FileTextTest, OnlyWhatIsAskedForIsReadUntilReadingAhead) {
  std::string contents;
  for (int i = 1; i <= 60000; ++i) contents += "line " + std::to_string(i) + " of a long file\n";
  auto text = Open(contents);
  text->EnsureLines(21);
  // EnsureLines promises a minimum. It may take in more than 21 lines, but must stop short of the
  // whole file.
  EXPECT_GE(text->Count(), 21);
  EXPECT_LT(text->Count(), 60000);
  EXPECT_FALSE(text->Complete());
  EXPECT_EQ(text->Line(21), "line 21 of a long file");
  while (text->ReadAhead()) {
  }
  EXPECT_TRUE(text->Complete());
  EXPECT_EQ(text->Count(), 60000);
  EXPECT_EQ(text->Line(60000), "line 60000 of a long file");
  EXPECT_EQ(text->Line(3), "line 3 of a long file");
}

}  // namespace
