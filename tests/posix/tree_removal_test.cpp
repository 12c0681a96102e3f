// Removing a directory tree: links go as links, mounts are never entered, the first entry that
// cannot be removed stops the removal and is named.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "posix/system_fixture.h"

namespace sys {
namespace {

using testing_support::SystemTest;
using testing_support::TempTree;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone, and a link is
// not mistaken for what it points to.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class TreeRemoval : public SystemTest {};

TEST_F(TreeRemoval, RemovesEverythingBelowIncludingReadOnlyAndHiddenEntries) {
  tree.File("top/a.txt", "a");
  tree.File("top/.hidden", "h");
  tree.File("top/sub/deeper/b.txt", "b");
  tree.Dir("top/empty");
  ::chmod(tree.Path("top/a.txt").c_str(), 0444);
  std::string failed;
  EXPECT_EQ(Sys().RemoveTree("C:\\TOP", failed), dos::kOk);
  EXPECT_EQ(failed, "");
  EXPECT_FALSE(Exists(tree.Path("top")));
}

TEST_F(TreeRemoval, LinksAreRemovedAndWhatTheyPointToStays) {
  // A second tree outside drive C: holds the link targets, so a removal that followed a link would
  // show up as a lost file here.
  TempTree outside;
  outside.File("dir/kept.txt", "kept");
  outside.File("file.txt", "file");
  tree.Dir("top");
  ASSERT_EQ(::symlink(outside.Path("dir").c_str(), tree.Path("top/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path("file.txt").c_str(), tree.Path("top/filelink").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path("dir").c_str(), tree.Path("linked").c_str()), 0);
  std::string failed;
  EXPECT_EQ(Sys().RemoveTree("C:\\TOP", failed), dos::kOk);
  EXPECT_FALSE(Exists(tree.Path("top")));
  // Named directly, a link to a directory is itself what goes.
  EXPECT_EQ(Sys().RemoveTree("C:\\LINKED", failed), dos::kOk);
  EXPECT_FALSE(Exists(tree.Path("linked")));
  EXPECT_EQ(Slurp(outside.Path("dir/kept.txt")), "kept");
  EXPECT_EQ(Slurp(outside.Path("file.txt")), "file");
}

TEST_F(TreeRemoval, AMountInsideStopsTheRemovalAndIsNamed) {
  TempTree outside;
  outside.File("mounted.txt", "other file system");
  tree.Dir("top/mnt");
  if (::mount(outside.root().c_str(), tree.Path("top/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts need privileges this run does not have";
  }
  std::string failed;
  // The result is only stored here. The unmount comes before the checks on it, so the bind mount
  // is taken down whatever they find.
  const DosCode code = Sys().RemoveTree("C:\\TOP", failed);
  ::umount(tree.Path("top/mnt").c_str());
  EXPECT_EQ(code, dos::kAccessDenied);
  // The entry is named by its host path relative to the root of C:, in host case and with forward
  // slashes, not as a DOS path.
  EXPECT_EQ(failed, "top/mnt");
  EXPECT_EQ(Slurp(outside.Path("mounted.txt")), "other file system");
  EXPECT_TRUE(Exists(tree.Path("top")));
}

TEST_F(TreeRemoval, RefusesARootAndADirectoryHoldingACurrentDirectory) {
  tree.Dir("top/sub");
  std::string failed;
  EXPECT_EQ(Sys().RemoveTree("C:\\", failed), dos::kAccessDenied);
  // The current directory is one level below TOP, so the refusal has to cover the whole subtree
  // and not just the directory named in the call.
  ASSERT_EQ(Sys().ChangeDirectory("C:\\TOP\\SUB"), dos::kOk);
  EXPECT_EQ(Sys().RemoveTree("C:\\TOP", failed), dos::kCurrentDirectory);
  EXPECT_TRUE(Exists(tree.Path("top/sub")));
  EXPECT_EQ(Sys().RemoveTree("C:\\NONE", failed), dos::kFileNotFound);
}

TEST_F(TreeRemoval, CaseOnlyRenameChangesTheHostNameAndNeverReplaces) {
  tree.File("readme.txt", "r");
  tree.File("b.txt", "b");
  // On a case-sensitive host these are two files, which need two different aliases. AliasOf picks
  // out the one of b.txt because it compares long names exactly.
  tree.File("B.TXT", "B");
  const std::string lower = AliasOf("b.txt");
  ASSERT_NE(lower, "");
  // Old and new are the same DOS name, so only the host spelling changes, from readme.txt to
  // README.TXT.
  EXPECT_EQ(Sys().RenameCase("C:\\README.TXT", "README.TXT"), dos::kOk);
  EXPECT_EQ(Slurp(tree.Path("README.TXT")), "r");
  EXPECT_FALSE(Exists(tree.Path("readme.txt")));
  uint8_t attributes = 0;
  EXPECT_EQ(Sys().GetAttributes("C:\\README.TXT", attributes), dos::kOk);  // the same alias
  EXPECT_EQ(Sys().RenameCase("C:\\README.TXT", "OTHER.TXT"), dos::kAccessDenied);
  // B.TXT differs from b.txt in case only, but it is another existing file, so the rename is
  // refused and both contents must survive.
  EXPECT_EQ(Sys().RenameCase("C:\\" + lower, "B.TXT"), dos::kAccessDenied);
  EXPECT_EQ(Slurp(tree.Path("B.TXT")), "B");
  EXPECT_EQ(Slurp(tree.Path("b.txt")), "b");
}

}  // namespace
}  // namespace sys
