#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filelist/list_view.h"
#include "paths/disk_info.h"
#include "support/test_program.h"
#include "ui/keyboard.h"

namespace paths {
namespace {

// The headless screen, read each time the program waits for a key.
class SnapshotBackend : public tk::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // The copy is taken before the key is handed over, so snapshot 0 shows the screen at the first
  // wait and snapshot 1 what the program drew in answer to the first key.
  sys::KeyPair ReadKey() override {
    // The backend can exist before a toolkit is attached to it. Reads made until then pass through
    // without a snapshot.
    if (toolkit != nullptr) {
      std::vector<std::string> rows;
      for (int r = 1; r <= toolkit->Rows(); ++r) rows.push_back(RowText(toolkit->screen(), r));
      snapshots.push_back(rows);
    }
    return HeadlessBackend::ReadKey();
  }
  // Not owned. It must point to the toolkit that draws on this backend and stay valid as long as
  // keys are read.
  const tk::Toolkit* toolkit = nullptr;
  // One element for each wait, holding the screen rows from the top. Rows count from 1 on the
  // screen but from 0 here, so screen row 7 is element 6.
  std::vector<std::vector<std::string>> snapshots;
};

struct DiskProgram : testing_support::BasicTestProgram<SnapshotBackend> {
  DiskProgram() { backend.toolkit = &toolkit; }
};

struct DiskFixture : ::testing::Test {
  DiskProgram dp;
  // Bound to a member of dp, so dp has to be declared first.
  Program& p = dp.p;

