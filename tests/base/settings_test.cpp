/*
 * Checks the settings block: its factory values, the one shared instance, the marker that a search
 * in the program file relies on, and the length limits of the string fields. Values are compared
 * as text, as numbers or as raw bytes. The marker test reads the built program, whose path must
 * stand in the environment variable BV9_BINARY.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/settings.h"

namespace config {
namespace {

TEST(DefaultSettings, CarryTheFactoryValues) {
  const Settings s = DefaultSettings();
  EXPECT_EQ(s.marker.str(), "BV9 INST AREA");
  EXPECT_EQ(s.marker.length, 13);
  EXPECT_EQ(s.Novice, 0);
  EXPECT_EQ(s.Editor.str(), "ME.EXE");
  EXPECT_EQ(s.View.str(), "ME.EXE");
  EXPECT_EQ(s.Patch.str(), "PATCH.EXE");
  EXPECT_EQ(s.TempPath.str(), "");
  EXPECT_EQ(s.EgaMode, 0);
  EXPECT_EQ(s.ExplodeDelay, 12);
  EXPECT_EQ(s.Explode, 0);
  EXPECT_EQ(s.Shadow, 1);
  EXPECT_EQ(s.Sound, 0);
  EXPECT_EQ(s.Snow, 0);
  EXPECT_EQ(s.MiniHelp, 0);
  EXPECT_EQ(s.MonoOnly, 0);
  EXPECT_EQ(s.Resident, 0);
  // The colours are gathered in the same order as the expected list, so one memcmp covers all
  // seven bytes; a failure does not tell which one differs.
  const uint8_t colours[] = {s.MainDimColor, s.MainHiColor, s.MainBorderColor, s.SubDimColor,
                             s.SubHiColor,   s.SubBorderColor, s.HeaderColor};
  const uint8_t expected[] = {0x17, 0x1B, 0x12, 0x67, 0x6E, 0x62, 0x5E};
  EXPECT_EQ(0, std::memcmp(colours, expected, sizeof expected));
  EXPECT_EQ(s.TreeMode, 0);
  EXPECT_EQ(s.Order, '1');
  EXPECT_EQ(s.Overwrite, '2');
  EXPECT_EQ(s.ReverseOrder, 0);
  EXPECT_EQ(s.InsertMode, 1);
  EXPECT_EQ(s.FileMask.str(), "*.*");
  for (uint8_t reserved : {s.reserved15, s.reserved29, s.reserved43, s.reserved57,
                           s.reserved135, s.reserved159})
    EXPECT_EQ(reserved, 0);
}

TEST(ProgramSettings, IsTheBlockOfTheImageAndStartsAsTheDefaults) {
  Settings& block = ProgramSettings();
  EXPECT_EQ(&block, &ProgramSettings());
  const Settings defaults = DefaultSettings();
  // This reads the shared block itself, so it holds only while nothing earlier in the same process
  // has changed it.
  EXPECT_EQ(0, std::memcmp(&block, &defaults, kInstallAreaSize));
}

// The settings are found in the program file by their marker: its text stands there once, in the
// install area, never as a literal elsewhere that a search could take for the block.
TEST(MarkerPattern, StandsOnceInTheProgramFile) {
  const char* binary = std::getenv("BV9_BINARY");
  ASSERT_NE(binary, nullptr);
  std::ifstream in(binary, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty()) << binary;
  const std::string marker = MarkerPattern();
  const std::size_t first = image.find(marker);
  ASSERT_NE(first, std::string::npos);
  // Searching on from one byte after the first hit finds even a copy that overlaps it.
  EXPECT_EQ(image.find(marker, first + 1), std::string::npos);
}

TEST(PString, KeepsAtMostItsCapacity) {
  Settings s = DefaultSettings();
  const std::string temp(80, 'T');
  s.TempPath.set(temp.substr(0, 76));
  EXPECT_EQ(s.TempPath.str(), temp.substr(0, 76));
  // 80 characters go into a field of 76, so the length stops at 76; below, Editor keeps the first
  // 12 of 16 letters.
  s.TempPath.set(temp);
  EXPECT_EQ(s.TempPath.length, 76);
  s.Editor.set("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(s.Editor.str(), "ABCDEFGHIJKL");
  s.Patch.set("");
  EXPECT_EQ(s.Patch.length, 0);
}

}  // namespace
}  // namespace config
