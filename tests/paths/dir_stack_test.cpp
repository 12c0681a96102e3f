/*
 * Checks the recent-directory stack held in the program state, and the directory changes that feed
 * it. The stack is a byte pool of length-prefixed paths with 1-based offsets, entry 1 being the
 * newest, so the tests look at raw bytes as well as at entries read through the functions. A limit
 * on entries and a limit on pool bytes work apart, and either can push old paths out. The later
 * tests change directories on a temporary tree, where success outside tree mode pushes the path
 * and failure drops it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "paths/dir_stack.h"
#include "support/test_program.h"

namespace paths {
namespace {

using testing_support::TestProgram;

std::vector<std::string> Entries(const Program& p) {
  std::vector<std::string> out;
  for (int i = 1; i <= DirStackCount(p); ++i) out.push_back(DirStackEntry(p, i));
  return out;
}

// The pool, offsets and byte count must always describe the same entries.
void ExpectConsistentPool(const Program& p) {
  const nav::DirStack& s = p.state.dirStack;
  int used = 0;
  for (int i = 1; i <= s.count; ++i) {
    EXPECT_EQ(s.offset[i], used) << "entry " << i;
    // The stored length leaves out its own byte, hence the 1: "C:\BB" has length 5 and takes 6
    // bytes, so the next entry starts 6 further on.
    used += s.pool[s.offset[i]] + 1;
  }
  EXPECT_EQ(s.used, used);
  EXPECT_LE(s.used, 255);
}

std::string Dir(int n) { return "C:\\D" + std::to_string(n); }

TEST(DirStack, EntriesLieBackToBackWithLengthBytesMostRecentFirst) {
  TestProgram tp;
  DirStackPush(tp.p, "C:\\A");
  DirStackPush(tp.p, "C:\\BB");
  const nav::DirStack& s = tp.p.state.dirStack;
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.used, 11);
  EXPECT_EQ(s.offset[1], 0);
  EXPECT_EQ(s.offset[2], 6);
  EXPECT_EQ(s.pool[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.pool[1]), 5), "C:\\BB");
  EXPECT_EQ(s.pool[6], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.pool[7]), 4), "C:\\A");
}

TEST(DirStack, EleventhDirectoryEvictsTheOldest) {
  TestProgram tp;
  // Entries 2 to 11 take 8 x 6 + 2 x 7 = 62 bytes, far below 255, so the limit of ten entries is
  // what evicts here, not the pool size.
  for (int n = 1; n <= 11; ++n) DirStackPush(tp.p, Dir(n));
  EXPECT_EQ(DirStackCount(tp.p), 10);
  EXPECT_EQ(DirStackEntry(tp.p, 1), Dir(11));
  EXPECT_EQ(DirStackEntry(tp.p, 10), Dir(2));
  EXPECT_EQ(DirStackFind(tp.p, Dir(1)), 0);
  ExpectConsistentPool(tp.p);
}

TEST(DirStack, PushingAnEntryAgainMovesItToTheTopWithoutDuplicate) {
  TestProgram tp;
  for (int n = 1; n <= 4; ++n) DirStackPush(tp.p, Dir(n));
  DirStackPush(tp.p, Dir(2));
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{Dir(2), Dir(4), Dir(3), Dir(1)}));
  ExpectConsistentPool(tp.p);
}

TEST(DirStack, LongPathsEvictAsManyOldEntriesAsThePoolNeeds) {
  TestProgram tp;
  for (int n = 1; n <= 9; ++n) DirStackPush(tp.p, Dir(n));  // 9 x 6 bytes
  std::vector<std::string> longPaths;
  // Each long path takes 81 bytes with its length. X brings the stack to ten entries, Y evicts the
  // first short path by count, and Z has to evict six more by size: 210 + 81 - 36 = 255, exactly
  // full.
  for (char c : {'X', 'Y', 'Z'}) {
    longPaths.push_back("C:\\" + std::string(77, c));  // 80 characters
    DirStackPush(tp.p, longPaths.back());
  }
  // 243 bytes of long paths leave room for two 6-byte entries: the most recent short ones.
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{longPaths[2], longPaths[1], longPaths[0],
                                                       Dir(9), Dir(8)}));
  ExpectConsistentPool(tp.p);

  const std::string fourth = "C:\\" + std::string(77, 'W');
  // Another 81 bytes need both remaining short entries (12 bytes) and the oldest long path to go,
  // which gives 255 - 93 + 81 = 243.
  DirStackPush(tp.p, fourth);
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{fourth, longPaths[2], longPaths[1]}));
  EXPECT_EQ(tp.p.state.dirStack.used, 243);
  ExpectConsistentPool(tp.p);
}

TEST(DirStack, PathsDifferingOnlyInFormAreOneEntry) {
  TestProgram tp;
  DirStackPush(tp.p, "c:\\work\\");
  // Letter case and a trailing backslash do not tell entries apart. The stored text is the
  // upper-case form without the backslash, and the search accepts the other spelling too.
  DirStackPush(tp.p, "C:\\WORK");
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{"C:\\WORK"}));
  EXPECT_EQ(DirStackFind(tp.p, "c:\\work"), 1);
}

TEST(DirStack, RemoveOutsideTheStackDoesNothing) {
  TestProgram tp;
  DirStackPush(tp.p, Dir(1));
  DirStackPush(tp.p, Dir(2));
  // Valid numbers are 1 to the count, so with two entries 0 and 3 are the nearest values outside
  // on either side.
  DirStackRemove(tp.p, 0);
  DirStackRemove(tp.p, 3);
  EXPECT_EQ(DirStackCount(tp.p), 2);
  DirStackRemove(tp.p, 1);
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{Dir(1)}));
  ExpectConsistentPool(tp.p);
}

struct ChangeDirTest : ::testing::Test {
  void SetUp() override {
    std::filesystem::create_directories(tp.tree.root() + "/WORK/SUB");
    // Puts the starting directory on the stack, so each test begins with the single entry C:\.
    NoteCurrentDir(tp.p);
  }
  TestProgram tp;
};

TEST_F(ChangeDirTest, NoteCurrentDirPushesTheCurrentDirectoryUnlessInTreeMode) {
  EXPECT_EQ(tp.p.state.CurrentPath, "C:\\");
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{"C:\\"}));
  // Tree mode stops only the push: the change of directory itself still takes effect.
  tp.p.state.view.treeModeActive = true;
  ChangeDir(tp.p, "C:\\WORK");
  EXPECT_EQ(tp.p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{"C:\\"}));
}

TEST_F(ChangeDirTest, ChangeDirGoesThereAndPushesIt) {
  ChangeDir(tp.p, "WORK\\SUB");
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.CurrentPath, "C:\\WORK\\SUB");
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{"C:\\WORK\\SUB", "C:\\"}));
  std::string dir;
  // Drive 0 means the current drive, and the result comes without drive letter or leading
  // backslash.
  tp.p.system.GetCurrentDirectory(0, dir);
  EXPECT_EQ(dir, "WORK\\SUB");
}

TEST_F(ChangeDirTest, FailedChangeKeepsTheDirectoryAndDropsTheEntry) {
  ChangeDir(tp.p, "C:\\WORK\\SUB");
  ChangeDir(tp.p, "C:\\WORK");
  // The directory can go because the program has already left it, but its path is still entry 2 of
  // the stack. The failed change below must take it out.
  std::filesystem::remove(tp.tree.root() + "/WORK/SUB");
  ChangeDir(tp.p, "C:\\WORK\\SUB");
  EXPECT_TRUE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.LastCode, sys::dos::kPathNotFound);
  EXPECT_EQ(tp.p.state.CurrentPath, "C:\\WORK");
  EXPECT_EQ(Entries(tp.p), (std::vector<std::string>{"C:\\WORK", "C:\\"}));
}

TEST_F(ChangeDirTest, UnknownDriveFailsWithInvalidDrive) {
  ChangeDir(tp.p, "C:\\WORK");
  for (const char* path : {"Q:\\", "q:", "1:\\WORK"}) {
    ChangeDir(tp.p, path);
    EXPECT_TRUE(tp.p.state.dos.Failed) << path;
    EXPECT_EQ(tp.p.state.dos.LastCode, sys::dos::kInvalidDrive) << path;
    EXPECT_EQ(tp.p.state.CurrentPath, "C:\\WORK") << path;
    // CurrentDrive counts from A as 0, so 2 is C:. A failed change must leave the drive alone as
    // well as the path.
    EXPECT_EQ(tp.p.system.CurrentDrive(), 2) << path;
  }
}

}  // namespace
}  // namespace paths