  struct statvfs HostFigures() {
    struct statvfs vfs {};
    // An ASSERT cannot stand here, since it returns without a value and this function has a
    // result.
    EXPECT_EQ(statvfs(dp.tree.root().c_str(), &vfs), 0);
    return vfs;
  }
  // Text of the popup's inner area (it opens at column 14, row 6: inner from 15, 7).
  std::string PopupText(const std::vector<std::string>& screen, int col, int row, int length) {
    // Column and row count from 1 inside the frame. Row 2, column 1 is therefore screen[7] from
    // index 14, which is screen row 8, column 15.
    return screen[6 + row - 1].substr(14 + col - 1, length);
  }
};

TEST_F(DiskFixture, DriveLetterColonOrAnyPathOfTheDriveMeasureTheSameVolume) {
  dp.tree.Dir("SUB");
  const struct statvfs vfs = HostFigures();
  const double hostTotal = static_cast<double>(vfs.f_blocks) * vfs.f_frsize;
  for (const char* path : {"C", "C:", "C:\\SUB", "c:", ".", "\\"}) {
    // Cleared for each path, so that figures left by the previous one cannot satisfy the checks.
    p.state.disk = nav::DiskFigures{};
    GetDiskFigures(p, path);
    const nav::DiskFigures& d = p.state.disk;
    EXPECT_FALSE(d.failed) << path;
    EXPECT_EQ(d.total, hostTotal) << path;
    EXPECT_GE(d.free, 0) << path;
    EXPECT_LE(d.free, d.total) << path;
    EXPECT_EQ(d.used, d.total - d.free) << path;
    EXPECT_GT(d.clusterBytes, 0u) << path;
    EXPECT_EQ(d.clusterBytesF, d.clusterBytes) << path;
    EXPECT_EQ(d.clusterBytes % d.sectorBytes, 0u) << path;
  }
}

TEST_F(DiskFixture, FreeSpaceAgreesWithTheHostFigures) {
  // Other processes may write meanwhile: the figure lies between the host's before and after.
  const struct statvfs before = HostFigures();
  GetDiskFigures(p, "C:");
  const struct statvfs after = HostFigures();
  // f_bavail counts the blocks open to ordinary users. f_bfree would include reserved blocks and
  // could be larger.
  const double availableBefore = static_cast<double>(before.f_bavail) * before.f_frsize;
  const double availableAfter = static_cast<double>(after.f_bavail) * after.f_frsize;
  // Space may be freed or taken between the two host reads, so either of them can be the lower
  // bound.
  EXPECT_GE(p.state.disk.free, std::min(availableBefore, availableAfter));
  EXPECT_LE(p.state.disk.free, std::max(availableBefore, availableAfter));
}

TEST_F(DiskFixture, DriveWithoutFiguresFailsAndKeepsTheOtherFields) {
  GetDiskFigures(p, "C:");
  const nav::DiskFigures before = p.state.disk;
  for (const char* path : {"Q:", "Q", "\\\\SERVER\\VOL", "5:"}) {
    // A value other than 512 shows that a failed read sets the sector size itself, while free
    // space and cluster size stay from the last good read.
    p.state.disk.sectorBytes = 4096;
    GetDiskFigures(p, path);
    const nav::DiskFigures& d = p.state.disk;
    EXPECT_TRUE(d.failed) << path;
    EXPECT_EQ(d.total, -1) << path;
    EXPECT_EQ(d.sectorBytes, 512u) << path;
    EXPECT_EQ(d.free, before.free) << path;
    EXPECT_EQ(d.clusterBytes, before.clusterBytes) << path;
  }
}

TEST_F(DiskFixture, StatusPanelRemembersTheDriveOfTheLastGoodRead) {
  p.state.CurrentPath = "C:\\";
  filelist::RefreshDiskFigures(p, 0);
  EXPECT_EQ(p.state.view.lastDiskDrive, 'C');
  // Drives count from A as 1 here, so 17 is Q. The failed read must not replace the remembered C.
  filelist::RefreshDiskFigures(p, 17);  // Q: does not exist
  EXPECT_TRUE(p.state.disk.failed);
  EXPECT_EQ(p.state.view.lastDiskDrive, 'C');
}

TEST_F(DiskFixture, DiskInfoWithEnterShowsTheFiguresOfTheCurrentDrive) {
  p.state.CurrentPath = "C:\\";
  filelist::BuildMainScreen(p);
  const int windows = p.toolkit.StackCount();
  // Enter answers the question for the drive with the current one, and the space closes the
  // figures. The two waits give two snapshots, the second with the figures.
  dp.backend.PushKey({13, 0x1C});
  dp.backend.PushKey({' ', 0x39});
  DiskInfo(p);
  // The same window count as before the call shows that the popup was taken down again.
  EXPECT_EQ(p.toolkit.StackCount(), windows);
  // Must be an ASSERT, because the next line indexes the second snapshot.
  ASSERT_EQ(dp.backend.snapshots.size(), 2u);
  const auto& screen = dp.backend.snapshots[1];
  const nav::DiskFigures& d = p.state.disk;
  EXPECT_EQ(PopupText(screen, 1, 2, 29), " Disk Statistics for Drive C:");
  // The label fills 15 columns and the value follows at once, so the length compared is 15 plus
  // the size of the formatted figure.
  EXPECT_EQ(PopupText(screen, 1, 4, 15 + filelist::FormatDiskSize(d.total).size()),
            "  Total Space: " + filelist::FormatDiskSize(d.total));
  EXPECT_EQ(PopupText(screen, 1, 5, 15), "   Free Space: ");
  EXPECT_EQ(PopupText(screen, 1, 6, 15), "   Used Space: ");
  EXPECT_EQ(PopupText(screen, 1, 7, 15), " Percent Free: ");
  // The right half of the popup starts at inner column 24, on the same rows as the left half.
  EXPECT_EQ(PopupText(screen, 24, 4, 16), "Total Clusters: ");
  EXPECT_EQ(PopupText(screen, 24, 7, 16), "  Percent Used: ");
  EXPECT_EQ(PopupText(screen, 1, 9, 25 + std::to_string(d.sectorBytes).size()),
            "       Bytes per Sector: " + std::to_string(d.sectorBytes));
  EXPECT_EQ(PopupText(screen, 1, 10, 25 + std::to_string(d.clusterBytes / d.sectorBytes).size()),
            "    Sectors per Cluster: " + std::to_string(d.clusterBytes / d.sectorBytes));
  EXPECT_EQ(PopupText(screen, 1, 11, 25 + std::to_string(d.clusterBytes).size()),
            "      Bytes per Cluster: " + std::to_string(d.clusterBytes));
  EXPECT_NE(screen[5].find("Disk Info"), std::string::npos);  // the title in the top frame
}

TEST_F(DiskFixture, DiskInfoForAMissingDriveShowsOnlyTheLetter) {
  p.state.CurrentPath = "C:\\";
  filelist::BuildMainScreen(p);
  dp.backend.PushChars("Q ");
  DiskInfo(p);
  ASSERT_EQ(dp.backend.snapshots.size(), 2u);
  const auto& screen = dp.backend.snapshots[1];
  EXPECT_EQ(PopupText(screen, 1, 2, 29), " Disk Statistics for Drive Q:");
  // With no figures to show, the rows below the heading stay blank over 47 columns, labels
  // included.
  for (int row = 3; row <= 11; ++row) EXPECT_EQ(PopupText(screen, 1, row, 47), std::string(47, ' '));
}

TEST_F(DiskFixture, DiskInfoClosesAtOnceOnAKeyThatIsNoLetter) {
  p.state.CurrentPath = "C:\\";
  filelist::BuildMainScreen(p);
  const int windows = p.toolkit.StackCount();
  dp.backend.PushChars("5X");
  DiskInfo(p);
  // Only the 5 was read. The X still queued proves that no second wait took place.
  EXPECT_EQ(dp.backend.PendingKeys(), 1u);
  EXPECT_EQ(p.toolkit.StackCount(), windows);
}

// A volume of 40 TiB in 4 KiB clusters: eleven-digit cluster counts, an eight-character size.
struct HugeDiskSystem : sys::PosixSystem {
  using PosixSystem::PosixSystem;
  // Answers alike for each drive, so the test does not depend on the host's disk. A cluster is 8 x
  // 512 = 4096 bytes, which makes 43,980,465,111,040 bytes in all, shown as 43980.5g.
  sys::DosCode DiskFree(int, sys::DiskSpace& space) override {
    space.sectorsPerCluster = 8;
    space.bytesPerSector = 512;
    space.totalClusters = 10737418240ull;
    space.freeClusters = 10737418240ull - 12345;
    return sys::dos::kOk;
  }
};

TEST(DiskInfoFigures, FiguresOfAHugeVolumeStayInsideThePopup) {
  testing_support::BasicTestProgram<SnapshotBackend, HugeDiskSystem> tp;
  // Attached by hand, as this program is not a DiskProgram. Without it no snapshots would be
  // taken.
  tp.backend.toolkit = &tp.toolkit;
  tp.BuildMainScreen();
  tp.backend.PushKey({13, 0x1C});
  tp.backend.PushKey({' ', 0x39});
  DiskInfo(tp.p);
  ASSERT_EQ(tp.backend.snapshots.size(), 2u);
  const auto& screen = tp.backend.snapshots[1];
  // The popup's frame: its left side at column 14, its right side the first frame cell after it.
  const std::string& title = screen[5];
  // The right edge is searched for, not assumed, so the popup may change its width. This relies on
  // no other 0xDF standing further right in that row.
  const std::size_t lastTop = title.find_last_of('\xDF');
  ASSERT_NE(lastTop, std::string::npos);
  const std::size_t right = lastTop + 1;
  for (int row = 7; row <= 17; ++row) {
    const std::string& line = screen[row - 1];
    // Where char is signed, the byte 0xDB reads as a negative number and would not equal 0xDB
    // without the cast.
    EXPECT_EQ(static_cast<uint8_t>(line[13]), 0xDB) << "row " << row << ": " << line;
    EXPECT_EQ(static_cast<uint8_t>(line[right]), 0xDB) << "row " << row << ": " << line;
  }
  // Cut to the text between the sides, so a figure that ran over the frame would not be found
  // whole. Element 9 is screen row 10, the popup's inner row 4.
  const std::string inner = screen[9].substr(14, right - 14);
  EXPECT_NE(inner.find("Total Space: 43980.5g "), std::string::npos) << inner;
  EXPECT_NE(inner.find("Total Clusters: 10737418240"), std::string::npos) << inner;
  EXPECT_NE(screen[10].find("Free Clusters: 10737405895"), std::string::npos) << screen[10];
  EXPECT_NE(screen[11].find("Used Clusters: 12345"), std::string::npos) << screen[11];
}

}  // namespace
}  // namespace paths
