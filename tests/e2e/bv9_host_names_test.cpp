// Host names beside the aliases, as a Linux user meets them: the pointed entry's host name in
// the status panel, goto by host name, and masks that match host names.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"
#include "e2e/list_rows.h"

namespace e2e {
namespace {

// Row 4 of the status panel, columns 1 to 28 (screen row 5, columns 36 to 63).
constexpr int kHostRow = 5;
constexpr int kHostColumn = 36;
constexpr int kHostWidth = 28;

std::string HostShown(const Session& s) {
  std::string text;
  for (int col = kHostColumn; col < kHostColumn + kHostWidth; ++col) {
    const char32_t ch = s.Cell(col, kHostRow).ch;
    std::string one;
    if (ch < 0x80) {
      one = static_cast<char>(ch);
    } else if (ch < 0x800) {
      one = {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
    } else {
      one = {static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
             static_cast<char>(0x80 | (ch & 0x3F))};
    }
    text += one;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The names of a Linux directory and what the panel shows for each ("" for none).
const std::map<std::string, std::string> kShownFor = {
    {"x86_64-linux-gnu-gcc", "x86_64-linux-gnu-gcc"},
    {"x86_64-linux-gnu-g++", "x86_64-linux-gnu-g++"},
    {"org.gnome.Settings-universal-access-panel.desktop", "org.gnome.Settings\u00bbl.desktop"},
    {"My Report (final).txt", "My Report (final).txt"},
    {"\xc3\x9c" "bersicht.md", "\xc3\x9c" "bersicht.md"},  // Ü is in the code page
    {"\xe6\x97\xa5\xe6\x9c\xac.txt", "??.txt"},          // 日本 is not
    {"README~1.TXT", ""},                                 // a host name that is an alias
    {"Makefile", "Makefile"},
    {"makefile", "makefile"},                             // differs only in case
    {"notes.txt", "notes.txt"},                           // an 8.3 name, but in lower case
    {"PLAIN.TXT", ""},
};

class HostPanel : public ::testing::TestWithParam<int> {};

TEST_P(HostPanel, ThePointedEntrysHostNameFollowsThePointer) {
  testing_support::TempTree drive;
  for (const auto& [name, shown] : kShownFor) drive.File("D/" + name, "x");
  drive.Dir("D/My Documents");
  auto s = StartBv9(drive, {.cwd = "D", .rows = GetParam()});
  ASSERT_TRUE(Contains(s->Row(4), "Files:  [     11 |")) << s->Screen();

  std::set<std::string> expected, seen;
  for (const auto& [name, shown] : kShownFor) expected.insert(shown);
  const std::string subs = s->Row(kHostRow).substr(s->Row(kHostRow).find("Subs:"));
  for (size_t i = 0; i < kShownFor.size(); ++i) {
    const std::string alias = PointedName(*s);
    const std::string shown = HostShown(*s);
    seen.insert(shown);
    if (alias == "PLAIN.TXT" || alias == "README~1.TXT") {
      EXPECT_EQ(shown, "") << alias;
    } else {
      EXPECT_NE(shown, "") << alias << "\n" << s->Screen();
      // In the colour of the panel's values, as the size of the pointed file.
      EXPECT_EQ(s->Cell(kHostColumn, kHostRow).fg, s->Cell(42, 8).fg) << alias;
    }
    // Nothing else of the panel moves.
    EXPECT_TRUE(Contains(s->Row(kHostRow), subs)) << s->Row(kHostRow);
    EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\D\\*.*")) << s->Row(6);
    EXPECT_TRUE(Contains(s->Row(8), "Size: 1")) << s->Row(8);
    EXPECT_TRUE(Contains(s->Row(4), "Files:  [     11 |")) << s->Row(4);
    Type(*s, keys::kDown);
  }
  EXPECT_EQ(seen, expected) << s->Screen();

  // After a re-read, and in tree mode.
  Type(*s, keys::kHome);
  Type(*s, "L");
  EXPECT_NE(HostShown(*s), "") << s->Screen();
  Type(*s, keys::kF7);
  EXPECT_EQ(PointedName(*s), "MYDOCU~1") << s->Screen();
  EXPECT_EQ(HostShown(*s), "My Documents");
}

INSTANTIATE_TEST_SUITE_P(Rows, HostPanel, ::testing::Values(24, 25, 50));

// The names of /usr/bin that a Linux user meets first.
void MakeCompilers(testing_support::TempTree& drive) {
  for (const char* name :
       {"x86_64-linux-gnu-gcc", "x86_64-linux-gnu-g++", "x86_64-linux-gnu-g++-12",
        "x86_64-linux-gnu-gcc-12", "x86_64-linux-gnu-gcc-ar", "x86_64-linux-gnu-cpp",
        "libreoffice-calc.desktop", "libreoffice-writer.desktop", "libreoffice-base.desktop",
        "foo.txt"}) {
    drive.File(std::string("BIN/") + name, "x");
  }
}

TEST(HostGoto, TypedHostNamesLandOnTheirEntriesAndTheScreensDiffer) {
  for (int rows : {24, 25}) {
    testing_support::TempTree drive;
    MakeCompilers(drive);
    auto s = StartBv9(drive, {.cwd = "BIN", .rows = rows});
    Type(*s, "G");
    Type(*s, "x86_64-linux-gnu-gcc");
    Type(*s, keys::kEnter);
    EXPECT_EQ(HostShown(*s), "x86_64-linux-gnu-gcc") << s->Screen();
    const std::string gcc = s->Screen();
    Type(*s, "G");
    Type(*s, "x86_64-linux-gnu-g++");
    Type(*s, keys::kEnter);
    EXPECT_EQ(HostShown(*s), "x86_64-linux-gnu-g++") << s->Screen();
    EXPECT_NE(s->Screen(), gcc);
    // The key that ended the goto did nothing else: the pointer stays.
    Type(*s, "G");
    Type(*s, "x86_64-linux-gnu-g++-");
    // The panel names the entry the typing reached, while the list shows only aliases.
    EXPECT_TRUE(Contains(s->Screen(), "Goto File: \u00abX-GNU-G++-")) << s->Screen();
    EXPECT_EQ(HostShown(*s), "x86_64-linux-gnu-g++-12") << s->Screen();
    Type(*s, keys::kDown);
    EXPECT_EQ(HostShown(*s), "x86_64-linux-gnu-g++-12") << s->Screen();
    EXPECT_FALSE(Contains(s->Screen(), "Goto File:"));
  }
}

class HostGotoTyping : public ::testing::TestWithParam<int> {};

TEST_P(HostGotoTyping, SpacesAndLettersBeyondAsciiAreTypedAsUtf8) {
  testing_support::TempTree drive;
  for (const char* name : {"My Report (final).txt", "My Notes.txt", "\xc3\x9c" "bersicht.md",
                           "\xd0\x96\xd1\x83\xd0\xba.txt", "zebra.txt"}) {
    drive.File(std::string("D/") + name, "x");
  }
  auto s = StartBv9(drive, {.cwd = "D", .rows = GetParam()});
  Type(*s, "G");
  Type(*s, "my n");
  Type(*s, keys::kEnter);
  EXPECT_EQ(HostShown(*s), "My Notes.txt") << s->Screen();
  Type(*s, "G");
  Type(*s, "\xc3\xbc" "b");  // üb
  Type(*s, keys::kEnter);
  EXPECT_EQ(HostShown(*s), "\xc3\x9c" "bersicht.md") << s->Screen();
  Type(*s, "G");
  Type(*s, "\xd0\xb6");  // ж, outside the code page
  Type(*s, keys::kEnter);
  EXPECT_EQ(HostShown(*s), "??" "?.txt") << s->Screen();
  // A space that begins no host name ends the goto, as before.
  Type(*s, "G");
  Type(*s, "ze ");
  EXPECT_FALSE(Contains(s->Screen(), "Goto File:")) << s->Screen();
  EXPECT_EQ(HostShown(*s), "zebra.txt");
}

INSTANTIATE_TEST_SUITE_P(Rows, HostGotoTyping, ::testing::Values(24, 25));

TEST(HostMasks, WildcardMarkTypedPathAndCommandLineMatchHostNames) {
  for (int rows : {24, 25}) {
    testing_support::TempTree drive;
    MakeCompilers(drive);
    {
      auto s = StartBv9(drive, {.cwd = "BIN", .rows = rows});
      Type(*s, "W");
      Type(*s, "*.desktop");
      Type(*s, keys::kEnter);
      EXPECT_TRUE(Contains(s->Row(4), "Files:  [     10 | 3")) << s->Screen();
      for (int row = 2; row <= 11; ++row) {
        const bool desktop = NameOnRow(*s, row).starts_with("LIBREO");
        EXPECT_EQ(s->Cell(kNameColumn, row).fg == kHighlight, desktop) << s->Row(row);
      }

      Type(*s, keys::kF6);
      Type(*s, std::string("C:\\BIN\\x86_64-*") + keys::kEnter);
      EXPECT_TRUE(Contains(s->Row(4), "Files:  [      6 |")) << s->Screen();
    }
    auto s = StartBv9(drive, {.cwd = "BIN", .args = {"*.desktop"}, .rows = rows});
    EXPECT_TRUE(Contains(s->Row(4), "Files:  [      3 |")) << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\BIN\\*.DESKTOP")) << s->Screen();
  }
}

TEST(HostPanelAfterRename, TheNewNameReplacesTheOldOne) {
  testing_support::TempTree drive;
  drive.File("D/my notes.txt", "x");
  drive.File("D/zed.txt", "x");
  auto s = StartBv9(drive, {.cwd = "D"});
  ASSERT_EQ(HostShown(*s), "my notes.txt") << s->Screen();
  Type(*s, "R");
  Type(*s, keys::Ctrl('Y'));
  Type(*s, "MEMO.TXT");
  Type(*s, keys::kEnter);
  Type(*s, keys::kEsc);
  Type(*s, keys::kHome);
  ASSERT_EQ(PointedName(*s), "MEMO.TXT") << s->Screen();
  EXPECT_EQ(HostShown(*s), "") << "the host name is now the alias itself\n" << s->Screen();
}

}  // namespace
}  // namespace e2e
