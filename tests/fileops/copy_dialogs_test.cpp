/*
 * Drives OverwriteWarning and SpaceCheck with queued keys and reads the last question back from
 * the screen shots. Where an answer is queued before the call, a key still pending afterwards
 * means that nothing was asked. Stamps are compared as unsigned numbers, and a destination stamp
 * of 0 raises no question, even in mode '3'. The two results have opposite senses: true from
 * OverwriteWarning lets the file be replaced, true from SpaceCheck calls the command off.
 */
#include "fileops/copy_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace fileops {
namespace {

// ---- the overwrite question ---------------------------------------------------------------------

TEST_F(EngineTest, OverwriteModesAskAsTheSettingSays) {
  struct Case {
    char mode;
    uint32_t source, destination;
    bool asks;
    const char* text;
  } cases[] = {
      {'2', 100, 200, true, " is Older than the destination"},
      {'2', 200, 100, false, ""},
      {'2', 100, 100, false, ""},
      {'2', 100, 0, false, ""},
      {'3', 100, 100, true, " has the Same Date as the"},
      {'3', 200, 100, true, " is Newer than the destination"},
      {'3', 100, 0, false, ""},
      {'1', 100, 200, false, ""},
      // Stamps of 2044 and later have the top bit set: they are the newer ones.
      {'2', kStamp2025, kStamp2050, true, " is Older than the destination"},
      {'2', kStamp2050, kStamp2025, false, ""},
      {'3', kStamp2050, kStamp2025, true, " is Newer than the destination"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " " + std::to_string(c.source) + " vs " +
                 std::to_string(c.destination));
    settings.Overwrite = c.mode;
    backend.shots.clear();
    // B consents, so the result is true whether or not the question comes; the key count alone
    // tells the two apart. With '2', 100 against 200 reads the key and leaves 0, while 200 against
    // 100 leaves 1.
    Keys("B");
    EXPECT_TRUE(OverwriteWarning(P(), c.source, c.destination));
    EXPECT_EQ(backend.PendingKeys(), c.asks ? 0u : 1u);
    if (c.asks) {
      EXPECT_NE(LastQuestion().find(c.text), std::string::npos) << LastQuestion();
    }
    while (backend.PendingKeys() > 0) backend.ReadKey();
  }
}

TEST_F(EngineTest, OverwriteAnswersAndTheAllFilesChoice) {
  Start();
  settings.Overwrite = '3';
  for (auto [key, yes] : std::vector<std::pair<char, bool>>{
           {'A', false}, {'N', false}, {'B', true}, {'T', true}, {'Y', true}, {'C', true}}) {
    SCOPED_TRACE(std::string(1, key));
    Keys(std::string("xQ") + key);  // other keys are ignored
    EXPECT_EQ(OverwriteWarning(P(), 5, 5), yes);
    EXPECT_EQ(backend.PendingKeys(), 0u);
  }
  EXPECT_EQ(settings.Overwrite, '3');  // C outside a marked run changes nothing
  EXPECT_EQ(LastQuestion().find("OverWrite all Files"), std::string::npos);

  // The question lists C only in a marked run. There it answers yes and sets the mode to '1', so
  // the older source 5 against 9 below goes through unasked.
  P().state.copy.MultiFileRun = true;
  Keys("C");
  EXPECT_TRUE(OverwriteWarning(P(), 5, 5));
  EXPECT_NE(LastQuestion().find("C - OverWrite all Files"), std::string::npos) << LastQuestion();
  EXPECT_EQ(settings.Overwrite, '1');
  Keys("B");
  EXPECT_TRUE(OverwriteWarning(P(), 5, 9));
  EXPECT_EQ(backend.PendingKeys(), 1u);  // no more questions in this run

  while (backend.PendingKeys() > 0) backend.ReadKey();
  settings.Overwrite = '3';
  // 27 is Esc: it declines this file like N and also clears NotAborted, which is set first so that
  // the change shows.
  backend.PushKey({27, 1});
  P().state.keys.NotAborted = true;
  EXPECT_FALSE(OverwriteWarning(P(), 5, 5));
  EXPECT_FALSE(P().state.keys.NotAborted);  // so the marked run stops at its next CheckAbort
}

// ---- SpaceCheck ----------------------------------------------------------------------------------

TEST_F(EngineTest, SpaceCheckAsksOnlyWhenTheKilobytesMayNotFit) {
  Start();
  P().state.disk.free = 1'000'000;  // 976.6 k, read before
  Keys("N");
  EXPECT_TRUE(SpaceCheck(P(), "Copy", "DST", 1200));
  EXPECT_NE(LastQuestion().find(" 1200k Marked 977k on Destination."), std::string::npos)
      << LastQuestion();
  EXPECT_NE(LastQuestion().find("You may not have Enough Room."), std::string::npos);
  EXPECT_NE(LastQuestion().find("Want to Copy Anyway"), std::string::npos);
  Keys("Y");
  EXPECT_FALSE(SpaceCheck(P(), "Move", "DST", 1200));
  EXPECT_EQ(backend.PendingKeys(), 0u);

  // 2,000,000 bytes are 1953k; 1200 * 1024 = 1,228,800 bytes equal the marked amount exactly, and
  // equality still counts as fitting.
  for (int64_t free : {int64_t{2'000'000}, int64_t{1200} * 1024}) {  // the latter just fits
    SCOPED_TRACE(free);
    P().state.disk.free = free;
    Keys("N");
    EXPECT_FALSE(SpaceCheck(P(), "Copy", "DST", 1200));
    EXPECT_EQ(backend.PendingKeys(), 1u);
    while (backend.PendingKeys() > 0) backend.ReadKey();
  }
}

TEST_F(EngineTest, SpaceCheckReadsTheDriveOfADestinationWithALetter) {
  Start();
  // One byte cannot hold the 1k asked for, so a false answer proves that the figure was read anew
  // from drive C before the comparison.
  P().state.disk.free = 1;  // would ask
  EXPECT_FALSE(SpaceCheck(P(), "Copy", "C:\\DST", 1));
  EXPECT_GT(P().state.disk.free, 1024);
}

}  // namespace
}  // namespace fileops
