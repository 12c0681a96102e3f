// The main screen as a user sees it: frames, labels, rows, colours, the pointer and its moves.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}

TEST(MainScreen, ShowsFramesLabelsRowsAndTheAboutPage) {
  testing_support::TempTree drive;
  drive.File("WORK/readme.txt", std::string(100, 'x'), Utc(2024, 3, 5, 14, 30));
  drive.File("WORK/big.dat", std::string(1572864, 'b'), Utc(2023, 12, 31, 23, 58));
  drive.File("WORK/ro.txt", "r", Utc(2024, 1, 2, 3, 4));
  chmod(drive.Path("WORK/ro.txt").c_str(), 0444);
  drive.Dir("WORK/sub");
  auto s = StartBv9(drive, {.cwd = "WORK", .env = {{"TZ", "UTC"}}});

  // The list window's frame: full blocks at the sides, half blocks along top and bottom.
  EXPECT_EQ(s->Row(1).substr(0, 3 + 3), "\u2588\u2580");
  EXPECT_TRUE(Contains(s->Row(25), "\u2584\u2584\u2584"));
  // Rows: marker, name padded to 13, date, size in kilobytes, the diamond of a read-only file.
  EXPECT_TRUE(Contains(s->Row(2), "-\u25BA" "BIG.DAT      12-31-23   1.5m")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Row(3), "  README.TXT   03-05-24     1k")) << s->Row(3);
  EXPECT_TRUE(Contains(s->Row(4), "  RO.TXT       01-02-24     1k\u2666")) << s->Row(4);
  // The status panel.
  const std::string screen = s->Screen();
  EXPECT_TRUE(Contains(s->Row(2), "Total \u2666 Marked")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Row(3), "SizeK:  [   1538 | 0      ]")) << s->Row(3);
  EXPECT_TRUE(Contains(s->Row(4), "Files:  [      3 | 0      ]")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Name")) << s->Row(4);
  EXPECT_TRUE(Contains(s->Row(5), "Subs: 1")) << s->Row(5);
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\WORK\\*.*")) << s->Row(6);
  EXPECT_TRUE(Contains(s->Row(8), "Size: 1572864")) << s->Row(8);
  EXPECT_TRUE(Contains(s->Row(8), "Time: 23:58:00")) << s->Row(8);
  EXPECT_TRUE(Contains(screen, "Totl:"));
  EXPECT_TRUE(Contains(screen, "Free:"));
  // The mini-help page 0: the key reminder and the identification lines.
  EXPECT_TRUE(Contains(screen, "F1 Full Help  F10 PullDown Menu"));
  EXPECT_TRUE(Contains(screen, "<*> Borvane <*>"));
  EXPECT_TRUE(Contains(screen, "Version 3.3  Release Date 01-12-01"));

  // Colours: rows in main dim (light grey on blue), the marker in main highlight (light cyan),
  // frames in main border (green on blue).
  EXPECT_EQ(s->Cell(5, 3).fg, 7);
  EXPECT_EQ(s->Cell(5, 3).bg, 1);
  EXPECT_EQ(s->Cell(3, 2).fg, 11);
  EXPECT_EQ(s->Cell(1, 1).fg, 2);
  EXPECT_EQ(s->Cell(1, 1).bg, 1);
  EXPECT_EQ(s->Cell(32, 4).ch, U'\u2666');
  EXPECT_EQ(s->Cell(32, 4).fg, 11);

  // The pointed file's attributes: read-only (its archive bit is set, so no "A").
  Type(*s, keys::kDown);
  Type(*s, keys::kDown);
  EXPECT_TRUE(Contains(s->Row(8), "Attr: R")) << s->Row(8);
}

TEST(MainScreen, FilesPastTwoGigabytesShowTheirWholeSizeAndTotalsStayInsideTheFrame) {
  testing_support::TempTree drive;
  drive.Dir("BIG");
  for (int i = 0; i < 50; ++i) {
    const std::string name = drive.Path("BIG/f" + std::to_string(10 + i));
    drive.File("BIG/f" + std::to_string(10 + i));
    ASSERT_EQ(truncate(name.c_str(), 2LL << 30), 0);  // sparse: no disk space used
  }
  ASSERT_EQ(truncate(drive.Path("BIG/f10").c_str(), 3LL << 30), 0);
  auto s = StartBv9(drive, {.cwd = "BIG"});
  EXPECT_TRUE(Contains(s->Row(2), "-\u25BA" "F10  ")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Row(2), "3221m")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Row(8), "Size: 3145728k Time:")) << s->Row(8);
  // 51 GiB in kilobytes is wider than the field: megabytes, and the frame stays.
  EXPECT_TRUE(Contains(s->Row(3), "SizeK:  [103424m | 0      ]")) << s->Row(3);
  Type(*s, keys::kCtrlRight);  // mark all
  EXPECT_TRUE(Contains(s->Row(3), "SizeK:  [103424m | 103424m]")) << s->Row(3);
}

