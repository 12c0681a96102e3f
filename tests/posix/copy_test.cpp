// The whole-file copy services: staged files, the data copy, metadata, replacing renames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "base/cp437.h"
#include "posix/system_fixture.h"
#include "support/host_files.h"

namespace sys {
namespace {

using testing_support::ChecksumOf;
using testing_support::FileChecksum;
using testing_support::HostExists;
using testing_support::HostNames;
using testing_support::HostStat;
using testing_support::PatternBytes;
using testing_support::SmallTmpfs;

// Reads to the end of the stream and never asks for the size, so it also works for kernel files
// whose size reads zero.
std::string ReadAll(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CopyTest : public testing_support::SystemTest {
 protected:
  // Copies C:\<from> to <to> the way the engine does; the result of the first failing step.
  DosCode Copy(const std::string& from, const std::string& to, uint8_t attributes = 0x20,
               const CopyProgress& progress = nullptr) {
    // Both handles start at 0, so a nonzero out further down means that CreateStaged gave one that
    // still has to be closed.
    Handle in = 0, out = 0;
    DosCode code = Sys().OpenFile(from, open_mode::kRead | open_mode::kDenyWrite, in);
    if (code != dos::kOk) return code;
    code = Sys().CreateStaged(to, out);
    if (code == dos::kOk) code = Sys().CopyData(in, out, progress);
    // Metadata goes on before the commit, so the file is complete by the time it gets its name.
    if (code == dos::kOk) code = Sys().CopyHostMetadata(in, out);
    if (code == dos::kOk) {
      // The commit uses up the staged handle: out is not closed after it, even when it fails. On
      // an earlier failure the close below is what discards the staged file.
      code = Sys().CommitStaged(out, to, attributes, false);
    } else if (out != 0) {
      Sys().CloseFile(out);
    }
    Sys().CloseFile(in);
    return code;
  }
};

TEST_F(CopyTest, ACopyCarriesBytesModeExtendedAttributesAndNanosecondTimes) {
  // An odd size, no multiple of any block size, so a copy that handles whole blocks alone would
  // show.
  const std::string data = PatternBytes(3'000'001, 1);
  tree.File("src/tool.sh", data);
  tree.Dir("dst");
  const std::string src = tree.Path("src/tool.sh");
  ::chmod(src.c_str(), 0754);
  // Not every file system takes user attributes; where this fails, the check further down is left
  // out.
  const bool xattrs = ::setxattr(src.c_str(), "user.origin", "here", 4, 0) == 0;
  // The first entry is the access time, the second the modification time. They differ in seconds
  // and nanoseconds, so mixing them up or rounding them would be noticed. They are set after the
  // data is written, since writing moves the modification time.
  struct timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
  ::utimensat(AT_FDCWD, src.c_str(), times, 0);

  ASSERT_EQ(Copy("C:\\SRC\\TOOL.SH", "C:\\DST\\tool.sh"), dos::kOk);
  const std::string dst = tree.Path("dst/tool.sh");
  EXPECT_EQ(FileChecksum(dst), ChecksumOf(data));
  struct stat st = HostStat(dst);
  EXPECT_EQ(st.st_size, 3'000'001);
  EXPECT_EQ(st.st_mode & 07777, 0754u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'500'000'000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987'654'321);
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(dst.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "here");
  }
  // The one name in the directory also shows that no temporary file was left behind.
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"tool.sh"});
}

TEST_F(CopyTest, AttributesOfTheNewFileAreTheOnesGiven) {
  tree.File("a.txt", "abc");
  tree.Dir("dst");
  ASSERT_EQ(Copy("C:\\A.TXT", "C:\\DST\\A.TXT", attr::kReadOnly | attr::kArchive), dos::kOk);
  uint8_t attributes = 0;
  ASSERT_EQ(Sys().GetAttributes("C:\\DST\\A.TXT", attributes), dos::kOk);
  EXPECT_EQ(attributes, attr::kReadOnly | attr::kArchive);
  // Named by the source's alias, the copy takes the source's host name.
  ASSERT_TRUE(HostExists(tree.Path("dst/a.txt")));
  // 0222 covers the write bits of owner, group and others: read-only on the DOS side means that
  // none of them is set on the host.
  EXPECT_EQ(HostStat(tree.Path("dst/a.txt")).st_mode & 0222, 0u);

  ASSERT_EQ(Copy("C:\\A.TXT", "C:\\DST\\B.TXT", attr::kHidden | attr::kSystem), dos::kOk);
  // Hidden and system have no counterpart in the Unix mode bits. An answer of plain 0x20 is
  // accepted as the two not having been kept; any other answer must match exactly.
  if (Sys().GetAttributes("C:\\DST\\B.TXT", attributes) == dos::kOk && attributes != 0x20) {
    EXPECT_EQ(attributes, attr::kHidden | attr::kSystem);
  }
}

TEST_F(CopyTest, SparseFilesStaySparse) {
  const std::string src = tree.Path("sparse.img");
  int fd = ::open(src.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // The file holds 4 KiB at offset 0 and 8 KiB at 32 MiB and ends at 64 MiB, so 12 KiB of data sit
  // between two large holes.
  const std::string head = PatternBytes(4096, 2), middle = PatternBytes(8192, 3);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), 4096);
  ASSERT_EQ(::pwrite(fd, middle.data(), middle.size(), 32 << 20), 8192);
  ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);  // a hole at the end too
  ::close(fd);
  ASSERT_EQ(Copy("C:\\SPARSE.IMG", "C:\\COPY.IMG"), dos::kOk);
  struct stat st = HostStat(tree.Path("COPY.IMG"));
  EXPECT_EQ(st.st_size, 64 << 20);
  // st_blocks counts units of 512 bytes: the data need about 24, a copy with its holes filled in
  // would need 131072. The limit of 1 MiB leaves room for file systems with large blocks.
  EXPECT_LT(st.st_blocks * 512, 1 << 20);
  EXPECT_EQ(FileChecksum(tree.Path("COPY.IMG")), FileChecksum(src));
}

