// The .ZLT reader: which lines make menus and items, and which are refused with their line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script.h"

namespace zolt {
namespace {

TEST(ZltScript, ReadsMenusItemsHotKeysAndCommandsAsWritten) {
  const std::string text =
      "; comment\n"
      "# another\n"
      "\n"
      "[&Archive]\r\n"
      "  &Pack marked = tar -czf {Text \"Name:\"} -T {ListFile} {Wait}\n"
      "-\n"
      "List = tar -tvf {File} | a=b\n"
      "[Fi&nd]\n"
      "R&&D &notes = grep -e '{Text \"x\"}' .\n";
  Script script;
  ScriptError error;
  ASSERT_TRUE(ReadScript(text, script, error)) << error.line << ": " << error.message;
  ASSERT_EQ(script.menus.size(), 2u);
  const Menu& archive = script.menus[0];
  EXPECT_EQ(archive.title.text, "Archive");
  EXPECT_EQ(archive.title.hotKey, 'A');
  ASSERT_EQ(archive.items.size(), 3u);
  EXPECT_EQ(archive.items[0].label.text, "Pack marked");
  EXPECT_EQ(archive.items[0].label.hotKey, 'P');
  // Template fields stay as written; reading a script does not expand them.
  EXPECT_EQ(archive.items[0].command, "tar -czf {Text \"Name:\"} -T {ListFile} {Wait}");
  // A separator takes a place among the items, so List below is item 2.
  EXPECT_TRUE(archive.items[1].separator());
  // Without a marker the first letter is the hot key; only the first "=" splits.
  EXPECT_EQ(archive.items[2].label.hotKey, 'L');
  EXPECT_EQ(archive.items[2].command, "tar -tvf {File} | a=b");
  const Menu& find = script.menus[1];
  EXPECT_EQ(find.title.text, "Find");
  EXPECT_EQ(find.title.hotKey, 'N');
  // The position counts in the text without its marker: in "Find" the n stands at 2, after F and
  // i. The key itself is kept as a capital.
  EXPECT_EQ(find.title.hotPos, 2u);
  EXPECT_EQ(find.items[0].label.text, "R&D notes");
  EXPECT_EQ(find.items[0].label.hotKey, 'N');
  // "&&" stands for one plain "&" and marks nothing, so the text is "R&D notes" and the marked n
  // is at 4.
  EXPECT_EQ(find.items[0].label.hotPos, 4u);
}

TEST(ZltScript, LabelsInUtf8AreShownInTheCodePage) {
  Script script;
  ScriptError error;
  ASSERT_TRUE(ReadScript("[Men\xC3\xBC]\n\xC3\x84nderung = true\n", script, error)) << error.message;
  EXPECT_EQ(script.menus[0].title.text, "Men\x81");
  // A letter outside ASCII is no hot key: the first ASCII letter is.
  EXPECT_EQ(script.menus[0].items[0].label.hotKey, 'N');
}

// A script that must be refused. The line counts from 1, or is 0 when the problem belongs to no
// single line; the message is a fragment to be found in the full text.
struct BadCase {
  const char* text;
  int line;
  const char* message;
};

class ZltBadScript : public testing::TestWithParam<BadCase> {};

TEST_P(ZltBadScript, IsRefusedWithItsLineAndWhy) {
  Script script;
  ScriptError error;
  EXPECT_FALSE(ReadScript(GetParam().text, script, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
  // A refused script leaves no menus behind, even when the bad line comes after a complete menu,
  // as in the case of "[&M]" followed by "[&Menu]".
  EXPECT_TRUE(script.menus.empty());
}

// One character over the label limit of 60, as the next string is one over the line limit of 4000.
const std::string kLongLabel(61, 'x');
const std::string kLongLine(4001, 'x');
const std::string kTooManyItems = [] {
  std::string s = "[M]\n";
  for (char c = 'A'; c <= 'S'; ++c) s += std::string(1, c) + " = true\n";
  return s;
}();
const std::string kWideBar =
    "[Aaaaaaaaaaaaaaa]\nx = y\n[Bbbbbbbbbbbbbbb]\nx = y\n[Ccccccccccccccc]\nx = y\n"
    "[Ddddddddddddddd]\nx = y\n[Eeeeeeeeeeeeeee]\nx = y\n";
// BadCase stores only a pointer, so scripts built at run time need strings that live as long as
// the tests. They also have to stand below the strings they are made from, since variables in one
// file are initialized from top to bottom.
const std::string kLongLabelScript = "[M]\n" + kLongLabel + " = true\n";
const std::string kLongLineScript = "[M]\n" + kLongLine + "\n";

// Two cases are easy to misread: a menu holding just a separator counts as having no item, and two
// labels clash when their hot keys match, as with the P of "&Pack" and "&Put".
INSTANTIATE_TEST_SUITE_P(
    Lines, ZltBadScript,
    testing::Values(BadCase{"", 0, "no menu"},
                    BadCase{"; only a comment\n", 0, "no menu"},
                    BadCase{"Pack = tar\n", 1, "before the first [menu]"},
                    BadCase{"[Archive\nx = y\n", 1, "\"[Title]\""},
                    BadCase{"[  ]\n", 1, "needs a title"},
                    BadCase{"[M]\nPack tar\n", 2, "\"Label = command\""},
                    BadCase{"[M]\n = tar\n", 2, "needs a label"},
                    BadCase{"[M]\nPack =   \n", 2, "needs a command"},
                    BadCase{"[M]\n&Pack = a\n&Put = b\n", 3, "hot key P is taken in this menu"},
                    BadCase{"[&M]\nx = y\n[&Menu]\nz = w\n", 3, "taken by another menu"},
                    BadCase{"[M]\nP&a&ck = a\n", 2, "two hot keys"},
                    BadCase{"[M]\nPack& = a\n", 2, "\"&\" must stand before"},
                    BadCase{"[M]\n&- = a\n", 2, "\"&\" must stand before"},
                    BadCase{"[M]\n--- = a\n", 2, "no letter or digit"},
                    BadCase{"[M]\nx = a\x1B[2Jb\n", 2, "control character"},
                    BadCase{"[M]\n-\n[N]\nx = y\n", 0, "menu \"M\" has no item"},
                    BadCase{kLongLabelScript.c_str(), 2, "longer than 60"},
                    BadCase{kLongLineScript.c_str(), 2, "longer than 4000"},
                    BadCase{kTooManyItems.c_str(), 20, "more than 18"},
                    BadCase{kWideBar.c_str(), 9, "do not fit"}));

}  // namespace
}  // namespace zolt

namespace zolt {
namespace {

TEST(ZltScript, TheShippedMainMenuReads) {
  // Opened in binary so that the reader gets the bytes of the file unchanged, line ends included.
  std::ifstream in(ZOLT_DEFAULT_SCRIPT, std::ios::binary);
  ASSERT_TRUE(in) << ZOLT_DEFAULT_SCRIPT;
  std::ostringstream text;
  text << in.rdbuf();
  Script script;
  ScriptError error;
  ASSERT_TRUE(ReadScript(text.str(), script, error)) << error.line << ": " << error.message;
  EXPECT_GE(script.menus.size(), 4u);
}

}  // namespace
}  // namespace zolt
