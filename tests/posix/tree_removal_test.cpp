// Removing a directory tree: links go as links, mounts are never entered, the first entry that
// cannot be removed stops the removal and is named.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "posix/system_fixture.h"
#include "support/host_files.h"

namespace sys {
namespace {

using testing_support::Slurp;

using testing_support::SystemTest;
using testing_support::TempTree;

// Looks at the entry itself with lstat, so a link whose target is gone still counts as existing. A
// failed call of any kind reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class TreeRemoval : public SystemTest {};

// Mode 0444 on a.txt does not bar its removal by itself, since unlink needs write permission on
// the directory and not on the file.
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

// A subdirectory swapped for a link to outside after its parent's names were read is never
// followed: what the link points to stays whole.
TEST_F(TreeRemoval, ASubdirectorySwappedForALinkToOutsideLeavesTheOutsideAlone) {
  TempTree outside;
  // 8 directories of 1500 files give 12000 entries, enough work that the swapper thread has a
  // chance to act while the removal is still running.
  constexpr int kDirs = 8, kFiles = 1500;
  for (int d = 0; d < kDirs; ++d) {
    const std::string dir = "top/d" + std::to_string(d);
    tree.Dir(dir);
    for (int f = 0; f < kFiles; ++f) {
      const int fd = ::open(tree.Path(dir + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    outside.File("d" + std::to_string(d) + "/kept.txt", "kept");
  }
  // Takes the directories that are swapped out. It lies beside top, so the removal does not reach
  // it, and on the same file system, which rename needs.
  tree.Dir("held");
  // Deleting an entry updates its directory's modification time, which shows from outside that the
  // removal is at work there. A directory already gone gives -1 seconds, which differs from its
  // earlier time and so also counts as started.
  auto changeTime = [&](int d) {
    struct stat st {};
    if (::lstat(tree.Path("top/d" + std::to_string(d)).c_str(), &st) != 0) return timespec{-1, 0};
    return st.st_mtim;
  };
  std::vector<timespec> before;
  // The baseline has to be taken after all files are made and before the removal starts, or the
  // test's own writes would look like progress.
  for (int d = 0; d < kDirs; ++d) before.push_back(changeTime(d));
  std::atomic<bool> done{false};
  std::atomic<int> swapped{0};
  // Once the removal empties one directory, the names of the top are read: every directory it
  // has not reached yet becomes a link to a directory outside.
  std::thread swapper([&] {
    while (!done) {
      int started = -1;
      for (int d = 0; d < kDirs && started < 0; ++d) {
        const timespec now = changeTime(d);
        if (now.tv_sec != before[d].tv_sec || now.tv_nsec != before[d].tv_nsec) started = d;
      }
      if (started < 0) continue;
      for (int d = 0; d < kDirs; ++d) {
        const timespec now = changeTime(d);
        // Leaves out directories the removal has already touched: only one still unchanged can be
        // swapped before it is entered.
        if (d == started || now.tv_sec != before[d].tv_sec || now.tv_nsec != before[d].tv_nsec) continue;
        const std::string name = "d" + std::to_string(d);
        // The link takes the name only once the real directory has moved away, and a swap counts
        // only when both steps succeed.
        if (::rename(tree.Path("top/" + name).c_str(), tree.Path("held/" + name).c_str()) == 0 &&
            ::symlink(outside.Path(name).c_str(), tree.Path("top/" + name).c_str()) == 0) {
          ++swapped;
        }
      }
      return;
    }
  });
  std::string failed;
  // The result is not checked, because it depends on how far the removal got when the names
  // changed. Only the files outside matter.
  Sys().RemoveTree("C:\\TOP", failed);
  // Set before the join: if the swapper never saw a change, this flag is what ends its loop.
  done = true;
  swapper.join();
  if (swapped == 0) GTEST_SKIP() << "the removal ended before any directory could be swapped";
  for (int d = 0; d < kDirs; ++d) {
    EXPECT_EQ(Slurp(outside.Path("d" + std::to_string(d) + "/kept.txt")), "kept") << d;
  }
}

TEST_F(TreeRemoval, AMountInsideStopsTheRemovalAndIsNamed) {
  TempTree outside;
  outside.File("mounted.txt", "other file system");
  tree.Dir("top/mnt");
  if (::mount(outside.root().c_str(), tree.Path("top/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts need privileges this run does not have";
  }
  std::string failed;
  // The code is kept rather than checked at once, so that the mount is undone before the checks
  // run.
  const DosCode code = Sys().RemoveTree("C:\\TOP", failed);
  ::umount(tree.Path("top/mnt").c_str());
  EXPECT_EQ(code, dos::kAccessDenied);
  // The name comes back as a host path relative to the drive's root, in host spelling, not as
  // C:\TOP\MNT.
  EXPECT_EQ(failed, "top/mnt");
  EXPECT_EQ(Slurp(outside.Path("mounted.txt")), "other file system");
  EXPECT_TRUE(Exists(tree.Path("top")));
}

TEST_F(TreeRemoval, RefusesARootAndADirectoryHoldingACurrentDirectory) {
  tree.Dir("top/sub");
  std::string failed;
  EXPECT_EQ(Sys().RemoveTree("C:\\", failed), dos::kAccessDenied);
  // The current directory is one level below the one to be removed, so the refusal has to cover
  // the whole subtree and not just TOP itself.
  ASSERT_EQ(Sys().ChangeDirectory("C:\\TOP\\SUB"), dos::kOk);
  EXPECT_EQ(Sys().RemoveTree("C:\\TOP", failed), dos::kCurrentDirectory);
  EXPECT_TRUE(Exists(tree.Path("top/sub")));
  EXPECT_EQ(Sys().RemoveTree("C:\\NONE", failed), dos::kFileNotFound);
}

TEST_F(TreeRemoval, CaseOnlyRenameChangesTheHostNameAndNeverReplaces) {
  tree.File("readme.txt", "r");
  tree.File("b.txt", "b");
  tree.File("B.TXT", "B");
  // Two host names that differ only in case need different aliases, so the one for b.txt is looked
  // up instead of assumed.
  const std::string lower = AliasOf("b.txt");
  ASSERT_NE(lower, "");
  EXPECT_EQ(Sys().RenameCase("C:\\README.TXT", "README.TXT"), dos::kOk);
  EXPECT_EQ(Slurp(tree.Path("README.TXT")), "r");
  EXPECT_FALSE(Exists(tree.Path("readme.txt")));
  uint8_t attributes = 0;
  EXPECT_EQ(Sys().GetAttributes("C:\\README.TXT", attributes), dos::kOk);  // the same alias
  EXPECT_EQ(Sys().RenameCase("C:\\README.TXT", "OTHER.TXT"), dos::kAccessDenied);
  // The new name differs only in case, but another file already holds it. The one-letter contents
  // checked below show that neither file replaced the other.
  EXPECT_EQ(Sys().RenameCase("C:\\" + lower, "B.TXT"), dos::kAccessDenied);
  EXPECT_EQ(Slurp(tree.Path("B.TXT")), "B");
  EXPECT_EQ(Slurp(tree.Path("b.txt")), "b");
}

}  // namespace
}  // namespace sys
