// The README shows the main screen as a user sees it; this keeps that copy the program's own.
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

// Only the start of the line is compared, so any text may follow on the marker line.
constexpr const char* kScreenMarker = "<!-- main-screen";

// Takes the calendar year and a month counted from 1, while tm wants years since 1900 and months
// from 0: November 2026 becomes 126 and 10. timegm reads the fields as UTC, so the host's time
// zone has no effect.
time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The disk's size and free space are the machine's, not the program's.
std::string WithoutDiskFigures(const std::string& row) {
  // The match runs from the label up to the next frame block, padding included, so a figure of
  // another width still compares equal.
  static const std::regex figures("(Totl|Free):[^\u2588]*");
  return std::regex_replace(row, figures, "$1: #");
}

// Skips to the marker, then to the next fence, and collects rows until the closing fence. A file
// that can't be opened or has no marker gives an empty list, which the size check in the test
// reports.
std::vector<std::string> ReadmeScreen() {
  std::ifstream in(BV9_README_PATH);
  std::vector<std::string> rows;
  bool marked = false, inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (!marked) {
      marked = line.rfind(kScreenMarker, 0) == 0;
    } else if (!inBlock) {
      inBlock = line.rfind("```", 0) == 0;
    } else if (line.rfind("```", 0) == 0) {
      break;
    } else {
      rows.push_back(line);
    }
  }
  return rows;
}

TEST(Readme, ShowsTheMainScreenAsTheProgramDrawsIt) {
  testing_support::TempTree drive;
  drive.Dir("WORK/docs");
  drive.Dir("WORK/My Documents");
  drive.File("WORK/notes.txt", std::string(2500, 'n'), Utc(2026, 11, 2, 9, 15));
  drive.File("WORK/report.doc", std::string(48000, 'r'), Utc(2026, 10, 28, 17, 40));
  drive.File("WORK/budget.xls", std::string(9000, 'b'), Utc(2026, 9, 14, 11, 5));
  drive.File("WORK/photo.jpg", std::string(1300000, 'p'), Utc(2026, 8, 1, 8, 30));
  drive.File("WORK/Meeting minutes.txt", std::string(700, 'm'), Utc(2026, 11, 20, 16, 45));
  // The program's zone is set to UTC to match the file times made by Utc.
  auto s = StartBv9(drive, {.cwd = "WORK", .env = {{"TZ", "UTC"}}});

  std::vector<std::string> screen;
  for (int row = 1; row <= s->Rows(); ++row) screen.push_back(TrimRight(s->Row(row)));
  std::ostringstream shown;
  for (const std::string& row : screen) shown << row << '\n';

  const std::vector<std::string> readme = ReadmeScreen();
  // Must stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(readme.size(), screen.size())
      << "README.md's main screen (after \"" << kScreenMarker << "\") should be:\n" << shown.str();
  for (size_t i = 0; i < screen.size(); ++i) {
    EXPECT_EQ(WithoutDiskFigures(TrimRight(readme[i])), WithoutDiskFigures(screen[i]))
        << "row " << i + 1 << "; README.md's main screen should be:\n" << shown.str();
  }
}

}  // namespace
}  // namespace e2e