TEST_F(CopyTest, AFileWhoseSizeReadsZeroIsCopiedToTheEndOfItsData) {
  for (const char* kernelFile : {"/proc/cpuinfo", "/proc/self/status"}) {
    SCOPED_TRACE(kernelFile);
    ::unlink(tree.Path("kernel.txt").c_str());
    ::unlink(tree.Path("COPY.TXT").c_str());
    // The link gives the kernel file a name inside the tree that a DOS path can reach. Both names
    // are unlinked at the top of the loop, as symlink fails on an existing one.
    ASSERT_EQ(::symlink(kernelFile, tree.Path("kernel.txt").c_str()), 0);
    struct stat st;
    ASSERT_EQ(::stat(kernelFile, &st), 0);
    ASSERT_EQ(st.st_size, 0);
    ASSERT_EQ(Copy("C:\\KERNEL.TXT", "C:\\COPY.TXT"), dos::kOk);
    // Kernel files are made up afresh at each read and may differ between two reads, so just the
    // first 9 bytes are compared. The length and the final newline then show that the copy ran on
    // past the start.
    const std::string head = ReadAll(kernelFile).substr(0, 9);
    const std::string copied = ReadAll(tree.Path("COPY.TXT"));
    EXPECT_GT(copied.size(), 100u);
    EXPECT_EQ(copied.substr(0, 9), head);
    EXPECT_EQ(copied.back(), '\n');
  }
}

// Someone else's file made under the destination's name while the copy was staged is kept: the
// commit fails rather than replace it, whichever way the staged file is held.
TEST_F(CopyTest, ACommitKeepsAFileThatAppearedUnderItsName) {
  tree.File("new.txt", "ours");
  tree.Dir("dst");
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    ::unlink(tree.Path("dst/new.txt").c_str());
    Sys().StageUnderNames(named);
    Handle in = 0, out = 0;
    ASSERT_EQ(Sys().OpenFile("C:\\NEW.TXT", open_mode::kRead, in), dos::kOk);
    CopyTarget found;
    // Examined while the name is still free; the other file is made after the data has been
    // copied, just before the commit.
    ASSERT_EQ(Sys().ExamineCopyTarget(in, "C:\\DST\\NEW.TXT", found), dos::kOk);
    ASSERT_FALSE(found.exists);
    ASSERT_EQ(Sys().CreateStaged("C:\\DST\\NEW.TXT", out), dos::kOk);
    ASSERT_EQ(Sys().CopyData(in, out, nullptr), dos::kOk);
    tree.File("dst/new.txt", "theirs");
    // Copy passes the same last two arguments and does replace a file that was there before
    // CreateStaged. What makes the difference here is that this one came later. The failed commit
    // must also clear away its own temporary, as the listing below shows.
    EXPECT_EQ(Sys().CommitStaged(out, "C:\\DST\\NEW.TXT", 0x20, false), dos::kAccessDenied);
    Sys().CloseFile(in);
    EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"new.txt"});
    EXPECT_EQ(FileChecksum(tree.Path("dst/new.txt")), ChecksumOf("theirs"));
  }
}

