// Y compares the list with another directory: what the counts and the status line say, and what
// the actions do to the list (never to the disk).
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

using testing_support::TempTree;

// The offsets of 100 seconds used below are far larger than the two-second step of a DOS time
// stamp, so rounding cannot make a newer or older file look the same.
constexpr time_t kStamp = 1600000000;

// Here in WORK: A same, B newer, C older, D and E only here. In OTHER: A, B, C, X, hidden H,
// a subdirectory.
struct CompareDrive {
  CompareDrive() {
    drive.File("WORK/A.TXT", "a", kStamp);
    drive.File("WORK/B.TXT", "b", kStamp + 100);
    drive.File("WORK/C.TXT", "c", kStamp - 100);
    drive.File("WORK/D.TXT", "d", kStamp);
    drive.File("WORK/E.TXT", "e", kStamp);
    // Files in OTHER all carry kStamp, so the offsets in WORK alone decide the result: A is equal,
    // B is 100 seconds newer and C 100 seconds older.
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "X.TXT"}) {
      drive.File(std::string("OTHER/") + n, "o", kStamp);
    }
    drive.File("OTHER/.h.txt", "h", kStamp);
    drive.Dir("OTHER/SUB");
  }
  // Starts the program in WORK, opens the comparison with Y and returns once the menu is up with
  // no method chosen. Files a test adds have to be on the drive before this call, and the
  // CompareDrive has to outlive the session, which works in its directory.
  std::unique_ptr<Session> Compare(const std::string& path = "C:\\OTHER") {
    auto s = StartBv9(drive, {.cwd = "WORK"});
    Type(*s, "y");
    EXPECT_TRUE(s->WaitFor("Compare with Path:")) << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), "Select Path")) << s->Screen();
    Type(*s, path);
    s->Send(keys::kEnter);
    EXPECT_TRUE(s->WaitFor("First Choose Selection Method.", 3000)) << s->Screen();
    s->WaitQuiet();
    return s;
  }
  TempTree drive;
};

// The rows of the list that show a mark, as their names.
std::vector<std::string> ListRows(Session& s) {
  std::vector<std::string> names;
  // Collects each row whose first .TXT starts at offset 3 to 33, whether the file is marked or
  // not; text further right is skipped.
  for (int row = 2; row <= 23; ++row) {
    const std::string r = s.Row(row);
    const std::size_t at = r.find(".TXT");
    if (at == std::string::npos || at < 3 || at > 33) continue;
    // One character before the extension plus ".TXT" makes five, so this suits one-letter names
    // such as A.TXT.
    names.push_back(r.substr(at - 1, 5));
  }
  return names;
}

TEST(CompareE2e, TheCountsOfBothDirectoriesAndTheMenuAreShown) {
  CompareDrive d;
  auto s = d.Compare();
  const std::string screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "Compare Directories")) << screen;
  // Hidden files of the other directory count outside novice mode; its subdirectory never.
  EXPECT_TRUE(Contains(screen, "Other Directory has    5 Files.")) << screen;
  // X.TXT and the hidden .h.txt have no partner in WORK.
  EXPECT_TRUE(Contains(screen, "Other Directory has    2 Files that do not Match.")) << screen;
  EXPECT_TRUE(Contains(screen, "This Directory has    1 Matching with the Same Date.")) << screen;
  EXPECT_TRUE(Contains(screen, "This Directory has    1 Matching with a Older Date.")) << screen;
  EXPECT_TRUE(Contains(screen, "This Directory has    1 Matching with an Newer Date.")) << screen;
  // D.TXT and E.TXT.
  EXPECT_TRUE(Contains(screen, "This Directory has    2 Files that do not Match.")) << screen;
  EXPECT_TRUE(Contains(screen, "F7 Remove UnSelected Files")) << screen;
  EXPECT_TRUE(Contains(screen, "I Include Non Matching")) << screen;

  Type(*s, "b");
  EXPECT_TRUE(s->WaitFor("Matching Names with > Dates: 1")) << s->Screen();
  Type(*s, "i");
  EXPECT_TRUE(s->WaitFor("Matching Names with > Dates and Names not Matching: 3")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "I Exclude Non Matching")) << s->Screen();
  // H selects A, B and C, again 3, but the menu line going back to Include shows that D and E are
  // no longer among them.
  Type(*s, "h");
  EXPECT_TRUE(s->WaitFor("All Matching Names: 3")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "I Include Non Matching")) << "H drops them\n" << s->Screen();
  Type(*s, "g");
  EXPECT_TRUE(s->WaitFor("All Matching Names: 3")) << "G keeps H\n" << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "I Include Non Matching")) << s->Screen();
  // With the names not matching included, G drops the matching ones and leaves D and E, hence 2.
  Type(*s, "i");
  Type(*s, "g");
  EXPECT_TRUE(s->WaitFor("Names not Matching: 2")) << "G keeps I\n" << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "I Exclude Non Matching")) << s->Screen();
  Type(*s, "h");
  Type(*s, "g");
  EXPECT_TRUE(s->WaitFor("All Matching Names: 3")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "I Include Non Matching")) << "G after H\n" << s->Screen();
  // G after D leaves nothing selected, so the status line asks for a method again.
  Type(*s, "d");
  Type(*s, "g");
  EXPECT_TRUE(s->WaitFor("First Choose Selection Method.")) << s->Screen();

  Type(*s, keys::kF1);
  EXPECT_TRUE(s->WaitFor("Compare Directories Help:")) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor("First Choose Selection Method.")) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Compare Directories")) << s->Screen();
  // Leaving with Esc takes no action, so the list still has its five files.
  EXPECT_EQ(ListRows(*s).size(), 5u) << s->Screen();
}

TEST(CompareE2e, NewerAndNotMatchingMarkedWithF2ShowInTheStatusPanel) {
  CompareDrive d;
  auto s = d.Compare();
  Type(*s, "b");
  Type(*s, "i");
  Type(*s, keys::kF2);
  EXPECT_FALSE(Contains(s->Screen(), "Compare Directories")) << s->Screen();
  // Three of the five files are marked: the panel's Files line counts them.
  EXPECT_TRUE(Contains(s->Row(4), "| 3 ")) << s->Screen();
}

TEST(CompareE2e, RemovingTheNamesNotMatchingLeavesTheFilesOnDisk) {
  CompareDrive d;
  auto s = d.Compare();
  Type(*s, "i");
  Type(*s, keys::kF6);
  EXPECT_EQ(ListRows(*s), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"})) << s->Screen();
  struct stat st {};
  EXPECT_EQ(::stat(d.drive.Path("WORK/D.TXT").c_str(), &st), 0);
  EXPECT_EQ(::stat(d.drive.Path("WORK/E.TXT").c_str(), &st), 0);
}

TEST(CompareE2e, NoviceModeIgnoresTheHiddenFilesOfTheOtherDirectory) {
  CompareDrive d;
  // The settings are read at the start, so the file has to be there before Compare. It adds a name
  // to this side only; the other side drops from 5 to 4 because .h.txt no longer counts.
  d.drive.File("WORK/BV9.SET", "NOVICE ON\r\n", kStamp);
  auto s = d.Compare();
  EXPECT_TRUE(Contains(s->Screen(), "Other Directory has    4 Files.")) << s->Screen();
  Type(*s, keys::kEsc);
}

}  // namespace
}  // namespace e2e
