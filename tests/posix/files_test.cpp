/*
 * Checks the file side of PosixSystem: handles, attributes, stamps, renames, printing and the
 * replacement of whole host files. Each test looks at the DOS code returned and mostly also at the
 * state left on the host. ReadAll and Write go through the DOS calls, while Slurp, stat and the
 * extended attribute calls look at the same files from outside, so the layer is not confirmed by
 * itself. Failing system calls, a change of user and a kill half way happen in forked children,
 * because a seccomp filter or given-up root rights would otherwise stay with the test process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/dos.h"
#include "system_fixture.h"
#include "support/host_files.h"

namespace testing_support {
namespace {

using namespace sys::dos;
namespace attr = sys::attr;
namespace open_mode = sys::open_mode;

class FilesTest : public SystemTest {
 protected:
  // Reads at most 4096 bytes in one call. "<unopened>" keeps a refused open apart from an empty
  // file.
  std::string ReadAll(const std::string& dosPath) {
    sys::Handle h;
    if (Sys().OpenFile(dosPath, open_mode::kRead, h) != kOk) return "<unopened>";
    std::string out(4096, '\0');
    uint32_t got = 0;
    Sys().ReadFile(h, out.data(), 4096, got);
    Sys().CloseFile(h);
    out.resize(got);
    return out;
  }
  // CreateFile empties an existing file, so the text replaces what was there. An ASSERT that fails
  // in here ends only this helper; the calling test goes on.
  void Write(const std::string& dosPath, const std::string& text) {
    sys::Handle h;
    ASSERT_EQ(Sys().CreateFile(dosPath, 0, h), kOk);
    uint32_t written = 0;
    ASSERT_EQ(Sys().WriteFile(h, text.data(), static_cast<uint32_t>(text.size()), written), kOk);
    EXPECT_EQ(written, text.size());
    ASSERT_EQ(Sys().CloseFile(h), kOk);
  }
};

TEST_F(FilesTest, CreateWriteSeekReadAndHandleNumbers) {
  sys::Handle h;
  ASSERT_EQ(Sys().CreateFile("C:\\NEW.TXT", 0, h), kOk);
  // DOS keeps handles 0 to 4 for its standard devices, so a file gets 5 or more.
  EXPECT_GE(h, 5);
  uint32_t n;
  ASSERT_EQ(Sys().WriteFile(h, "hello world", 11, n), kOk);
  int64_t pos;
  ASSERT_EQ(Sys().SeekFile(h, 6, sys::SeekFrom::kStart, pos), kOk);
  char buf[8] = {};
  // Eight bytes are asked for and five are left after offset 6: a short read is still kOk, and n
  // tells the length.
  ASSERT_EQ(Sys().ReadFile(h, buf, 8, n), kOk);
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_EQ(Sys().SeekFile(h, 0, sys::SeekFrom::kEnd, pos), kOk);
  EXPECT_EQ(pos, 11);
  sys::Handle dup;
  ASSERT_EQ(Sys().DuplicateHandle(h, dup), kOk);
  EXPECT_NE(dup, h);
  // Closing the duplicate must leave h usable, so the next close succeeds and only the one after
  // it finds an invalid handle.
  EXPECT_EQ(Sys().CloseFile(dup), kOk);
  EXPECT_EQ(Sys().CloseFile(h), kOk);
  EXPECT_EQ(Sys().CloseFile(h), kInvalidHandle);
  EXPECT_EQ(Slurp(tree.Path("NEW.TXT")), "hello world");
  EXPECT_EQ(Sys().CreateNewFile("C:\\NEW.TXT", 0, h), kFileExists);
  // A missing file in an existing directory and a missing directory have different codes, also
  // when creating.
  EXPECT_EQ(Sys().OpenFile("C:\\NONE.TXT", 0, h), kFileNotFound);
  EXPECT_EQ(Sys().OpenFile("C:\\NODIR\\NONE.TXT", 0, h), kPathNotFound);
  EXPECT_EQ(Sys().CreateFile("C:\\NODIR\\NONE.TXT", 0, h), kPathNotFound);
}

TEST_F(FilesTest, ReadOnlyFilesAreProtectedAlsoForRoot) {
  Write("C:\\RO.TXT", "keep");
  ASSERT_EQ(Sys().SetAttributes("C:\\RO.TXT", attr::kReadOnly | attr::kArchive), kOk);
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("RO.TXT").c_str(), &st), 0);
  // Read-only is kept on the host as the absence of all three write bits.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  uint8_t a = 0;
  ASSERT_EQ(Sys().GetAttributes("C:\\RO.TXT", a), kOk);
  EXPECT_EQ(a & attr::kReadOnly, attr::kReadOnly);

  sys::Handle h;
  // The host would let root write to a file of mode 0444, and deleting or renaming depends on the
  // directory's rights. These refusals therefore have to come from the layer looking at the mode
  // itself.
  EXPECT_EQ(Sys().OpenFile("C:\\RO.TXT", open_mode::kWrite, h), kAccessDenied);
  EXPECT_EQ(Sys().OpenFile("C:\\RO.TXT", open_mode::kReadWrite, h), kAccessDenied);
  EXPECT_EQ(Sys().CreateFile("C:\\RO.TXT", 0, h), kAccessDenied);
  EXPECT_EQ(Sys().DeleteFile("C:\\RO.TXT"), kAccessDenied);
  EXPECT_EQ(Sys().RenameFile("C:\\RO.TXT", "C:\\OTHER.TXT"), kAccessDenied);
  EXPECT_EQ(ReadAll("C:\\RO.TXT"), "keep");

  ASSERT_EQ(Sys().SetAttributes("C:\\RO.TXT", attr::kArchive), kOk);
  ASSERT_EQ(::stat(tree.Path("RO.TXT").c_str(), &st), 0);
  // Only the owner's bit is checked, because the umask decides about the others.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(Sys().DeleteFile("C:\\RO.TXT"), kOk);
}

TEST_F(FilesTest, ClearingReadOnlyGivesWriteBackAsChmodPlusWDoes) {
  // `before` is set on the host, `readOnly` is the mode expected once the attribute is on, and
  // `cleared` the mode once it is off again.
  struct Case {
    mode_t umask, before, readOnly, cleared;
  };
  // The umask belongs to the whole process, so the old one is put back after the loop for the
  // tests that follow.
  const mode_t saved = ::umask(022);
  // Clearing adds the write bits the umask allows; it does not restore the old mode. With umask
  // 022, 0664 becomes 0444 and comes back as 0444 | 0200 = 0644. With umask 002, 0755 becomes 0555
  // and comes back as 0555 | 0220 = 0775, so the group gains a bit it did not have.
  for (const Case& c : {Case{002, 0664, 0444, 0664}, Case{022, 0664, 0444, 0644},
                        Case{022, 0600, 0400, 0600}, Case{077, 0640, 0440, 0640},
                        Case{002, 0755, 0555, 0775}}) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " mode " << c.before);
    ::umask(c.umask);
    tree.File("RW.TXT", "x");
    ASSERT_EQ(::chmod(tree.Path("RW.TXT").c_str(), c.before), 0);
    struct stat st;
    ASSERT_EQ(Sys().SetAttributes("C:\\RW.TXT", attr::kReadOnly | attr::kArchive), kOk);
    ASSERT_EQ(::stat(tree.Path("RW.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.readOnly);
    ASSERT_EQ(Sys().SetAttributes("C:\\RW.TXT", attr::kArchive), kOk);
    ASSERT_EQ(::stat(tree.Path("RW.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.cleared);
    ASSERT_EQ(Sys().DeleteFile("C:\\RW.TXT"), kOk);
  }
  ::umask(saved);
}

TEST_F(FilesTest, HiddenAndSystemAreStoredTheWaySambaReadsThem) {
  tree.File("A.TXT");
  char probe[8];
  // ENODATA only says that the attribute is not set on this file. Another error is taken to mean
  // that it cannot be stored here.
  if (::getxattr(tree.Path("A.TXT").c_str(), "user.DOSATTRIB", probe, sizeof probe) < 0 &&
      errno != ENODATA) {
    // Without extended attributes they cannot be kept, and the layer says so.
    EXPECT_EQ(Sys().SetAttributes("C:\\A.TXT", attr::kHidden | attr::kArchive), kAccessDenied);
    return;
  }
  ASSERT_EQ(Sys().SetAttributes("C:\\A.TXT", attr::kHidden | attr::kSystem), kOk);
  uint8_t a = 0;
  ASSERT_EQ(Sys().GetAttributes("C:\\A.TXT", a), kOk);
  // The stored value replaces the default: archive, which a plain file otherwise carries, is off
  // because it was not among the bits set.
  EXPECT_EQ(a, attr::kHidden | attr::kSystem);
  char value[16] = {};
  ASSERT_GT(::getxattr(tree.Path("A.TXT").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  // Hidden (2) and system (4) add up to 6, stored as hexadecimal text.
  EXPECT_STREQ(value, "0x6");
  // Samba's binary form (version 5, attribute 0x22) reads as well.
  const unsigned char blob[] = {0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0};
  // This overwrites the text form, so the next answer can come only from the binary one: 0x22 is
  // archive (0x20) and hidden (0x02).
  ASSERT_EQ(::setxattr(tree.Path("A.TXT").c_str(), "user.DOSATTRIB", blob, sizeof blob, 0), 0);
  ASSERT_EQ(Sys().GetAttributes("C:\\A.TXT", a), kOk);
  EXPECT_EQ(a, attr::kHidden | attr::kArchive);
}

TEST_F(FilesTest, DotNamesAreHiddenAndPlainFilesCarryArchive) {
  tree.File(".bashrc");
  tree.File("plain.txt");
  tree.Dir("folder");
  uint8_t a = 0;
  // A DOS name cannot begin with a dot, so the file is reached by its alias. Its hidden bit comes
  // from the host name, as no attribute was stored.
  ASSERT_EQ(Sys().GetAttributes("C:\\BASHRC~1", a), kOk);
  EXPECT_EQ(a, attr::kHidden | attr::kArchive);
  ASSERT_EQ(Sys().GetAttributes("C:\\PLAIN.TXT", a), kOk);
  EXPECT_EQ(a, attr::kArchive);
  ASSERT_EQ(Sys().GetAttributes("C:\\FOLDER", a), kOk);
  EXPECT_EQ(a, attr::kDirectory);
}

TEST_F(FilesTest, RenameAndDeleteGiveDosCodes) {
  Write("C:\\A.TXT", "a");
  Write("C:\\B.TXT", "b");
  ASSERT_EQ(Sys().MakeDirectory("C:\\DIR"), kOk);
  // The host's own rename would silently replace B.TXT. DOS refuses, and both files must keep
  // their contents, as the checks further down show.
  EXPECT_EQ(Sys().RenameFile("C:\\A.TXT", "C:\\B.TXT"), kAccessDenied);
  EXPECT_EQ(Sys().RenameFile("C:\\NONE.TXT", "C:\\C.TXT"), kFileNotFound);
  EXPECT_EQ(Sys().RenameFile("C:\\A.TXT", "C:\\NODIR\\A.TXT"), kPathNotFound);
  EXPECT_EQ(Sys().DeleteFile("C:\\NONE.TXT"), kFileNotFound);
  EXPECT_EQ(Sys().DeleteFile("C:\\NODIR\\A.TXT"), kPathNotFound);
  EXPECT_EQ(Sys().DeleteFile("C:\\DIR"), kAccessDenied);
  ASSERT_EQ(Sys().RenameFile("C:\\A.TXT", "C:\\DIR\\MOVED.TXT"), kOk);
  EXPECT_EQ(Slurp(tree.Path("DIR/MOVED.TXT")), "a");
  EXPECT_EQ(Slurp(tree.Path("B.TXT")), "b");
  EXPECT_EQ(Sys().RemoveDirectory("C:\\DIR"), kAccessDenied);  // not empty
  ASSERT_EQ(Sys().DeleteFile("C:\\DIR\\MOVED.TXT"), kOk);
  EXPECT_EQ(Sys().MakeDirectory("C:\\DIR"), kAccessDenied);
  EXPECT_EQ(Sys().RemoveDirectory("C:\\DIR"), kOk);
  // A directory that is gone is a path not found, whereas DeleteFile reports a missing last name
  // as a file not found.
  EXPECT_EQ(Sys().RemoveDirectory("C:\\DIR"), kPathNotFound);
}

TEST_F(FilesTest, RenameCanChangeTheCaseOfALongName) {
  tree.File("report.txt", "r");
  // Both names lead to the same entry when case is ignored, so the existing target must not count
  // as a collision. Repeating the source leaves the host name in lower case; the second call
  // differs from its source in case and does change it.
  EXPECT_EQ(Sys().LfnRename("C:\\REPORT.TXT", "C:\\REPORT.TXT"), kOk);
  EXPECT_EQ(Slurp(tree.Path("report.txt")), "r");
  ASSERT_EQ(Sys().LfnRename("C:\\REPORT.TXT", "C:\\Report.txt"), kOk);
  EXPECT_EQ(Slurp(tree.Path("Report.txt")), "r");
}

TEST_F(FilesTest, StampsRoundTripAtTwoSecondResolution) {
  Write("C:\\S.TXT", "s");
  sys::Handle h;
  ASSERT_EQ(Sys().OpenFile("C:\\S.TXT", open_mode::kRead, h), kOk);
  // 2001-02-03 04:05:07 asks for an odd second; DOS keeps 06.
  uint32_t stamp = (21u << 9 | 2u << 5 | 3u) << 16 | (4u << 11 | 5u << 5 | 3u);
  // The high half holds the date as years since 1980, month and day, here 21, 2 and 3. The low
  // half keeps seconds halved, so 7 is stored as 3 and reads as 6.
  ASSERT_EQ(Sys().SetFileStamp(h, stamp), kOk);
  ASSERT_EQ(Sys().CloseFile(h), kOk);
  // A new handle shows that the stamp outlived the one it was set on.
  ASSERT_EQ(Sys().OpenFile("C:\\S.TXT", open_mode::kRead, h), kOk);
  uint32_t back = 0;
  ASSERT_EQ(Sys().GetFileStamp(h, back), kOk);
  Sys().CloseFile(h);
  EXPECT_EQ(back, stamp);
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("S.TXT").c_str(), &st), 0);
  struct tm t;
  localtime_r(&st.st_mtime, &t);
  // tm_year counts from 1900, so 101 is 2001. The stamp is local time, hence localtime_r.
  EXPECT_EQ(t.tm_year, 101);
  EXPECT_EQ(t.tm_sec, 6);
}

TEST_F(FilesTest, AStampSetBeforeTheLastWritesSurvivesTheClose) {
  sys::Handle h;
  ASSERT_EQ(Sys().CreateFile("C:\\C.TXT", 0, h), kOk);
  // 2010-06-15 12:00:00, with 30 for the years since 1980.
  uint32_t stamp = (30u << 9 | 6u << 5 | 15u) << 16 | (12u << 11);
  ASSERT_EQ(Sys().SetFileStamp(h, stamp), kOk);
  uint32_t n;
  // This write moves the host's modification time to the present, so the stamp has to be applied
  // when the handle closes or it would be lost.
  ASSERT_EQ(Sys().WriteFile(h, "late", 4, n), kOk);
  ASSERT_EQ(Sys().CloseFile(h), kOk);
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\C.TXT", 0, found), kOk);
  EXPECT_EQ(found.stamp, stamp);
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  // -1 lets mktime find out whether summer time applies. A fixed 0 would put summer dates an hour
  // off where clocks change.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Does no clamping, so callers must stay within 1980 to 2107. For 2107-12-31 23:59:58 the year
// field is 127, the most its seven bits hold, and the seconds field is 29.
constexpr uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day) << 16 |
         static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
}

// A DOS stamp holds 1980 to 2107: a time outside reads as the nearest end of that range.
TEST_F(FilesTest, TimesOutsideTheDosYearsReadAsTheNearestDosDay) {
  struct Case {
    time_t mtime;
    uint32_t expected;
  };
  // The first time is the start of 1971 in UTC, before 1980 in every time zone. The second and
  // third are the ends of the range and must come through unchanged; the fourth is two seconds
  // past the upper end and has to stop there instead of wrapping round to 1980.
  const Case cases[] = {
      {86400 * 365, Stamp(1980, 1, 1, 0, 0, 0)},
      {LocalTime(1980, 1, 1, 0, 0, 0), Stamp(1980, 1, 1, 0, 0, 0)},
      {LocalTime(2107, 12, 31, 23, 59, 58), Stamp(2107, 12, 31, 23, 59, 58)},
      {LocalTime(2108, 1, 1, 0, 0, 0), Stamp(2107, 12, 31, 23, 59, 58)},
      {LocalTime(2300, 6, 15, 12, 0, 0), Stamp(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    tree.File("T.TXT", "", c.mtime);
    sys::FindData found;
    ASSERT_EQ(Sys().FindFirst("C:\\T.TXT", 0, found), kOk);
    EXPECT_EQ(found.stamp, c.expected) << c.mtime;
  }
}

TEST_F(FilesTest, AFifoIsRefusedWithoutWaiting) {
  // Nobody holds the other end of this pipe, so an ordinary blocking open would wait without end.
  // The limit of one second below tells a refusal from such a wait.
  ASSERT_EQ(::mkfifo(tree.Path("PIPE").c_str(), 0666), 0);
  auto start = std::chrono::steady_clock::now();
  sys::Handle h;
  EXPECT_EQ(Sys().OpenFile("C:\\PIPE", open_mode::kRead, h), kAccessDenied);
  EXPECT_EQ(Sys().OpenFile("C:\\PIPE", open_mode::kWrite, h), kAccessDenied);
  EXPECT_EQ(Sys().CreateFile("C:\\PIPE", 0, h), kAccessDenied);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(FilesTest, SameFileSeesThroughAliasesAndSpellings) {
  tree.File("My Documents/Report Final.txt", "x");
  tree.File("My Documents/other.txt", "y");
  bool same = false;
  // Every step of a path has to exist: SUB is missing, so the path fails although ".." would leave
  // it again at once.
  ASSERT_EQ(Sys().SameFile("C:\\MYDOCU~1\\REPORT~1.TXT",
                           "c:/my documents/SUB/../report final.TXT", same),
            kPathNotFound);
  // Alias against long name, other case, forward slashes and a "." step must all lead to one file.
  ASSERT_EQ(Sys().SameFile("C:\\MYDOCU~1\\REPORT~1.TXT", "c:/my documents/./report final.TXT",
                           same),
            kOk);
  EXPECT_TRUE(same);
  ASSERT_EQ(Sys().ChangeDirectory("C:\\MYDOCU~1"), kOk);
  ASSERT_EQ(Sys().SameFile("REPORT~1.TXT", "..\\MYDOCU~1\\OTHER.TXT", same), kOk);
  EXPECT_FALSE(same);
}

TEST_F(FilesTest, PrinterOutputGoesToTheConfiguredFileOrCommand) {
  Start("", {{"BV9_PRN", tree.Path("printed.txt")}});
  // The names share one output file and each open adds to its end, which gives three lines rather
  // than one.
  for (const char* device : {"PRN", "LPT1", "lpt9"}) {
    sys::Handle h;
    ASSERT_EQ(Sys().OpenFile(device, open_mode::kWrite, h), kOk) << device;
    uint32_t n;
    ASSERT_EQ(Sys().WriteFile(h, "line\n", 5, n), kOk);
    Sys().CloseFile(h);
  }
  EXPECT_EQ(Slurp(tree.Path("printed.txt")), "line\nline\nline\n");
  // Read, the printer's name is a file's name like any other: nothing there.
  sys::Handle h;
  EXPECT_EQ(Sys().OpenFile("PRN", open_mode::kRead, h), kFileNotFound);
  EXPECT_EQ(Sys().DeleteFile("C:\\PRN"), kFileNotFound);

  // After a leading "|" the rest is a shell command that receives the text on its standard input.
  // CloseFile has to wait for the command to end, or piped.txt might still be empty when it is
  // read.
  Start("", {{"BV9_PRN", "|cat > '" + tree.Path("piped.txt") + "'"}});
  ASSERT_EQ(Sys().CreateFile("PRN", 0, h), kOk);
  uint32_t n;
  ASSERT_EQ(Sys().WriteFile(h, "to lpr\n", 7, n), kOk);
  ASSERT_EQ(Sys().CloseFile(h), kOk);
  EXPECT_EQ(Slurp(tree.Path("piped.txt")), "to lpr\n");
}

// A listed entry is a file whatever its name: DOS device names read, write and delete as files,
// and no name reaches the terminal or nothing; only the printer's bare name prints.
TEST_F(FilesTest, DeviceNamesOfListedEntriesAreFiles) {
  Start("", {{"BV9_PRN", tree.Path("printed.txt")}});
  struct Case {
    const char* host;  // the entry's host name
    const char* typed;  // how it is named
    bool there;  // the entry is on the disk before
  };
  for (const Case& c :
       {Case{"con.log", "CON.LOG", true}, Case{"nul.txt", "C:\\NUL.TXT", true},
        Case{"prn.doc", "PRN.DOC", true}, Case{"lpt1.txt", "LPT1.TXT", true}, Case{"CON", "CON", true},
        Case{"NUL", "nul", true}, Case{"SUB/LPT1.TXT", "C:\\SUB\\LPT1.TXT", true},
        Case{"SUB/PRN", "C:\\SUB\\PRN", true}, Case{"SUB/NUL.DAT", "C:\\SUB\\NUL.DAT", false},
        Case{"AUX.TXT", "AUX.TXT", false}, Case{"CON.TXT", "CON.TXT", false}}) {
    SCOPED_TRACE(c.typed);
    // Where the entry is not there before, the write below must create it as a file under the
    // device's name.
    if (c.there) {
      tree.File(c.host, "data");
      EXPECT_EQ(ReadAll(c.typed), "data");
    }
    Write(c.typed, "new");
    EXPECT_EQ(Slurp(tree.Path(c.host)), "new");
    EXPECT_EQ(Sys().DeleteFile(c.typed), kOk);
    EXPECT_EQ(access(tree.Path(c.host).c_str(), F_OK), -1);
  }
  // The printer's file would exist by now if one of these names had reached the printer.
  EXPECT_EQ(access(tree.Path("printed.txt").c_str(), F_OK), -1);
}

TEST_F(FilesTest, APrinterCommandThatStopsReadingFailsThePrintingNotTheProgram) {
  struct Case {
    const char* command;
    sys::DosCode code;
  };
  // Ended without taking the text; not found by the shell; found but not runnable.
  tree.File("not-runnable", "x");
  // The last command is relative, so it counts on the process standing in the root of the tree
  // after Start().
  const Case cases[] = {{"|exit 0", kPrinterFailed},
                        {"|no-such-printer-command", kNoPrinterCommand},
                        {"|./not-runnable", kNoPrinterCommand}};
  for (const Case& c : cases) {
    Start("", {{"BV9_PRN", c.command}});
    sys::Handle h;
    ASSERT_EQ(Sys().OpenFile("PRN", open_mode::kWrite, h), kOk);
    ::usleep(100000);
    // A megabyte is more than a pipe normally holds (64 KB on Linux), so without a reader the
    // write cannot complete and WriteFile itself meets the failure. The pause above gives the
    // shell time to end first.
    std::string big(1 << 20, 'x');
    uint32_t n = 0;
    EXPECT_EQ(Sys().WriteFile(h, big.data(), static_cast<uint32_t>(big.size()), n), c.code)
        << c.command;
    // The close repeats the code, so a caller that looks only at the close still learns that
    // nothing was printed.
    EXPECT_EQ(Sys().CloseFile(h), c.code)
        << c.command;
  }
  // A command that is not there, given text that fits in the pipe: the close tells.
  Start("", {{"BV9_PRN", "|no-such-printer-command"}});
  sys::Handle h;
  ASSERT_EQ(Sys().OpenFile("PRN", open_mode::kWrite, h), kOk);
  uint32_t n = 0;
  EXPECT_EQ(Sys().WriteFile(h, "text\n", 5, n), kOk);
  EXPECT_EQ(Sys().CloseFile(h), kNoPrinterCommand);
}

// A terminal on which the user types Esc after a while.
struct EscAfter : sys::TerminalControl {
  explicit EscAfter(int ms) : at(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  void ReleaseTerminal() override {}
  void ReclaimTerminal() override {}
  // Stays true once the time has come, so a caller that asks late does not miss the key.
  bool EscTyped() override { return std::chrono::steady_clock::now() >= at; }
  std::chrono::steady_clock::time_point at;
};

TEST_F(FilesTest, EscGivesUpOnAPrinterCommandThatDoesNotFinish) {
  Start("", {{"BV9_PRN", "|sleep 20"}});
  // The 300 ms run from here, before the printer is opened, so the wait measured around the close
  // can be slightly shorter; the lower bound is 250 ms for that reason. The upper bound of three
  // seconds lies far below the 20 seconds of the sleep, which shows that the command was not
  // waited for.
  EscAfter esc(300);
  Sys().SetTerminalControl(&esc);
  sys::Handle h;
  ASSERT_EQ(Sys().OpenFile("PRN", open_mode::kWrite, h), kOk);
  uint32_t n = 0;
  EXPECT_EQ(Sys().WriteFile(h, "text\n", 5, n), kOk);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Sys().CloseFile(h), kPrinterFailed) << "the printing was not done";
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(3));
  // The system holds a plain pointer to a local object, so it must be taken back before esc goes
  // out of scope.
  Sys().SetTerminalControl(nullptr);
}

// The shell runs the printer command as its child: giving up must end that one too.
TEST_F(FilesTest, GivingUpOnAPrinterEndsTheCommandTheShellStarted) {
  const std::string pidFile = tree.Path("printer.pid");
  // The shell starts the sleep in the background, writes its process id from $! and waits. Ending
  // only the shell would leave the sleep running.
  Start("", {{"BV9_PRN", "|sleep 20 & echo $! > '" + pidFile + "'; wait"}});
  EscAfter esc(300);
  Sys().SetTerminalControl(&esc);
  sys::Handle h;
  ASSERT_EQ(Sys().OpenFile("PRN", open_mode::kWrite, h), kOk);
  EXPECT_EQ(Sys().CloseFile(h), kPrinterFailed);
  Sys().SetTerminalControl(nullptr);
  const pid_t printer = static_cast<pid_t>(std::atoi(Slurp(pidFile).c_str()));
  // An empty file makes atoi return 0, and kill with 0 would address the test's own process group.
  ASSERT_GT(printer, 0);
  // Signal 0 sends nothing and only asks whether the process exists. A killed process that nobody
  // has collected yet still exists, so its state is read as well, with Z for a zombie. The state
  // follows the command name in parentheses, which may itself contain ")", hence the search from
  // the right.
  auto ended = [printer] {
    if (::kill(printer, 0) != 0) return true;
    const std::string stat = Slurp("/proc/" + std::to_string(printer) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
  };
  // The process may take a moment to disappear after its signal, so this asks again every 20 ms
  // for up to three seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!ended() && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
  EXPECT_TRUE(ended()) << "the printer command " << printer << " still runs";
  if (!ended()) ::kill(printer, SIGKILL);
}

// A small file system of its own, where one is allowed (root): full of blocks, then of inodes.
TEST_F(FilesTest, AFullDiskIsDiskFullForReplacingAndCreating) {
  tree.Dir("full");
  const std::string dir = tree.Path("full");
  // The mount sets two separate limits, 64 KB of data and 8 inodes, and the test uses up one after
  // the other.
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=8") != 0) {
    GTEST_SKIP() << "no small file system can be mounted here";
  }
  Start();
  {
    std::ofstream filler(dir + "/filler", std::ios::binary);
    // 256 KB cannot fit, and the stream's error is ignored because a full disk is all that is
    // wanted. The end of the block closes the file.
    filler << std::string(256 * 1024, 'f');
  }
  EXPECT_EQ(Sys().ReplaceHostFile(dir + "/settings", std::string(8192, 's')), kDiskFull);
  ::unlink((dir + "/filler").c_str());
  sys::DosCode code = kOk;
  // The filler is gone, so there are free blocks and empty files need none: what runs out is
  // inodes. The mounted root takes one of the eight, so a create must fail long before the
  // twentieth turn, and the loop keeps that first failing code.
  for (int i = 0; i < 20 && code == kOk; ++i) {
    sys::Handle h;
    code = Sys().CreateFile("C:\\FULL\\F" + std::to_string(i), 0, h);
    if (code == kOk) Sys().CloseFile(h);
  }
  EXPECT_EQ(code, kDiskFull) << "no free inodes";
  ::umount2(dir.c_str(), MNT_DETACH);
}

TEST_F(FilesTest, HostFilesAreReplacedWholeWithTheirPermissions) {
  tree.File("prog", "old contents");
  ::chmod(tree.Path("prog").c_str(), 0750);
  ASSERT_EQ(Sys().ReplaceHostFile(tree.Path("prog"), "new contents"), kOk);
  std::string back;
  ASSERT_EQ(Sys().ReadHostFile(tree.Path("prog"), back), kOk);
  EXPECT_EQ(back, "new contents");
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("prog").c_str(), &st), 0);
  // A newly made file would get its mode from the umask, so 0750 has to be carried over from the
  // old one.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // 0x16 lists hidden entries too, so a leftover temporary file would appear beside PROG.
  EXPECT_EQ(Names("C:\\*.*", 0x16), std::vector<std::string>{"PROG"});

  // A read-only file stays as it is, also for root.
  ::chmod(tree.Path("prog").c_str(), 0550);
  EXPECT_EQ(Sys().ReplaceHostFile(tree.Path("prog"), "newer"), kAccessDenied);
  ASSERT_EQ(Sys().ReadHostFile(tree.Path("prog"), back), kOk);
  EXPECT_EQ(back, "new contents");
}

TEST_F(FilesTest, ASeekBeforeTheStartHasItsOwnCodeNotTheNoRoomCode) {
  sys::Handle h;
  ASSERT_EQ(Sys().CreateFile("C:\\SEEK.TXT", 0, h), kOk);
  int64_t pos = 0;
  const sys::DosCode code = Sys().SeekFile(h, -5, sys::SeekFrom::kStart, pos);
  EXPECT_EQ(code, kSeekError);
  // If the two codes shared a number, a caller could not tell a wrong position from a lack of
  // room.
  EXPECT_NE(code, fileops::code::kNoRoom);
  EXPECT_EQ(Sys().CloseFile(h), kOk);
}

// Runs `prepare`, then `body` with one system call failing with `error`, in a child whose exit
// status is the DOS code the body returns.
int WithFailingCall(long nr, int error, const std::function<int()>& prepare,
                    const std::function<int()>& body) {
  // A seccomp filter cannot be taken off again, so it is set only in a child. The child leaves
  // through _exit, which skips the exit handlers and static destructors it inherited from the test
  // program.
  const pid_t child = ::fork();
  if (child == 0) {
    // Runs before the filter is set, so its own calls still work. A non-zero result becomes the
    // exit status and `body` is not run.
    if (const int failed = prepare(); failed != 0) ::_exit(failed);
    // Loads the number of the system call and compares it with nr. On a match the next instruction
    // returns the error; otherwise the jump skips one and the call is allowed. From then on each
    // call of that number fails, not just the first.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without the first prctl the kernel refuses a filter to a process that lacks privileges.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
      ::_exit(250);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status keeps only eight bits, so codes must lie within 0 to 255. -1 stands for a child
  // that did not exit normally and cannot be mistaken for a code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FilesTest, CloseReportsWhatTheLastCloseAndTheStampSettingReport) {
  tree.File("A.TXT", "a");
  sys::Handle h = 0;
  // Builds the preparing step: open, optionally set a stamp, write one byte. 251 to 253 tell which
  // call failed and stay apart from the 250 of a filter that could not be set.
  auto writeWith = [this, &h](bool stamp) {
    return [this, stamp, &h] {
      if (Sys().OpenFile("C:\\A.TXT", open_mode::kReadWrite, h) != kOk) return 251;
      // The stamp of 2001-01-01 00:00:00. It makes the later close set the file's time.
      if (stamp && Sys().SetFileStamp(h, 0x2A210000) != kOk) return 252;
      uint32_t n = 0;
      return Sys().WriteFile(h, "b", 1, n) != kOk ? 253 : 0;
    };
  };
  // Runs in the child, where `prepare` has filled in h. The parent's h stays 0 and it has no file
  // open, so each of the runs below starts afresh.
  auto close = [this, &h] { return static_cast<int>(Sys().CloseFile(h)); };
  // The host may report a failed write only when the file is closed, so an error there must not be
  // swallowed.
  EXPECT_EQ(WithFailingCall(__NR_close, EIO, writeWith(false), close), kWriteFault);
  EXPECT_EQ(WithFailingCall(__NR_utimensat, EPERM, writeWith(true), close), kAccessDenied);
  // Here a call fails that closing does not depend on, which shows that the filter alone does not
  // change the result.
  EXPECT_EQ(WithFailingCall(__NR_getppid, EPERM, writeWith(true), close), kOk);
}

TEST_F(FilesTest, AReplacedFileKeepsItsOwnerSetIdBitsAndExtendedAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  tree.File("prog", "old contents");
  const std::string prog = tree.Path("prog");
  ASSERT_EQ(::chown(prog.c_str(), 65534, 65534), 0);  // nobody:nogroup
  // The mode is set after the owner, because a chown may clear the set-id bits.
  ASSERT_EQ(::chmod(prog.c_str(), 04755), 0);
  // Where the file system takes no user attributes, only the attribute checks at the end are left
  // out.
  const bool xattrs = ::setxattr(prog.c_str(), "user.DOSATTRIB", "0x4", 4, 0) == 0;
  ASSERT_EQ(Sys().ReplaceHostFile(prog, "new contents"), kOk);
  struct stat st;
  ASSERT_EQ(::stat(prog.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  EXPECT_EQ(Slurp(prog), "new contents");
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(prog.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
    EXPECT_STREQ(value, "0x4");
  }
}

TEST_F(FilesTest, AnOwnersOwnSetIdProgramKeepsItsBitsWhenReplaced) {
  tree.File("bin/prog", "old contents");
  const std::string bin = tree.Path("bin");
  const std::string prog = tree.Path("bin/prog");
  // Root writes keep set-id bits anyway: the save runs as an ordinary owner to show the fault.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // The other user has to pass through the root of the tree, and must own bin to create and
    // replace entries in it.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    ASSERT_EQ(::chown(bin.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(prog.c_str(), 65534, 65534), 0);
  }
  // Set-gid is tried only in the root run, where the file and the child both have group 65534. The
  // kernel drops that bit when an ordinary owner outside the file's group sets the mode.
  ASSERT_EQ(::chmod(prog.c_str(), asRoot ? 06755 : 04755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    sys::PosixSystem own(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", tree.root()}},
                                                       tree.root()});
    ::_exit(own.ReplaceHostFile(prog, "new contents") == kOk ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 2 means that the user could not be changed, 1 that the replacement was refused.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  ASSERT_EQ(::stat(prog.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, asRoot ? 06755u : 04755u);
  EXPECT_EQ(Slurp(prog), "new contents");
}

TEST_F(FilesTest, AFileWithTwoNamesIsNotSplitByAReplacement) {
  tree.File("prog", "old contents");
  // A second hard link to the same inode. Putting a new file under one name would leave the other
  // with the old contents, so the replacement is refused and both names must still share their
  // inode.
  ASSERT_EQ(::link(tree.Path("prog").c_str(), tree.Path("other").c_str()), 0);
  EXPECT_EQ(Sys().ReplaceHostFile(tree.Path("prog"), "new contents"), kAccessDenied);
  EXPECT_EQ(Slurp(tree.Path("prog")), "old contents");
  struct stat a, b;
  ASSERT_EQ(::stat(tree.Path("prog").c_str(), &a), 0);
  ASSERT_EQ(::stat(tree.Path("other").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST_F(FilesTest, AReplacementKilledHalfWayLeavesNothingBehind) {
  tree.File("bin/prog", "old contents");
  const std::string prog = tree.Path("bin/prog");
  // 64 MB take long enough to write that a kill can arrive in the middle.
  const std::string contents(64 << 20, 'x');
  // The kill comes 2 ms after the fork in the first round and 1.5 ms later in each round after it,
  // up to 18.5 ms, so it hits different stages of the replacement.
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sys::PosixSystem own(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", tree.root()}},
                                                         tree.root()});
      ::_exit(own.ReplaceHostFile(prog, contents) == kOk ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1500));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tree.Path("bin"))) {
      (void)e;
      ++entries;
    }
    // SIGKILL cannot be caught, so no clean-up code runs in the child. Unfinished data must
    // therefore not have a name in the directory while it is being written.
    ASSERT_EQ(entries, 1u) << "round " << round;
    const std::string now = Slurp(prog);
    // The kill may come before or after the new contents take the name, so both whole versions are
    // right; a shortened or mixed one is not.
    EXPECT_TRUE(now == "old contents" || now == contents) << "round " << round;
  }
}

}  // namespace
}  // namespace testing_support

namespace sys {
namespace {

class HostRename : public testing_support::SystemTest {};

TEST_F(HostRename, ANewHostNameGetsItsOwnAliasAndTheCurrentDirectoryFollowsIt) {
  tree.File("old dir/inner/a.txt", "a");
  // Starts below the directory that is renamed, so its alias is part of the current directory.
  auto& s = Start("old dir/inner");
  std::string alias;
  ASSERT_EQ(s.RenameHostName("C:\\" + AliasOf("old dir"), "New Dir", alias), dos::kOk);
  // The space cannot stay in a DOS name, so "New Dir" becomes NEWDIR with a number.
  EXPECT_EQ(alias, "NEWDIR~1");
  std::string dir;
  ASSERT_EQ(s.GetCurrentDirectory(0, dir), dos::kOk);
  EXPECT_EQ(dir, "NEWDIR~1\\INNER");
  std::string host;
  // A relative name must now lead through the new host name, or files could no longer be opened
  // from here.
  ASSERT_EQ(s.HostPathOf("A.TXT", host), dos::kOk);
  EXPECT_EQ(host, tree.Path("New Dir/inner/a.txt"));
  // The same name again does nothing; a name of 256 bytes or with a slash is no name.
  EXPECT_EQ(s.RenameHostName("C:\\NEWDIR~1", "New Dir", alias), dos::kOk);
  // Linux allows 255 bytes in a name, so this is the first length that is too long.
  EXPECT_EQ(s.RenameHostName("C:\\NEWDIR~1", std::string(256, 'n'), alias), dos::kAccessDenied);
  EXPECT_EQ(s.RenameHostName("C:\\NEWDIR~1", "a/b", alias), dos::kAccessDenied);
  EXPECT_EQ(s.RenameHostName("C:\\NOSUCH", "x", alias), dos::kFileNotFound);
}

}  // namespace
}  // namespace sys