TEST_F(CopyTest, AStagedFileNotCommittedLeavesTheDestinationAsItWas) {
  tree.File("new.txt", PatternBytes(100'000, 4));
  tree.File("dst/new.txt", "old contents");
  int calls = 0;
  // The callback returns false on its first call, since 1 < 1 does not hold, and that stops the
  // copy. Copy then closes the staged handle without a commit.
  EXPECT_EQ(Copy("C:\\NEW.TXT", "C:\\DST\\NEW.TXT", 0x20,
                 [&](uint64_t, uint64_t) { return ++calls < 1; }),
            dos::kStopped);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FileChecksum(tree.Path("dst/new.txt")), ChecksumOf("old contents"));
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"new.txt"});
}

TEST_F(CopyTest, AStagedFileIsRemovedWhenClosed) {
  // Where unnamed files are not to be had, the hidden temporary name must not outlive the copy.
  tree.Dir("dst");
  Handle out = 0;
  ASSERT_EQ(Sys().CreateStaged("C:\\DST\\X.TXT", out), dos::kOk);
  uint32_t written = 0;
  ASSERT_EQ(Sys().WriteFile(out, "partial", 7, written), dos::kOk);
  // An unnamed staged file leaves the listing empty; a named one shows as a single entry that
  // starts with a dot.
  EXPECT_LE(HostNames(tree.Path("dst")).size(), 1u);
  for (const auto& name : HostNames(tree.Path("dst"))) EXPECT_EQ(name[0], '.');
  ASSERT_EQ(Sys().CloseFile(out), dos::kOk);
  EXPECT_TRUE(HostNames(tree.Path("dst")).empty());
}

TEST_F(CopyTest, CommitReplacesAnExistingFileAndTakesTheWrittenCase) {
  tree.File("readme.txt", "new");
  // To the host README.TXT and readme.txt are two different names, so a plain rename would leave
  // both. The old file's mode 0444 is no obstacle: replacing a name takes write permission on the
  // directory, not on the file.
  tree.File("dst/README.TXT", "old");
  ::chmod(tree.Path("dst/README.TXT").c_str(), 0444);
  ASSERT_EQ(Copy("C:\\README.TXT", "C:\\DST\\readme.txt"), dos::kOk);
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(FileChecksum(tree.Path("dst/readme.txt")), ChecksumOf("new"));
}

TEST_F(CopyTest, ADirectoryInTheWayIsNotReplaced) {
  tree.File("a.txt", "abc");
  tree.Dir("dst/A.TXT");
  EXPECT_EQ(Copy("C:\\A.TXT", "C:\\DST\\A.TXT"), dos::kAccessDenied);
  // The directory is still there and empty, so the copy was not dropped inside it either.
  EXPECT_TRUE(HostNames(tree.Path("dst/A.TXT")).empty());
}

