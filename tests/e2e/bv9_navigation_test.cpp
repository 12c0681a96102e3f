// Moving about as a user sees it: the one-key jumps and the directory stack, the drive list, typed
// paths and masks, the bottom line editor, and the "Disk Info" figures against the host's df.
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

const char* const kMarker = "-\u25BA";

std::string PathShown(const Session& s) {
  static const std::regex path(R"(Path: (\S+))");
  std::smatch m;
  const std::string row = s.Row(6);
  return std::regex_search(row, m, path) ? m[1].str() : "<none>";
}

// The marker stands on the first list row and on the name.
bool PointerOnFirstEntry(const Session& s, const std::string& name) {
  return Contains(s.Row(2), std::string(kMarker) + name);
}

// C:\A\B and C:\W with a file each; drive D: (when asked for) has D:\SUB.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.File("A/a1.txt");
    drive.File("A/a2.txt");
    drive.File("A/B/b.txt");
    drive.File("W/w.txt");
    drive.File("W/w.dat");
    drive.File("W/old.pas");
    other.File("SUB/s.txt");
    other.File("top.txt");
  }
  std::unique_ptr<Session> Start(const std::string& cwd) {
    return StartBv9(drive, {.cwd = cwd, .env = {{"BV9_DRIVE_D", other.root()}}});
  }
  testing_support::TempTree drive;
  testing_support::TempTree other;
};

TEST_F(Navigation, ParentRootAndPreviousJumpsKeepTheStack) {
  auto s = Start("A/B");
  EXPECT_EQ(PathShown(*s), "C:\\A\\B\\*.*");
  // With only the start directory on the stack "*" does nothing.
  Type(*s, "*");
  EXPECT_EQ(PathShown(*s), "C:\\A\\B\\*.*");

  Type(*s, "-");
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "A1.TXT")) << s->Row(2);
  Type(*s, "-");
  EXPECT_EQ(PathShown(*s), "C:\\*.*");
  Type(*s, "-");  // at the root nothing happens
  EXPECT_EQ(PathShown(*s), "C:\\*.*");
  EXPECT_FALSE(Contains(s->Screen(), "* Error *"));

  Type(*s, "*");
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  Type(*s, "*");  // twice returns to where it was
  EXPECT_EQ(PathShown(*s), "C:\\*.*");
}

