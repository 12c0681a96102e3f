// Settings saved into a copy of the program file are in force when that copy starts.
#include <sys/stat.h>

#include <filesystem>

#include "base/program.h"
#include "base/settings.h"
#include "config/program_file.h"
#include "e2e/bv9_fixture.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/test_program.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace e2e {
namespace {

TEST(SavedSettings, ASavedOrderAndMiniHelpPageAreInForceAtTheNextStartOfThatCopy) {
  testing_support::TempTree drive;
  // b.txt gets the older time (1700000000 against 1710000000 for a.txt), so date order and name
  // order put different files first.
  drive.File("D/b.txt", "b", 1700000000);
  drive.File("D/a.txt", "a", 1710000000);
  drive.Dir("bin");
  const std::string copy = drive.Path("bin/bv9");
  std::filesystem::copy_file(ProgramPath(), copy);
  // chmod ignores the umask, so the copy has exactly 0751 before the save and the later mode check
  // has a known value to compare with.
  chmod(copy.c_str(), 0751);

  {
    testing_support::TestProgram tp({{{"BV9_DRIVE_C", drive.root()}}, drive.root()});
    tp.settings.Order = '3';
    tp.settings.MiniHelp = 2;
    // Aims the save at the copy; the last check needs the built program left unchanged.
    tp.p.state.core.ProgramPath = copy;
    config::SaveSetupToProgramFile(tp.p);
    ASSERT_EQ(tp.p.state.dos.ReportCode, 0);
  }
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode, leaving the permission and set-id bits.
  EXPECT_EQ(st.st_mode & 07777, 0751u);

  auto s = StartBv9(drive, {.cwd = "D", .binary = copy});
  EXPECT_TRUE(Contains(s->Row(4), "Sort: Date")) << s->Row(4);
  // Shows that the list is really sorted by date, not just labelled so: by name, A.TXT would come
  // first.
  EXPECT_TRUE(Contains(s->Row(2), "B.TXT")) << s->Row(2);
  EXPECT_TRUE(Contains(s->Screen(), "Alt-C Copy Marked Files")) << s->Screen();

  // The built program itself still carries the factory settings.
  auto original = StartBv9(drive, {.cwd = "D"});
  EXPECT_TRUE(Contains(original->Row(4), "Sort: Name")) << original->Row(4);
}

}  // namespace
}  // namespace e2e