TEST_F(CopyTest, AnUnwritableDirectoryRefusesTheStagedFile) {
  if (::geteuid() == 0) {
    // Root passes permission checks; a read-only mount refuses it as well.
    SmallTmpfs ro(tree.Path("ro"), 1 << 20);
    if (!ro.ok()) GTEST_SKIP() << ro.why();
    // The mount has to be writable first and is then changed in place; a remount needs neither a
    // source nor a type. It stands in for the 0555 directory below, which would not hold root
    // back.
    ASSERT_EQ(::mount(nullptr, ro.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    Handle out = 0;
    EXPECT_EQ(Sys().CreateStaged("C:\\RO\\A.TXT", out), dos::kAccessDenied);
    return;
  }
  tree.Dir("locked");
  ::chmod(tree.Path("locked").c_str(), 0555);
  Handle out = 0;
  EXPECT_EQ(Sys().CreateStaged("C:\\LOCKED\\A.TXT", out), dos::kAccessDenied);
}

TEST_F(CopyTest, AFullDiskIsReportedAndKeepsTheOldDestination) {
  SmallTmpfs small(tree.Path("small"), 256 << 10);
  if (!small.ok()) GTEST_SKIP() << small.why();
  // 1 MiB cannot fit into 256 KiB, so the failure comes before the commit, the one step that
  // touches the old file.
  tree.File("big.bin", PatternBytes(1 << 20, 5));
  tree.File("small/big.bin", "the old one");
  EXPECT_EQ(Copy("C:\\BIG.BIN", "C:\\SMALL\\BIG.BIN"), dos::kDiskFull);
  EXPECT_EQ(FileChecksum(tree.Path("small/big.bin")), ChecksumOf("the old one"));
  EXPECT_EQ(HostNames(tree.Path("small")), std::vector<std::string>{"big.bin"});
}

TEST_F(CopyTest, ToAnotherFileSystemTheDataGoByReadAndWrite) {
  // A separate mount is a separate device, and its 16 MiB leave room for the 10 MiB of data.
  SmallTmpfs other(tree.Path("other"), 16 << 20);
  if (!other.ok()) GTEST_SKIP() << other.why();
  const std::string data = PatternBytes(10 << 20, 6);
  tree.File("data.bin", data);
  ASSERT_EQ(Copy("C:\\DATA.BIN", "C:\\OTHER\\DATA.BIN"), dos::kOk);
  EXPECT_EQ(FileChecksum(tree.Path("other/data.bin")), ChecksumOf(data));
}

TEST_F(CopyTest, ProgressCountsEveryByte) {
  tree.File("p.bin", PatternBytes(20 << 20, 7));
  uint64_t last = 0, total = 0;
  int calls = 0;
  ASSERT_EQ(Copy("C:\\P.BIN", "C:\\Q.BIN", 0x20,
                 [&](uint64_t done, uint64_t all) {
                   // last starts at 0, so a report of zero bytes or a repeated count fails here as
                   // well.
                   EXPECT_GT(done, last);
                   last = done, total = all, ++calls;
                   return true;
                 }),
            dos::kOk);
  // The final report must reach the full 20 MiB; stopping at the last but one block would leave
  // the display short of the end.
  EXPECT_EQ(last, uint64_t{20} << 20);
  EXPECT_EQ(total, uint64_t{20} << 20);
  EXPECT_GE(calls, 2);  // often enough for Esc to be seen during one large file
}

TEST_F(CopyTest, RenameReplacingSwapsInTheSourceInOneStep) {
  tree.File("a.txt", "source");
  tree.File("dst/a.txt", "old");
  ::chmod(tree.Path("dst/a.txt").c_str(), 0444);
  // The target is read-only, which must not prevent the swap.
  ASSERT_EQ(Sys().RenameReplacing("C:\\A.TXT", "C:\\DST\\A.TXT"), dos::kOk);
  EXPECT_FALSE(HostExists(tree.Path("a.txt")));
  EXPECT_EQ(FileChecksum(tree.Path("dst/a.txt")), ChecksumOf("source"));

  tree.File("b.txt", "b");
  tree.Dir("dst/B.TXT");
  EXPECT_EQ(Sys().RenameReplacing("C:\\B.TXT", "C:\\DST\\B.TXT"), dos::kAccessDenied);
  // A refused rename must leave the source where it was.
  EXPECT_TRUE(HostExists(tree.Path("b.txt")));
}

TEST_F(CopyTest, RenameReplacingAcrossFileSystemsIsNotTheSameDevice) {
  SmallTmpfs other(tree.Path("other"), 1 << 20);
  if (!other.ok()) GTEST_SKIP() << other.why();
  tree.File("a.txt", "source");
  tree.File("other/a.txt", "old");
  // The host cannot rename from one mount to another. The caller gets a code of its own for this,
  // and both files stay as they were.
  EXPECT_EQ(Sys().RenameReplacing("C:\\A.TXT", "C:\\OTHER\\A.TXT"), dos::kNotSameDevice);
  EXPECT_EQ(FileChecksum(tree.Path("other/a.txt")), ChecksumOf("old"));
  EXPECT_TRUE(HostExists(tree.Path("a.txt")));
}

TEST_F(CopyTest, FlushingAFileAndItsDirectorySucceeds) {
  tree.File("dir/a.txt", "abc");
  Handle h = 0;
  ASSERT_EQ(Sys().OpenFile("C:\\DIR\\A.TXT", open_mode::kReadWrite, h), dos::kOk);
  EXPECT_EQ(Sys().FlushFile(h), dos::kOk);
  Sys().CloseFile(h);
  // Takes the path of the file and flushes the directory that holds it. When that directory is
  // missing the answer is path not found, not file not found.
  EXPECT_EQ(Sys().FlushDirectoryOf("C:\\DIR\\A.TXT"), dos::kOk);
  EXPECT_EQ(Sys().FlushDirectoryOf("C:\\NOPE\\A.TXT"), dos::kPathNotFound);
}

TEST_F(CopyTest, SameFileSeesThroughHardLinksAndSymlinkedDirectories) {
  tree.File("dir/a.txt", "abc");
  // A hard link is a second name for the same file, and the symlink leads to the same directory by
  // another path. Comparing path strings would call both pairs different.
  ASSERT_EQ(::link(tree.Path("dir/a.txt").c_str(), tree.Path("b.txt").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("dir").c_str(), tree.Path("via").c_str()), 0);
  bool same = false;
  ASSERT_EQ(Sys().SameFile("C:\\DIR\\A.TXT", "C:\\B.TXT", same), dos::kOk);
  EXPECT_TRUE(same);
  ASSERT_EQ(Sys().SameFile("C:\\DIR\\A.TXT", "C:\\VIA\\a.txt", same), dos::kOk);
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace sys

namespace sys {
namespace {

TEST_F(CopyTest, ADirectoryReplacedBehindTheProgramsBackIsLookedUpAgain) {
  tree.File("d/a.txt", "a");
  uint8_t attributes = 0;
  // This lookup gives the program the chance to remember what D holds before it changes.
  ASSERT_EQ(Sys().GetAttributes("C:\\D\\A.TXT", attributes), dos::kOk);
  ASSERT_EQ(::rename(tree.Path("d").c_str(), tree.Path("e").c_str()), 0);
  // The name d now belongs to a new directory with b.txt alone. An answer from the remembered
  // contents would still find A.TXT and miss B.TXT.
  tree.File("d/b.txt", "b");
  EXPECT_EQ(Sys().GetAttributes("C:\\D\\A.TXT", attributes), dos::kFileNotFound);
  EXPECT_EQ(Sys().GetAttributes("C:\\D\\B.TXT", attributes), dos::kOk);
  EXPECT_EQ(Sys().GetAttributes("C:\\E\\A.TXT", attributes), dos::kOk);
}

TEST_F(CopyTest, AnOpenFileKnowsItsIdentityAndItsHostName) {
  tree.File("My Report.txt", "r");
  ASSERT_EQ(::link(tree.Path("My Report.txt").c_str(), tree.Path("other.txt").c_str()), 0);
  tree.File("third.txt", "t");
  Handle h = 0;
  // The alias drops the space, takes six letters in upper case and adds a number: "My Report.txt"
  // gives MYREPO~1.TXT.
  ASSERT_EQ(Sys().OpenFile("C:\\MYREPO~1.TXT", open_mode::kRead, h), dos::kOk);
  std::string name;
  // The file has two host names by now, and the one wanted is the name it was opened by, not
  // other.txt.
  ASSERT_EQ(Sys().LongNameOfOpenFile(h, name), dos::kOk);
  EXPECT_EQ(name, "My Report.txt");
  bool same = false;
  ASSERT_EQ(Sys().SameAsOpenFile(h, "C:\\OTHER.TXT", same), dos::kOk);
  EXPECT_TRUE(same);
  ASSERT_EQ(Sys().SameAsOpenFile(h, "C:\\THIRD.TXT", same), dos::kOk);
  EXPECT_FALSE(same);
  // A path that does not exist is an error, not merely a different file.
  EXPECT_EQ(Sys().SameAsOpenFile(h, "C:\\NONE.TXT", same), dos::kFileNotFound);
  Sys().CloseFile(h);
}

}  // namespace
}  // namespace sys

namespace sys {
namespace {

TEST_F(CopyTest, ANameTheCodePageCannotHoldIsNoLongName) {
  tree.File("\xe6\x97\xa5\xe6\x9c\xac.txt", "x");  // two CJK characters
  tree.File("caf\xc3\xa9.txt", "y");              // e acute is in code page 437
  std::string alias = AliasOf(cp437::FromUtf8("\xe6\x97\xa5\xe6\x9c\xac.txt"));
  ASSERT_FALSE(alias.empty());
  Handle h = 0;
  // The alias still opens the file; what fails is asking for a long name that cannot be written in
  // the code page.
  ASSERT_EQ(Sys().OpenFile("C:\\" + alias, open_mode::kRead, h), dos::kOk);
  std::string name;
  EXPECT_EQ(Sys().LongNameOfOpenFile(h, name), dos::kFileNotFound);
  Sys().CloseFile(h);
  // \x82 is e acute in code page 437, so the two UTF-8 bytes on the host come back as this single
  // byte.
  ASSERT_EQ(Sys().OpenFile("C:\\" + AliasOf("caf\x82.txt"), open_mode::kRead, h), dos::kOk);
  ASSERT_EQ(Sys().LongNameOfOpenFile(h, name), dos::kOk);
  EXPECT_EQ(name, "caf\x82.txt");
  Sys().CloseFile(h);
}

}  // namespace
}  // namespace sys
