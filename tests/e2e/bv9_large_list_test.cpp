// A full list: what lies far from the first screen is still shown and counted true when the
// user gets there.
#include <sys/xattr.h>

#include <cstdio>
#include <string>

#include "e2e/bv9_fixture.h"
#include "e2e/list_rows.h"

namespace e2e {
namespace {

constexpr int kFiles = 2840;  // with "." and "..", just below the list's capacity
constexpr int kDiamondColumn = 32;

// A directory of kFiles files whose last two in name order, ZSYS1.DAT and ZSYS2.DAT, have
// the system bit. False where the file system keeps no extended attributes.
bool MakeFullDirectory(testing_support::TempTree& drive) {
  drive.Dir("D");
  for (int i = 1; i <= kFiles - 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "D/f%04d.txt", i);
    drive.File(name, "x");
  }
  const char value[] = "0x24";
  for (const char* name : {"D/zsys1.dat", "D/zsys2.dat"}) {
    drive.File(name, std::string(3000, 's'));
    if (::setxattr(drive.Path(name).c_str(), "user.DOSATTRIB", value, sizeof value, 0) != 0) {
      return false;
    }
  }
  return true;
}

TEST(FarDownAFullList, ASystemFileShowsItsDiamondAndAttributesWhenReached) {
  testing_support::TempTree drive;
  if (!MakeFullDirectory(drive)) GTEST_SKIP() << "no extended attributes here";
  auto s = StartBv9(drive, {.cwd = "D"});
  ASSERT_TRUE(Contains(s->Screen(), "F0001.TXT")) << s->Screen();

  // Movement keys only: no command runs before the row is drawn.
  Type(*s, keys::kCtrlEnd);
  ASSERT_TRUE(s->WaitFor("ZSYS2.DAT")) << s->Screen();
  const int row = MarkerRow(*s);
  ASSERT_NE(row, 0) << s->Screen();
  ASSERT_TRUE(Contains(s->Row(row), "ZSYS2.DAT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Attr: S")) << s->Screen();
  // The pointed row, the one shown above it, and a plain file above that.
  EXPECT_EQ(s->Cell(kDiamondColumn, row).ch, U'\u2666') << s->Row(row);
  ASSERT_TRUE(Contains(s->Row(row - 1), "ZSYS1.DAT")) << s->Screen();
  EXPECT_EQ(s->Cell(kDiamondColumn, row - 1).ch, U'\u2666') << s->Row(row - 1);
  EXPECT_EQ(s->Cell(kDiamondColumn, row - 2).ch, U' ') << s->Row(row - 2);
}

}  // namespace
}  // namespace e2e