TEST(MainScreen, FileNamesNeverReachTheTerminalRaw) {
  testing_support::TempTree drive;
  drive.File("ODD/a\x1b[2J\x1b[31mred\x07.txt", "x");
  drive.File("ODD/b\x1b]0;title\x07.txt", "y");
  auto s = StartBv9(drive, {.cwd = "ODD"});
  // The names show as their aliases; the screen is neither cleared nor recoloured.
  EXPECT_TRUE(Contains(s->Row(2), "-\u25BA" "A__2J_~1.TXT")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Row(3), "B__0_T~1.TXT")) << s->Row(3);
  EXPECT_TRUE(Contains(s->Row(6), "Path: C:\\ODD\\*.*")) << s->Row(6);
  EXPECT_EQ(s->Cell(5, 2).fg, 7);
  EXPECT_EQ(s->Cell(5, 2).bg, 1);
  EXPECT_EQ(s->Cell(10, 3).fg, 7);
}

TEST(MainScreen, EmptyDirectoryShowsNoFiles) {
  testing_support::TempTree drive;
  drive.Dir("EMPTY");
  auto s = StartBv9(drive, {.cwd = "EMPTY"});
  EXPECT_TRUE(Contains(s->Row(2), "   No Files!")) << s->Row(2);
}

class Movement : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 60; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "LIST/f%02d.txt", i);
      drive.File(name, "x");
    }
    s = StartBv9(drive, {.cwd = "LIST"});
  }
  // The list row (2..24) on which the marker stands, 0 when none.
  int MarkerRow() {
    for (int row = 2; row <= 24; ++row) {
      if (s->Row(row).find("-\u25BA") != std::string::npos) return row;
    }
    return 0;
  }
  std::string NameOnRow(int row) { return s->Row(row).substr(s->Row(row).find("F"), 7); }

  testing_support::TempTree drive;
  std::unique_ptr<Session> s;
};

TEST_F(Movement, KeysMoveThePointerAsTheKeyTableSays) {
  EXPECT_EQ(MarkerRow(), 2);
  Type(*s, keys::kDown);
  EXPECT_EQ(MarkerRow(), 3);
  Type(*s, "2");  // the keypad digit for Down
  EXPECT_EQ(MarkerRow(), 4);
  Type(*s, keys::kEnd);  // to the last row of the window
  EXPECT_EQ(MarkerRow(), 24);
  EXPECT_EQ(NameOnRow(24), "F23.TXT");
  Type(*s, keys::kDown);  // past the edge: the list scrolls by one line
  EXPECT_EQ(MarkerRow(), 24);
  EXPECT_EQ(NameOnRow(24), "F24.TXT");
  EXPECT_EQ(NameOnRow(2), "F02.TXT");
  Type(*s, keys::kHome);  // first row of the window
  EXPECT_EQ(MarkerRow(), 2);
  EXPECT_EQ(NameOnRow(2), "F02.TXT");
  Type(*s, keys::kUp);  // past the top edge: scrolls back by one line
  EXPECT_EQ(NameOnRow(2), "F01.TXT");
  Type(*s, keys::kCtrlEnd);
  EXPECT_EQ(NameOnRow(MarkerRow()), "F60.TXT");
  EXPECT_EQ(MarkerRow(), 24);
  Type(*s, keys::kCtrlHome);
  EXPECT_EQ(NameOnRow(MarkerRow()), "F01.TXT");
  Type(*s, keys::kPgDn);
  EXPECT_EQ(NameOnRow(MarkerRow()), "F24.TXT");
  Type(*s, keys::Ctrl('C'));  // Ctrl-C is PgDn
  EXPECT_EQ(NameOnRow(MarkerRow()), "F47.TXT");
  Type(*s, keys::kPgUp);
  EXPECT_EQ(NameOnRow(MarkerRow()), "F24.TXT");
  Type(*s, keys::kCtrlPgDn);  // half-way to the last entry: 24 + (60 - 24) / 2
  EXPECT_EQ(NameOnRow(MarkerRow()), "F42.TXT");
  Type(*s, keys::kCtrlPgUp);  // half-way to the first: 42 / 2
  EXPECT_EQ(NameOnRow(MarkerRow()), "F21.TXT");
}

TEST_F(Movement, TypeAheadIsAnsweredWithOneCorrectScreen) {
  std::string burst;
  for (int i = 0; i < 40; ++i) burst += keys::kDown;
  Type(*s, burst);
  EXPECT_EQ(NameOnRow(MarkerRow()), "F41.TXT");
  EXPECT_EQ(MarkerRow(), 24);
  EXPECT_EQ(NameOnRow(2), "F19.TXT");
  EXPECT_TRUE(Contains(s->Row(8), "Size: 1")) << s->Row(8);
}

}  // namespace
}  // namespace e2e
