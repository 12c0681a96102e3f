/*
 * Tests how the settings are kept inside the program file and how they are put to use. The fixture
 * writes a made-up program file with several marker texts, points ProgramPath at it and compares
 * the whole file after a save, so one wrong byte anywhere shows. Failed saves must leave the file,
 * the settings and the window stack unchanged. The remaining tests apply settings to the toolkit
 * and the video mode, and carry the block of an older program file over to a new one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/settings.h"
#include "calls/dos_call.h"
#include "config/program_file.h"
#include "support/test_program.h"

namespace config {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Takes the block as it lies in memory, since the same bytes stand in the file; a change to the
// layout of Settings changes both.
std::string BlockBytes(const Settings& s) {
  return std::string(reinterpret_cast<const char*>(&s), kInstallAreaSize);
}

// A stand-in for the program file: random bytes with the block well past the first 32000
// bytes, an older copy of a block before it and a bare marker text behind it.
constexpr std::size_t kFakeSize = 48000;
// A save must choose the block at 36000. Taking the first match would hit the copy at 1200, and
// taking the last marker text would hit the bare one at 45000, which has no settings after it.
constexpr std::size_t kDecoyAt = 1200;
constexpr std::size_t kBlockAt = 36000;
constexpr std::size_t kBareMarkerAt = 45000;

std::string FakeProgramFile() {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::string bytes(kFakeSize, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() % 200);  // 'B' is 66: keep some
  const std::string block = BlockBytes(DefaultSettings());
  bytes.replace(kDecoyAt, block.size(), block);
  bytes.replace(kBlockAt, block.size(), block);
  bytes.replace(kBareMarkerAt, kMarkerText.size(), std::string(kMarkerText));
  return bytes;
}

// The members are initialised in the order they are declared: p and file use tp, so tp has to stay
// first.
struct SaveFixture : ::testing::Test {
  testing_support::TestProgram tp;
  Program& p = tp.p;
  fs::path file = fs::path(tp.tree.root()) / "bv9";
  std::string original = FakeProgramFile();

  void SetUp() override {
    Spit(file, original);
    p.state.core.ProgramPath = "C:\\BV9";
  }
  void ChangeSomeSettings() {
    p.settings.Order = '3';
    p.settings.ReverseOrder = 1;
    p.settings.MiniHelp = 4;
    p.settings.TreeMode = 1;
    // TempPath is filled to its full 76 characters and Patch is emptied, so the saved block has a
    // string field at either end of its range.
    p.settings.TempPath.set(std::string(76, 'P'));
    p.settings.Patch.set("");
    p.settings.FileMask.set("*.PAS");
  }
};

TEST_F(SaveFixture, WritesTheBlockOverTheLastMarkerAndNothingElse) {
  // An unusual mode is chosen so that a save which gave the file default permissions would be
  // noticed.
  fs::permissions(file, fs::perms(0751));
  ChangeSomeSettings();
  const Settings before = p.settings;
  const int windows = tp.toolkit.StackCount();
  const uint64_t start = tp.backend.NowMilliseconds();

  SaveSetupToProgramFile(p);

  EXPECT_FALSE(p.state.dos.Failed);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  const std::string after = Slurp(file);
  ASSERT_EQ(after.size(), original.size());
  std::string expected = original;
  expected.replace(kBlockAt, kInstallAreaSize, BlockBytes(before));
  EXPECT_TRUE(after == expected) << "bytes outside the block changed, or the block is wrong";
  // TempPath starts at offset 58 with its length byte, here 76, and its characters follow, 77
  // bytes in all. Counting them from the file checks the layout apart from BlockBytes, which would
  // shift together with the struct.
  EXPECT_EQ(after.substr(kBlockAt + 58, 77), std::string(1, char(76)) + std::string(76, 'P'));
  EXPECT_EQ(after[kBlockAt + 44], 0);  // an empty Patch is a zero length byte
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0751));
  EXPECT_EQ(0, std::memcmp(&p.settings, &before, kInstallAreaSize));
  EXPECT_EQ(tp.toolkit.StackCount(), windows);
  // At least 1000 milliseconds must pass on the backend's clock during the save, and the check
  // before this one shows that no window stays open after it.
  EXPECT_GE(tp.backend.NowMilliseconds() - start, 1000u);
}

TEST_F(SaveFixture, SavingTwiceGivesTheSameFile) {
  ChangeSomeSettings();
  SaveSetupToProgramFile(p);
  const std::string first = Slurp(file);
  // The second save has to find the block that the first one wrote, so the marker must survive
  // being written over.
  SaveSetupToProgramFile(p);
  EXPECT_TRUE(Slurp(file) == first);
  EXPECT_FALSE(p.state.dos.Failed);
}

TEST_F(SaveFixture, TakesAProgramPathInHostFormAsItIs) {
  // This is a path of the host and has no drive letter, in contrast to the "C:\BV9" that SetUp
  // gives.
  p.state.core.ProgramPath = file.string();
  ChangeSomeSettings();
  SaveSetupToProgramFile(p);
  EXPECT_FALSE(p.state.dos.Failed);
  EXPECT_TRUE(Slurp(file).substr(kBlockAt, kInstallAreaSize) == BlockBytes(p.settings));
}

// The function pointer takes lambdas that capture nothing, so each case reaches the file and the
// state through the fixture it is handed. The function field is the activity under which the
// failure must be held.
struct FailureCase {
  const char* what;
  void (*arrange)(SaveFixture&);
  uint8_t function;
  bool notAsRoot = false;
};

TEST_F(SaveFixture, FailuresLeaveTheFileAndTheSettingsAsTheyWere) {
  ChangeSomeSettings();
  const Settings before = p.settings;
  const FailureCase cases[] = {
      {"no marker",
       [](SaveFixture& f) {
         std::string bytes = f.original;
         // The length byte is at offset 0 of the block, so offset 1 is the first letter of the
         // marker. Both full blocks are spoiled, and the bare text at 45000 that remains must not
         // be accepted in their place.
         for (std::size_t at : {kDecoyAt, kBlockAt}) bytes[at + 1] = 'X';
         Spit(f.file, bytes);
       },
       fileops::fn::kRead},
      {"read-only file",
       [](SaveFixture& f) { fs::permissions(f.file, fs::perms(0444)); },
       fileops::fn::kOpen},
      {"missing file", [](SaveFixture& f) { f.p.state.core.ProgramPath = "C:\\NOSUCH"; },
       fileops::fn::kOpen},
      // Root may write into any directory, so this case only tells for other users.
      {"read-only directory",
       [](SaveFixture& f) {
         // The file itself stays writable and only its directory is closed. The save still fails,
         // so it needs the right to create entries in the directory.
         fs::permissions(f.file.parent_path(), fs::perms(0555));
       },
       fileops::fn::kWrite, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.notAsRoot && ::geteuid() == 0) continue;
    Spit(file, original);
    fs::permissions(file, fs::perms(0644));
    p.state.core.ProgramPath = "C:\\BV9";
    // The record has to be emptied for each case, since a held failure would hide the activity of
    // the next.
    p.state.dos = {};
    c.arrange(*this);
    // The snapshot is taken after arrange, because a case may change the file itself.
    const std::string snapshot = Slurp(file);
    const int windows = tp.toolkit.StackCount();

    SaveSetupToProgramFile(p);

    EXPECT_TRUE(p.state.dos.Failed);
    EXPECT_NE(p.state.dos.ReportCode, 0);
    EXPECT_EQ(p.state.dos.ReportFunction, c.function);
    EXPECT_TRUE(Slurp(file) == snapshot);
    EXPECT_EQ(0, std::memcmp(&p.settings, &before, kInstallAreaSize));
    EXPECT_EQ(tp.toolkit.StackCount(), windows);
    // The directory must be writable again for the next case and for removing the tree at the end.
    fs::permissions(file.parent_path(), fs::perms(0755));
  }
}

TEST(ApplySettings, CopiesTheSwitchesAndTheTemporaryDirectory) {
  testing_support::TestProgram tp;
  Settings& s = tp.settings;
  s.Explode = 1;
  s.Shadow = 0;
  s.Sound = 1;
  s.ExplodeDelay = 40;
  ApplySettings(tp.p);
  EXPECT_TRUE(tp.toolkit.explode);
  EXPECT_FALSE(tp.toolkit.shadow);
  EXPECT_TRUE(tp.toolkit.sound);
  EXPECT_FALSE(tp.toolkit.snow);
  EXPECT_EQ(tp.toolkit.explodeDelay, 40);
  // An empty TempPath stands for the current directory.
  EXPECT_EQ(tp.p.state.core.WorkingTempDir, ".");

  s.TempPath.set("C:\\TMP");
  ApplySettings(tp.p);
  EXPECT_EQ(tp.p.state.core.WorkingTempDir, "C:\\TMP");
}

struct ModeCase {
  uint16_t startMode;
  bool lcd;
  bool ega;
  bool monoOnly;
  uint16_t wantedMode;
  bool colour;
};

TEST(ApplySettings, ChoosesTheVideoModeAndTheColourFlag) {
  // The EGA switch adds the font variant to mode 3 and its absence takes it away again. Modes 2
  // and 7 are kept and count as mono, and MonoOnly drops the colour flag but not the mode. The LCD
  // option turns a start in mode 7 into colour mode 3, here without the font variant although EGA
  // is on.
  const ModeCase cases[] = {
      {3, false, false, false, 3, true},
      {3, false, true, false, 3 | tk::video::kFontVariant, true},
      {3 | tk::video::kFontVariant, false, false, false, 3, true},
      {3, false, false, true, 3, false},
      {7, false, false, false, 7, false},
      {2, false, false, false, 2, false},
      {7, true, true, false, 3, true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.startMode << " lcd " << c.lcd << " ega "
                                    << c.ega << " mono " << c.monoOnly);
    testing_support::TestProgram tp("", 50);
    tp.toolkit.SetMode(c.startMode);
    tp.p.state.core.LcdOption = c.lcd;
    tp.settings.EgaMode = c.ega;
    tp.settings.MonoOnly = c.monoOnly;
    ApplySettings(tp.p);
    EXPECT_EQ(tp.toolkit.CurrentMode(), c.wantedMode);
    // The mode found at the start is remembered unchanged, even where another one is set.
    EXPECT_EQ(tp.p.state.core.startVideoMode, c.startMode);
    EXPECT_EQ(tp.p.state.core.ColourFlag, c.colour);
  }
}

// An install over an older copy: the new program file takes the old one's saved block, and
// nothing else of either file changes.
TEST_F(SaveFixture, TakingTheSettingsOfAnOlderCopyCopiesItsBlockOnly) {
  Settings saved = DefaultSettings();
  saved.Overwrite = '3';
  saved.MainDimColor = 0x1E;
  saved.TempPath.set("/var/tmp/mine");
  std::string old = FakeProgramFile();
  old.replace(kBlockAt, kInstallAreaSize, BlockBytes(saved));
  const fs::path oldFile = fs::path(tp.tree.root()) / "bv9.old";
  Spit(oldFile, old);

  // An empty string means success; otherwise the result is the reason for the failure.
  EXPECT_EQ(TakeSettingsFrom(tp.system, oldFile.string(), file.string()), "");
  std::string expected = original;
  expected.replace(kBlockAt, kInstallAreaSize, BlockBytes(saved));
  EXPECT_EQ(Slurp(file), expected);
  EXPECT_EQ(Slurp(oldFile), old);

  // A file without a block, or none at all, leaves this one as it is and says why.
  Spit(oldFile, std::string(4000, 'x'));
  const fs::path missing = fs::path(tp.tree.root()) / "gone";
  // Both sources fail for different reasons, one without a marker and one without a file, and the
  // target must stay the same down to the byte.
  for (const fs::path& from : {oldFile, missing}) {
    Spit(file, original);
    EXPECT_NE(TakeSettingsFrom(tp.system, from.string(), file.string()), "") << from;
    EXPECT_EQ(Slurp(file), original) << from;
  }
}

}  // namespace
}  // namespace config