TEST_F(Navigation, RootFromADeepDirectoryAndBackWithStar) {
  auto s = Start("A/B");
  Type(*s, "\\");
  EXPECT_EQ(PathShown(*s), "C:\\*.*");
  Type(*s, "*");
  EXPECT_EQ(PathShown(*s), "C:\\A\\B\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "B.TXT")) << s->Row(2);
}

TEST_F(Navigation, ChooseDirectoryListsTheOtherDirectoriesAndGoesToTheChoice) {
  auto s = Start("A");
  // Only the current directory on the stack: no popup at all.
  Type(*s, keys::kF8);
  EXPECT_FALSE(Contains(s->Screen(), "Choose Directory")) << s->Screen();
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");

  Type(*s, "\\");
  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\W") + keys::kEnter);
  ASSERT_EQ(PathShown(*s), "C:\\W\\*.*");

  Type(*s, keys::kF8);
  ASSERT_TRUE(Contains(s->Screen(), "Choose Directory")) << s->Screen();
  const std::string popup = s->Screen();
  EXPECT_TRUE(Contains(popup, "Tab to Edit a Selection"));
  EXPECT_TRUE(Contains(popup, "1 C:\\ ")) << popup;
  EXPECT_TRUE(Contains(popup, "2 C:\\A ")) << popup;
  EXPECT_FALSE(Contains(popup, "C:\\W ")) << popup;  // the current directory is not offered
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Choose Directory"));
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.*");

  Type(*s, keys::kF8);
  Type(*s, "2");
  EXPECT_FALSE(Contains(s->Screen(), "Choose Directory"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  // The stack now lists C:\W first: the most recent other directory.
  Type(*s, keys::kF8);
  EXPECT_TRUE(Contains(s->Screen(), "1 C:\\W ")) << s->Screen();
  Type(*s, "9");  // no such entry: only closes
  EXPECT_FALSE(Contains(s->Screen(), "Choose Directory"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
}

TEST_F(Navigation, ChooseDirectoryTabEditsAnEntryAndEscStillTakesTheEditedText) {
  auto s = Start("A");
  Type(*s, "\\");
  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\W") + keys::kEnter);
  ASSERT_EQ(PathShown(*s), "C:\\W\\*.*");  // the others: 1 C:\, 2 C:\A
  Type(*s, keys::kF8);
  Type(*s, keys::kTab);
  EXPECT_TRUE(Contains(s->Screen(), "Edit Entry:")) << s->Screen();
  Type(*s, "2");
  ASSERT_TRUE(Contains(s->Screen(), "Input new Path")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(24), "C:\\A ")) << s->Row(24);
  // The cursor starts at the end of the text.
  Type(*s, "\\B");
  EXPECT_TRUE(Contains(s->Row(24), "C:\\A\\B ")) << s->Row(24);
  Type(*s, keys::kEnter);
  EXPECT_FALSE(Contains(s->Screen(), "Input new Path"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\B\\*.*");

  // Now 1 C:\W, 2 C:\, 3 C:\A: edit C:\ into C:\W and leave with Esc.
  Type(*s, keys::kF8);
  Type(*s, keys::kTab);
  Type(*s, "2");
  ASSERT_TRUE(Contains(s->Row(24), "C:\\ ")) << s->Row(24);
  Type(*s, std::string("W") + keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Input new Path"));
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.*");
}

TEST_F(Navigation, ChooseDirectoryWithOneOtherEntryTabEditsItAtOnce) {
  auto s = Start("A");
  Type(*s, "\\");
  Type(*s, "*");  // back in C:\A, with the root as the only other entry
  Type(*s, keys::kF8);
  Type(*s, keys::kTab);
  ASSERT_TRUE(Contains(s->Screen(), "Input new Path")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(24), "C:\\ ")) << s->Row(24);
  Type(*s, std::string("W") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.*");
}

TEST_F(Navigation, LongPathsKeepTheChoicePopupsInsideTheScreen) {
  // C:\ and seven 8-letter directories and one more: a 74-character DOS path.
  std::string deep;
  for (int i = 0; i < 7; ++i) deep += std::string(8, static_cast<char>('A' + i)) + "/";
  deep += "HHHHHHHH";
  drive.File(deep + "/x.txt");
  auto s = Start(deep);
  std::string dos = "C:\\" + deep;
  for (char& c : dos) c = c == '/' ? '\\' : c;
  ASSERT_EQ(dos.size(), 74u);
  ASSERT_TRUE(Contains(s->Row(7), "HHHHHHHH\\*.*")) << s->Screen();

  Type(*s, "\\");
  Type(*s, keys::kF8);
  ASSERT_TRUE(Contains(s->Screen(), "Choose Directory")) << s->Screen();
  std::string screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "1 " + dos)) << screen;
  EXPECT_TRUE(Contains(screen, "Tab to Edit a Selection")) << screen;
  EXPECT_EQ(s->Row(8).rfind("\u2588 Tab to Edit a Selection", 0), 0u) << screen;  // frame on column 1
  Type(*s, "1");
  EXPECT_TRUE(Contains(s->Row(7), "HHHHHHHH\\*.*")) << s->Screen();

  // The drive list with D: in a directory whose path is as long.
  Type(*s, keys::kF6);
  Type(*s, std::string("D:\\SUB") + keys::kEnter);
  Type(*s, keys::kF5);
  ASSERT_TRUE(Contains(s->Screen(), "Choose Drive")) << s->Screen();
  screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "1 " + dos)) << screen;
  EXPECT_TRUE(Contains(screen, "Tab to Edit a Selection")) << screen;
  Type(*s, keys::kEsc);
}

TEST_F(Navigation, ChooseDriveListsOnlyOtherDrivesAwayFromTheirRoot) {
  auto s = Start("A");
  Type(*s, keys::kF5);
  ASSERT_TRUE(Contains(s->Screen(), "Choose Drive")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Drive Letter or Number:"));
  // D: is at its root and C: is current: nothing is listed.
  EXPECT_FALSE(Contains(s->Screen(), "1 C:\\")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "D:\\")) << s->Screen();
  Type(*s, "d");  // a letter still reaches the drive
  EXPECT_FALSE(Contains(s->Screen(), "Choose Drive"));
  EXPECT_EQ(PathShown(*s), "D:\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "TOP.TXT")) << s->Screen();

  Type(*s, keys::kF6);
  Type(*s, std::string("D:\\SUB") + keys::kEnter);
  ASSERT_EQ(PathShown(*s), "D:\\SUB\\*.*");
  // From D: the list offers C:, whose current directory is C:\A.
  Type(*s, keys::kF5);
  EXPECT_TRUE(Contains(s->Screen(), "1 C:\\A ")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "D:\\SUB ")) << s->Screen();
  Type(*s, "1");
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  // Back on C:, D: is listed in its own current directory.
  Type(*s, keys::kF5);
  EXPECT_TRUE(Contains(s->Screen(), "1 D:\\SUB ")) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Choose Drive"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  Type(*s, keys::kF5);
  Type(*s, "1");
  EXPECT_EQ(PathShown(*s), "D:\\SUB\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "S.TXT")) << s->Screen();
}

TEST_F(Navigation, ChooseDriveTabEditsTheOnlyDriveAndEscGivesUp) {
  auto s = Start("A");
  Type(*s, keys::kF6);
  Type(*s, std::string("D:\\SUB") + keys::kEnter);
  Type(*s, keys::kF5);
  Type(*s, "c");
  ASSERT_EQ(PathShown(*s), "C:\\A\\*.*");

  // One drive listed: Tab edits it straight away.
  Type(*s, keys::kF5);
  Type(*s, keys::kTab);
  ASSERT_TRUE(Contains(s->Screen(), "Input new Path")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(24), "D:\\SUB")) << s->Row(24);
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Input new Path"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");

  Type(*s, keys::kF5);
  Type(*s, keys::kTab);
  // Edit D:\SUB into D:\ by erasing the last three characters.
  Type(*s, std::string(keys::kBackspace) + keys::kBackspace + keys::kBackspace + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "D:\\*.*");
}

TEST_F(Navigation, ADriveLetterWithNoDriveReportsAndStaysWhereItWas) {
  auto s = Start("A");
  Type(*s, keys::kF5);
  Type(*s, "q");
  ASSERT_TRUE(s->WaitFor("* Error *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Invalid Drive!")) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "* Error *"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "A1.TXT")) << s->Screen();
}

