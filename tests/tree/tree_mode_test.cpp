/*
 * Drives tree mode, in which the list holds directories in place of files, with a scripted program
 * over a temporary host directory. A test lays out directories, reads the list, switches modes and
 * then checks the entries, the current path, the directory stack or the host itself. Answers are
 * queued before the call that may read them, so the number of keys left over tells whether a
 * question was asked. The mode switch is a toggle, so its effect depends on the state an earlier
 * call left behind.
 */
#include "tree/tree_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/dispatch.h"
#include "core/main_loop.h"
#include "fileops/directories.h"
#include "paths/dir_stack.h"
#include "support/list_program.h"

namespace tree {
namespace {

struct TreeMode : testing_support::ListProgram, ::testing::Test {
  // Reads the list first and then flips the mode, so it switches tree mode on only if it is off at
  // the call.
  void Enter() {
    Read();
    ToggleTreeMode(p);
  }
};

TEST_F(TreeMode, ListsSubdirectoriesAndCountsTheFiles) {
  tree.Dir("dos");
  tree.Dir("temp");
  tree.File("a.txt");
  tree.File("b.txt");
  settings.FileMask.set("*.TXT");  // a mask no directory matches falls back to all
  Enter();
  EXPECT_EQ(Names(), (std::vector<std::string>{"DOS", "TEMP"}));
  EXPECT_EQ(p.state.list.OtherCount, 2);
  EXPECT_EQ(settings.FileMask.str(), "*.*");
  EXPECT_TRUE(settings.TreeMode);
  EXPECT_NE(p.state.view.treeHelpWindow, nullptr);
  ToggleTreeMode(p);
  EXPECT_FALSE(settings.TreeMode);
  EXPECT_EQ(p.state.view.treeHelpWindow, nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(TreeMode, DirectoriesHaveSizeZeroSoSizeOrderIsNameOrder) {
  tree.Dir("aaa");
  tree.Dir("mmm");
  // Enough names that the host gives this directory more than one block.
  for (int i = 0; i < 300; ++i) tree.File("zzz/a-rather-long-file-name-number-" + std::to_string(i));
  settings.Order = '4';
  Enter();
  EXPECT_EQ(Names(), (std::vector<std::string>{"AAA", "MMM", "ZZZ"}));
  for (int i = 1; i <= p.state.list.count; ++i) EXPECT_EQ(p.state.list.entries[i].size, 0);
  EXPECT_EQ(p.state.list.totalKB, 0);
  settings.ReverseOrder = 1;
  // Leaves tree mode first, because Enter toggles and would otherwise switch the mode off and list
  // files.
  ToggleTreeMode(p);
  Enter();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ZZZ", "MMM", "AAA"}));
}

TEST_F(TreeMode, EnterRecordsTheDirectoryAndF7DoesNot) {
  tree.Dir("dos/bin");
  tree.Dir("temp");
  Enter();
  const int before = paths::DirStackCount(p);
  Point("TEMP");
  TreeRight(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\TEMP");
  EXPECT_EQ(paths::DirStackCount(p), before);
  ToggleTreeMode(p);
  EXPECT_EQ(paths::DirStackCount(p), before);

  // Tree mode is on again at C:\TEMP; going left returns to the root, where DOS can be pointed at.
  ToggleTreeMode(p);
  TreeLeft(p);
  Point("DOS");
  TreeEnter(p);
  EXPECT_FALSE(p.state.view.treeModeActive);
  EXPECT_EQ(p.state.CurrentPath, "C:\\DOS");
  EXPECT_EQ(paths::DirStackEntry(p, 1), "C:\\DOS");  // on top
}

TEST_F(TreeMode, ARootWithoutDirectoriesStaysPut) {
  tree.File("a.txt");
  Enter();
  filelist::DrawList(p);
  // With neither a parent nor a subdirectory the list still holds one entry, the directory itself,
  // so neither move has a target.
  EXPECT_EQ(p.state.list.count, 1);
  EXPECT_EQ(p.state.list.entries[1].name.str(), ".");
  TreeRight(p);
  TreeLeft(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(backend.PendingKeys(), 0u);  // nothing was asked
}

TEST_F(TreeMode, DecliningTheEmptyDirectoryOfferLeavesItExactlyAsItWas) {
  tree.Dir("temp");
  ::chmod(tree.Path("temp").c_str(), 0751);
  struct stat before;
  ASSERT_EQ(::stat(tree.Path("temp").c_str(), &before), 0);
  Enter();
  Point("TEMP");
  TreeRight(p);
  filelist::DrawList(p);
  ASSERT_EQ(p.state.list.entries[1].name.str(), "..");
  // The N declines the offer made on leaving the empty directory; the move to the parent goes
  // ahead all the same.
  Keys("N");
  TreeRight(p);
  EXPECT_EQ(p.state.CurrentPath, "C:\\");
  EXPECT_EQ(backend.PendingKeys(), 0u);
  struct stat after;
  ASSERT_EQ(::stat(tree.Path("temp").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // never removed and made again
  // A new directory is unlikely to get mode 0751 by default, so this can show a replacement even
  // where the host reuses the inode number.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(TreeMode, DecliningEitherQuestionOfDRemovesNothing) {
  tree.File("full/inner/x.txt", "x");
  Enter();
  // N refuses the first question and YN the second; no key left over means that each question was
  // really put.
  for (const char* answers : {"N", "YN"}) {
    Point("FULL");
    p.state.dos.ReportCode = 0;  // the refusal was reported; the next question starts clean
    Keys(answers);
    TreeRemoveDirectory(p);
    EXPECT_TRUE(HostExists("full/inner/x.txt")) << answers;
    EXPECT_EQ(backend.PendingKeys(), 0u);
  }
  Point("FULL");
  p.state.dos.ReportCode = 0;
  Keys("YY");
  TreeRemoveDirectory(p);
  EXPECT_FALSE(HostExists("full"));
  // Entries count from 1, so index 0 means that the name is not in the list.
  EXPECT_EQ(IndexOf("FULL"), 0);
}

TEST_F(TreeMode, MadeDirectoriesKeepTheTypedCaseAndArePointedAt) {
  tree.Dir("aaa");
  tree.Dir("zzz");
  Enter();
  Keys("My Stuff\r");
  TreeMakeDirectory(p);
  EXPECT_TRUE(HostExists("My Stuff"));
  const auto& entry = p.state.list.entries[p.state.list.pointer];
  // The list has the short DOS name: upper case, the blank dropped, six characters kept and ~1
  // added, so "My Stuff" gives MYSTUF~1.
  EXPECT_EQ(entry.name.str(), "MYSTUF~1");
  // The new directory is the previous one for the "*" jump.
  EXPECT_EQ(paths::DirStackEntry(p, 2), "C:\\MYSTUF~1");
}

}  // namespace
}  // namespace tree

namespace core_startup {

struct SavedInTreeMode : testing_support::ListProgram, ::testing::Test {};

TEST_F(SavedInTreeMode, StartsInTreeMode) {
  tree.Dir("dos");
  tree.File("a.txt");
  // Only the setting is given; StartUp has to turn it into the active mode, the help window and a
  // list without A.TXT.
  settings.TreeMode = 1;
  core::StartUp(p);
  EXPECT_TRUE(p.state.view.treeModeActive);
  EXPECT_TRUE(settings.TreeMode);
  EXPECT_NE(p.state.view.treeHelpWindow, nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"DOS"}));
}

}  // namespace core_startup

namespace tree {
namespace {

struct TreeKeys : testing_support::ListProgram, ::testing::Test {};

TEST_F(TreeKeys, FileModeKeysDoNothingInTreeModeAndRRenamesTheDirectory) {
  tree.Dir("old");
  tree.File("old/a.txt");
  Read();
  ToggleTreeMode(p);
  Point("OLD");
  Keys("X");  // a key any dialog would read
  for (core::KeyCode k : {core::KeyCode{'+'}, core::KeyCode{'W'}, core::KeyCode{'A'},
                          core::KeyCode{'T'}, core::key::kCtrlRight}) {
    core::DispatchCommand(p, k);
    EXPECT_EQ(p.state.list.markedCount, 0u) << int(k);
    EXPECT_EQ(backend.PendingKeys(), 1u) << int(k);
  }
  // R works in both modes: in tree mode only the name is edited, Tab stays on it.
  Keys("\x19NEW\t\r");
  // The Ctrl-Y (0x19) at the start of the keys empties the name field, so NEW replaces the old
  // name instead of being added to it.
  core::DispatchCommand(p, 'R');
  EXPECT_TRUE(HostExists("NEW/a.txt"));
  EXPECT_FALSE(HostExists("old"));
  EXPECT_GT(IndexOf("NEW"), 0);
}

TEST_F(TreeKeys, AttributeKeysAreIgnoredForNovices) {
  tree.File("a.txt");
  settings.Novice = 1;
  Read();
  filelist::MarkEntry(p, 1);
  Keys("  S\r");
  core::DispatchCommand(p, 'A');
  core::DispatchCommand(p, core::key::kAltA);
  EXPECT_EQ(backend.PendingKeys(), 4u);  // no form read them
  uint8_t attributes = 0;
  ASSERT_EQ(p.system.GetAttributes("A.TXT", attributes), 0);
  EXPECT_FALSE(attributes & sys::attr::kReadOnly);
}

}  // namespace
}  // namespace tree