TEST_F(Navigation, TypeNewPathTakesADirectoryADirectoryWithMaskOrAMask) {
  auto s = Start("A");
  Type(*s, keys::kF6);
  ASSERT_TRUE(Contains(s->Screen(), "Type in new Drive, Path, or Mask. Example: C:\\TP6\\*.PAS"))
      << s->Screen();
  Type(*s, std::string("c:\\w") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.*");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "OLD.PAS")) << s->Screen();

  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\A\\B\\*.TXT") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\A\\B\\*.TXT");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "B.TXT")) << s->Screen();

  Type(*s, "*");  // back in C:\W with the mask kept
  Type(*s, keys::kF6);
  Type(*s, std::string("*.DAT") + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.DAT");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "W.DAT")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "W.TXT"));
}

TEST_F(Navigation, AFailedTypedPathLeavesTheListButKeepsItsMask) {
  auto s = Start("W");
  Type(*s, keys::kDown);
  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\NOSUCH\\*.PAS") + keys::kEnter);
  EXPECT_FALSE(Contains(s->Screen(), "* Error *")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Type in new Drive"));
  EXPECT_TRUE(Contains(s->Screen(), "W.DAT"));
  EXPECT_TRUE(Contains(s->Screen(), "W.TXT"));
  EXPECT_TRUE(Contains(s->Row(3), kMarker)) << s->Screen();  // the pointer did not move
  // The next re-read uses the mask that was typed.
  Type(*s, "l");
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.PAS");
  EXPECT_TRUE(PointerOnFirstEntry(*s, "OLD.PAS")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "W.TXT"));
}

TEST_F(Navigation, TheBottomEditorKeepsDigitsInsertsOvertypesAndEscChangesNothing) {
  drive.File("DIR2/x.txt");
  auto s = Start("A");
  // "2" would be Down outside line input, and Down ends the edit.
  Type(*s, keys::kF6);
  Type(*s, "C:\\DIR2");
  EXPECT_TRUE(Contains(s->Row(24), "C:\\DIR2")) << s->Row(24);
  Type(*s, keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\DIR2\\*.*");

  // Insert: Home goes to the start of the field, the typed letter pushes the rest right.
  Type(*s, keys::kF6);
  Type(*s, std::string(":\\W") + keys::kHome + "C");
  EXPECT_TRUE(Contains(s->Row(24), "C:\\W ")) << s->Row(24);
  Type(*s, keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\W\\*.*");

  // Overtype after Ins: the letter replaces the one under the cursor.
  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\B") + keys::kLeft + keys::kIns + "A");
  EXPECT_TRUE(Contains(s->Row(24), "C:\\A ")) << s->Row(24);
  Type(*s, std::string(keys::kIns) + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");

  Type(*s, keys::kF6);
  Type(*s, std::string("C:\\W") + keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Type in new Drive"));
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
  // An empty entry changes nothing either.
  Type(*s, std::string(keys::kF6) + keys::kEnter);
  EXPECT_EQ(PathShown(*s), "C:\\A\\*.*");
}

// The host's view of the file system holding the directory: size and available bytes.
struct HostFigures {
  double size = -1, avail = -1;
  long blockSize = -1;
};

HostFigures ReadDf(const std::string& dir) {
  HostFigures h;
  const std::string command = "df -B1 --output=size,avail '" + dir + "' 2>/dev/null | tail -1";
  if (FILE* f = ::popen(command.c_str(), "r")) {
    if (std::fscanf(f, "%lf %lf", &h.size, &h.avail) != 2) h.size = h.avail = -1;
    ::pclose(f);
  }
  const std::string stat = "stat -f -c %S '" + dir + "' 2>/dev/null";
  if (FILE* f = ::popen(stat.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &h.blockSize) != 1) h.blockSize = -1;
    ::pclose(f);
  }
  return h;
}

// A shown size ("270.6g", "84.4m", "512k") in bytes, and the step of its last digit.
bool ParseDiskSize(const std::string& text, double& bytes, double& step) {
  static const std::regex form(R"(^(\d+)(?:\.(\d))?([kmg])$)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return false;
  const double unit = m[3] == "k" ? 1024.0 : m[3] == "m" ? 1e6 : 1e9;
  bytes = std::stod(m[1]) * unit;
  step = unit;
  if (m[2].matched) {
    bytes += std::stod(m[2]) * unit / 10;
    step = unit / 10;
  }
  return true;
}

std::string Captured(const std::string& screen, const std::string& re) {
  std::smatch m;
  return std::regex_search(screen, m, std::regex(re)) ? m[1].str() : "";
}

// The shown size is the host's figure within the rounding of its display form (and, on a file
// system others write to, one step of slack for what they write between the two readings).
void ExpectAgrees(const std::string& what, const std::string& shown, double host) {
  double bytes = 0, step = 0;
  ASSERT_TRUE(ParseDiskSize(shown, bytes, step)) << what << ": \"" << shown << "\"";
  EXPECT_LE(std::fabs(bytes - host), step) << what << ": shown " << shown << ", df " << host;
}

TEST_F(Navigation, DiskInfoAndTheStatusPanelAgreeWithDf) {
  // On a file system of the test's own the figures hold still between bv9's reading and df's;
  // where mounting is not allowed, the shared one with the slack for others' writes.
  testing_support::SmallTmpfs own(drive.Path("T"), 64 << 20);
  const std::string dir = own.ok() ? "T" : "A";
  if (own.ok()) drive.File("T/a1.txt");
  auto s = Start(dir);
  const std::string status = s->Screen();
  Type(*s, "f");
  ASSERT_TRUE(Contains(s->Screen(), "Disk Info")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Disk Statistics for Drive")) << s->Screen();
  Type(*s, keys::kEnter);
  const std::string info = s->Screen();
  const HostFigures host = ReadDf(drive.Path(dir));
  ASSERT_GT(host.size, 0) << "df gave no figures";
  EXPECT_TRUE(Contains(info, "Disk Statistics for Drive C:")) << info;

  const std::string total = Captured(info, R"(Total Space: (\S+))");
  const std::string free = Captured(info, R"(Free Space: (\S+))");
  const std::string used = Captured(info, R"(Used Space: (\S+))");
  ExpectAgrees("Total Space", total, host.size);
  ExpectAgrees("Free Space", free, host.avail);
  ExpectAgrees("Used Space", used, host.size - host.avail);
  ExpectAgrees("status Totl", Captured(status, R"(Totl: (\S+))"), host.size);
  ExpectAgrees("status Free", Captured(status, R"(Free: (\S+))"), host.avail);

  const double percentFree = std::stod("0" + Captured(info, R"(Percent Free: ([\d.]+)%)"));
  const double percentUsed = std::stod("0" + Captured(info, R"(Percent Used: ([\d.]+)%)"));
  EXPECT_NEAR(percentFree, host.avail * 100 / host.size, 0.15) << info;
  EXPECT_NEAR(percentFree + percentUsed, 100.0, 0.11) << info;

  const long clusterBytes = std::stol("0" + Captured(info, R"(Bytes per Cluster: (\d+))"));
  const long sectorBytes = std::stol("0" + Captured(info, R"(Bytes per Sector: (\d+))"));
  const long sectorsPerCluster = std::stol("0" + Captured(info, R"(Sectors per Cluster: (\d+))"));
  EXPECT_EQ(clusterBytes, host.blockSize) << info;
  EXPECT_EQ(sectorBytes * sectorsPerCluster, clusterBytes) << info;
  const double totalClusters = std::stod("0" + Captured(info, R"(Total Clusters: (\d+))"));
  EXPECT_EQ(totalClusters, std::round(host.size / static_cast<double>(clusterBytes))) << info;
  const double freeClusters = std::stod("0" + Captured(info, R"(Free Clusters: (\d+))"));
  EXPECT_NEAR(freeClusters * static_cast<double>(clusterBytes), host.avail, own.ok() ? 0 : 1e8) << info;

  std::printf("[ DISK     ] shown Totl %s Free %s; df size %.0f avail %.0f, block %ld\n",
              total.c_str(), free.c_str(), host.size, host.avail, host.blockSize);
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Disk Info"));
  EXPECT_FALSE(Contains(s->Screen(), "Ready to Quit"));
}

TEST_F(Navigation, DiskInfoForAnotherDriveAndForALetterWithNoDrive) {
  auto s = Start("A");
  Type(*s, "fd");
  EXPECT_TRUE(Contains(s->Screen(), "Disk Statistics for Drive D:")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Total Space:")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Bytes per Cluster:")) << s->Screen();
  Type(*s, " ");
  EXPECT_FALSE(Contains(s->Screen(), "Disk Info"));

  Type(*s, "fq");
  EXPECT_TRUE(Contains(s->Screen(), "Disk Statistics for Drive Q:")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Total Space:")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "* Error *")) << s->Screen();
  Type(*s, " ");
  EXPECT_FALSE(Contains(s->Screen(), "Disk Info"));
  // The status panel still shows drive C:'s figures.
  EXPECT_TRUE(Contains(s->Row(2), "Totl: ")) << s->Row(2);
  EXPECT_NE(Captured(s->Row(2), R"(Totl: (\S+))"), "");

  // A key that is no letter closes the popup at once.
  Type(*s, "f5");
  EXPECT_FALSE(Contains(s->Screen(), "Disk Info")) << s->Screen();
  Type(*s, std::string("f") + keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Disk Info")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Ready to Quit")) << s->Screen();
}

}  // namespace
}  // namespace e2e
