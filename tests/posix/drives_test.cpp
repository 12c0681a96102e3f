/*
 * Checks how a PosixSystem maps DOS drives, current directories and paths onto host directories,
 * by building a temporary tree, calling the DOS-style methods and comparing the results with the
 * host's own view. Most tests reach the system through Sys(); Start() sets another start directory
 * or BV9_DRIVE_ variables, after the entries they name are made. The system moves the real working
 * directory of the process, which ProcessCwd() reads back. Drive numbers come in two scales:
 * SelectDrive, CurrentDrive and DriveExists count C as 2, while GetCurrentDirectory and DiskFree
 * count it as 3 and take 0 for the current drive.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <climits>

#include "system_fixture.h"

namespace testing_support {
namespace {

using namespace sys::dos;

// A failed getcwd gives an empty string, so a comparison with a tree path fails instead of reading
// an unset buffer.
std::string ProcessCwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

class DrivesTest : public SystemTest {};

TEST_F(DrivesTest, ParentOfADriveRootStaysAtTheRoot) {
  tree.Dir("WORK/SUB");
  // The "?" shows that the empty string expected below was written by the call and not left over.
  std::string dir = "?";
  ASSERT_EQ(Sys().ChangeDirectory(".."), kOk);
  ASSERT_EQ(Sys().GetCurrentDirectory(0, dir), kOk);
  EXPECT_EQ(dir, "");
  // A ".." at the root changes nothing, so this walks root, root, WORK, root, root, WORK, SUB.
  ASSERT_EQ(Sys().ChangeDirectory("C:\\..\\..\\WORK\\..\\..\\WORK\\SUB"), kOk);
  ASSERT_EQ(Sys().GetCurrentDirectory(3, dir), kOk);
  EXPECT_EQ(dir, "WORK\\SUB");
  EXPECT_EQ(ProcessCwd(), tree.Path("WORK/SUB"));
  std::string canonical;
  // From WORK\SUB two of the four ".." reach the root and the other two stay there. No x.txt
  // exists: the name is worked out without needing the file.
  ASSERT_EQ(Sys().TrueName("..\\..\\..\\..\\x.txt", canonical), kOk);
  EXPECT_EQ(canonical, "C:\\X.TXT");
}

TEST_F(DrivesTest, FailedChangesLeaveTheDirectoryAlone) {
  tree.Dir("WORK");
  tree.File("FILE.TXT");
  ASSERT_EQ(Sys().ChangeDirectory("WORK"), kOk);
  // A missing directory, a plain file and an unknown drive share one code here, although
  // SelectDrive answers kInvalidDrive for an unknown drive.
  EXPECT_EQ(Sys().ChangeDirectory("C:\\NOSUCH"), kPathNotFound);
  EXPECT_EQ(Sys().ChangeDirectory("C:\\FILE.TXT"), kPathNotFound);
  EXPECT_EQ(Sys().ChangeDirectory("Q:\\"), kPathNotFound);
  std::string dir;
  ASSERT_EQ(Sys().GetCurrentDirectory(0, dir), kOk);
  EXPECT_EQ(dir, "WORK");
  // WORK is empty, so being the current directory is what protects it.
  EXPECT_EQ(Sys().RemoveDirectory("C:\\WORK"), kCurrentDirectory);
}

TEST_F(DrivesTest, TwoDrivesKeepTheirOwnCurrentDirectories) {
  tree.Dir("c/ONE");
  tree.Dir("d/TWO");
  // The working directory lies below both roots; the closer root wins.
  Start("d/TWO", {{"BV9_DRIVE_C", tree.Path("c")}, {"BV9_DRIVE_D", tree.Path("d")}});
  EXPECT_EQ(Sys().CurrentDrive(), 3);
  EXPECT_TRUE(Sys().DriveExists(2));
  EXPECT_TRUE(Sys().DriveExists(3));
  EXPECT_FALSE(Sys().DriveExists(4));
  std::string dir;
  ASSERT_EQ(Sys().GetCurrentDirectory(0, dir), kOk);
  EXPECT_EQ(dir, "TWO");
  // Naming another drive sets only that drive's own directory. The current drive and the process
  // stay put until SelectDrive moves them.
  ASSERT_EQ(Sys().ChangeDirectory("C:\\ONE"), kOk);
  EXPECT_EQ(Sys().CurrentDrive(), 3);
  EXPECT_EQ(ProcessCwd(), tree.Path("d/TWO"));
  ASSERT_EQ(Sys().SelectDrive(2), kOk);
  EXPECT_EQ(ProcessCwd(), tree.Path("c/ONE"));
  ASSERT_EQ(Sys().GetCurrentDirectory(4, dir), kOk);
  EXPECT_EQ(dir, "TWO");
  EXPECT_EQ(Sys().SelectDrive(4), kInvalidDrive);
  // 5 is drive E on this scale, the same drive that SelectDrive calls 4.
  EXPECT_EQ(Sys().GetCurrentDirectory(5, dir), kInvalidDrive);
  sys::DiskSpace space;
  EXPECT_EQ(Sys().DiskFree(5, space), kInvalidDrive);
  std::string canonical;
  EXPECT_EQ(Sys().TrueName("E:\\X", canonical), kInvalidDrive);
  // Moving between drives is not a rename.
  tree.File("c/ONE/A.TXT");
  // Both directories lie in one tree on one host file system, so the refusal has to come from the
  // drive letters, not from the host's rename.
  EXPECT_EQ(Sys().RenameFile("C:\\ONE\\A.TXT", "D:\\TWO\\A.TXT"), kNotSameDevice);
}

TEST_F(DrivesTest, ARelativeDriveRootIsFixedAtStartAndAMissingOneIsNoDrive) {
  tree.File("OTHER/x.txt");
  // This second OTHER is the trap: if the relative root were resolved again after the change to
  // C:\WORK, D: would point to this empty directory.
  tree.Dir("WORK/OTHER");
  Start("", {{"BV9_DRIVE_D", "OTHER"}, {"BV9_DRIVE_E", "NOWHERE"}});
  ASSERT_TRUE(Sys().DriveExists(3));
  EXPECT_FALSE(Sys().DriveExists(4));
  ASSERT_EQ(Sys().ChangeDirectory("C:\\WORK"), kOk);
  std::string host;
  ASSERT_EQ(Sys().HostPathOf("D:\\X.TXT", host), kOk);
  EXPECT_EQ(host, tree.Path("OTHER/x.txt"));
  // 0x16 is hidden (2), system (4) and directory (0x10), so a stray subdirectory would show up
  // too.
  EXPECT_EQ(Names("D:\\*.*", 0x16), (std::vector<std::string>{"X.TXT"}));
}

TEST_F(DrivesTest, AStartOutsideEveryDriveIsTheRootOfC) {
  tree.Dir("c");
  sys::PosixSystem s({{{"BV9_DRIVE_C", tree.Path("c")}}, "/"});
  EXPECT_EQ(s.CurrentDrive(), 2);
  std::string dir = "?";
  ASSERT_EQ(s.GetCurrentDirectory(0, dir), kOk);
  EXPECT_EQ(dir, "");
}

TEST_F(DrivesTest, PathsLongerThanEightyCharactersAreNotFound) {
  // 3 + 7 components of 12 characters: the DOS form has 93 characters.
  std::string host;
  // Each component, such as DIRECTOR.100, already has the 8.3 form, so its DOS name is as long as
  // its host name.
  for (int i = 0; i < 7; ++i) host += (i ? "/" : "") + std::string("DIRECTOR.") + std::to_string(100 + i);
  tree.Dir(host);
  // F.TXT goes into the sixth directory, not the seventh. The relative FindFirst at the end finds
  // it only if the start really fell back to that directory.
  tree.File(host.substr(0, host.rfind('/')) + "/F.TXT");
  Start(host);
  std::string dir;
  ASSERT_EQ(Sys().GetCurrentDirectory(0, dir), kOk);
  // Six names and five separators are 77 characters, and "C:\" makes exactly 80.
  EXPECT_EQ(dir.size(), 12u * 6 + 5) << "starts in the deepest directory that fits";
  std::string dos = "C:\\" + host;
  for (char& c : dos) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Sys().ChangeDirectory(dos), kPathNotFound);
  sys::Handle h;
  EXPECT_EQ(Sys().CreateFile(dos + "\\NEW.TXT", 0, h), kPathNotFound);
  sys::FindData found;
  EXPECT_EQ(Sys().FindFirst(dos + "\\*.*", 0x10, found), kPathNotFound);
  EXPECT_EQ(Sys().FindFirst("F.TXT", 0, found), kOk);
}

TEST_F(DrivesTest, DiskFreeReportsTheHostFileSystemIn64Bits) {
  sys::DiskSpace space;
  ASSERT_EQ(Sys().DiskFree(0, space), kOk);
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(tree.root().c_str(), &vfs), 0);
  EXPECT_EQ(space.bytesPerSector, 512u);
  uint64_t cluster = uint64_t{space.bytesPerSector} * space.sectorsPerCluster;
  // Sectors are 512 bytes, so a host fragment of 4096 bytes has to appear as 8 sectors per
  // cluster.
  EXPECT_EQ(cluster, vfs.f_frsize);
  EXPECT_EQ(space.totalClusters * cluster, uint64_t{vfs.f_blocks} * vfs.f_frsize);
  // Free space may change between the two calls, so it is only held against the total.
  EXPECT_LE(space.freeClusters, space.totalClusters);
}

TEST_F(DrivesTest, HostAndDosPathsMapBothWays) {
  tree.File("My Documents/readme.txt");
  std::string hostPath, dosPath;
  ASSERT_EQ(Sys().HostPathOf("C:\\MYDOCU~1\\README.TXT", hostPath), kOk);
  EXPECT_EQ(hostPath, tree.Path("My Documents/readme.txt"));
  ASSERT_EQ(Sys().DosPathOfHost(tree.Path("My Documents/readme.txt"), dosPath), kOk);
  EXPECT_EQ(dosPath, "C:\\MYDOCU~1\\README.TXT");
  // /proc/self exists on the host but lies below no drive root.
  EXPECT_EQ(Sys().DosPathOfHost("/proc/self", dosPath), kPathNotFound);
}

TEST_F(DrivesTest, AHostPathTooDeepForEightyCharactersIsRefusedBeforeItsAliasesAreMade) {
  std::string deep;
  // 39 letters and 38 separators are 77 characters, which with "C:\" fill the limit of 80. One
  // more "/a" makes 82.
  for (int i = 0; i < 39; ++i) deep += (i ? "/" : "") + std::string(1, 'a');
  tree.Dir(deep);
  std::string dosPath;
  ASSERT_EQ(Sys().DosPathOfHost(tree.Path(deep), dosPath), kOk);
  EXPECT_EQ(dosPath.size(), 80u);
  tree.Dir(deep + "/a");
  EXPECT_EQ(Sys().DosPathOfHost(tree.Path(deep + "/a"), dosPath), kPathNotFound);
  // One past: the last "a" as "ab" makes 81.
  const std::string past = deep.substr(0, deep.size() - 1) + "ab";
  tree.Dir(past);
  EXPECT_EQ(Sys().DosPathOfHost(tree.Path(past), dosPath), kPathNotFound);

  // About 289,000 characters of names that are not on the disk. The time limit below holds only if
  // the length is refused before work is done for each component.
  std::string huge = tree.root();
  for (int i = 0; i < 20000; ++i) huge += "/component" + std::to_string(i);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Sys().DosPathOfHost(huge, dosPath), kPathNotFound);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 200);
}

// Start-up reads the directories above the working directory only as far as each name on the
// way. Nothing may show it: the aliases, and the order and aliases of a later listing of such a
// directory, are those of a whole read.
TEST_F(DrivesTest, ADirectoryOnTheWayToTheStartIsNamedAsAWholeReadNamesIt) {
  // Names that share their first six letters get aliases that hang on the names before them;
  // more of them than one read of the directory brings.
  for (int i = 0; i < 300; ++i) tree.Dir("PARENT/longname " + std::to_string(i) + ".dir/sub");
  // The two lists run in step: hosts[i] and aliases[i] belong to the same entry, in listing order.
  struct Listed {
    std::vector<std::string> hosts, aliases;
  };
  auto list = [](sys::PosixSystem& s) {
    Listed l;
    sys::FindData found;
    for (auto code = s.FindFirst("C:\\PARENT\\*.*", 0x16, found); code == kOk;
         code = s.FindNext(found)) {
      if (found.name == "." || found.name == "..") continue;
      l.hosts.push_back(found.longName);
      l.aliases.push_back(found.name);
    }
    return l;
  };
  const Listed whole = list(Start());
  ASSERT_EQ(whole.hosts.size(), 300u);
  for (size_t at : {size_t{0}, size_t{5}, size_t{150}, size_t{299}}) {
    SCOPED_TRACE(whole.hosts[at]);
    sys::PosixSystem& s = Start("PARENT/" + whole.hosts[at] + "/sub");
    std::string dir;
    ASSERT_EQ(s.GetCurrentDirectory(0, dir), kOk);
    EXPECT_EQ(dir, "PARENT\\" + whole.aliases[at] + "\\SUB");
    // Start-up has already named one entry of PARENT by now. That partial result must neither
    // shorten this listing nor number its aliases differently.
    const Listed later = list(s);
    EXPECT_EQ(later.hosts, whole.hosts);
    EXPECT_EQ(later.aliases, whole.aliases);
  }
}

TEST_F(DrivesTest, TheProgramFileIsNamedAsResolvingItsLinkNamesIt) {
  char real[PATH_MAX];
  ASSERT_NE(::realpath("/proc/self/exe", real), nullptr);
  EXPECT_EQ(Sys().ProgramHostPath(), real);
}

TEST_F(DrivesTest, ClockAndEnvironmentSpeakDos) {
  tree.File("bin/tool");
  // A PATH part outside the drives is dropped, SHELL appears as COMSPEC, and a value that is no
  // such path passes unchanged.
  Start("", {{"PATH", tree.Path("bin") + ":/nowhere-on-a-drive"},
             {"SHELL", tree.Path("bin/tool")},
             {"EDITOR", "vi"}});
  EXPECT_EQ(Sys().GetEnv("PATH"), "C:\\BIN");
  EXPECT_EQ(Sys().GetEnv("COMSPEC"), "C:\\BIN\\TOOL");
  EXPECT_EQ(Sys().GetEnv("EDITOR"), "vi");
  EXPECT_EQ(Sys().GetEnv("NOPE"), "");
  Sys().SetClock([] { return int64_t{951782400}; });  // 2000-02-29 00:00 UTC
  sys::DateTime now = Sys().Now();
  // Now() gives local time, so the expected fields come from localtime_r: west of Greenwich this
  // moment is still 28 February.
  time_t t = 951782400;
  struct tm local;
  localtime_r(&t, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.day, local.tm_mday);
  EXPECT_EQ(now.dayOfWeek, local.tm_wday);
}

// A drive's current directory names the directory, not its old spelling: renaming it or a
// directory above it takes the current directory along, and a sibling that only begins alike is
// left where it was.
TEST_F(DrivesTest, CurrentDirectoriesFollowARenamedDirectory) {
  struct Case {
    const char* cwd;
    const char* from;
    const char* to;
    const char* expected;
  };
  // In the second row only the front part OLD is replaced and SUB is kept. OLDER catches a
  // comparison of bare characters without a separator, and in the last row OLD moves into the
  // current directory, which itself keeps its name.
  const Case cases[] = {
      {"OLD", "C:\\OLD", "C:\\NEW", "NEW"},
      {"OLD\\SUB", "C:\\OLD", "C:\\NEW", "NEW\\SUB"},
      {"OLD\\SUB", "C:\\OLD\\SUB", "C:\\OTHER\\SUB", "OTHER\\SUB"},
      {"OLDER", "C:\\OLD", "C:\\NEW", "OLDER"},
      {"OTHER", "C:\\OLD", "C:\\OTHER\\OLD", "OTHER"},
  };
  for (const Case& c : cases) {
    // A rename changes the tree, so each case gets its own tree and system.
    TempTree fresh;
    fresh.Dir("OLD/SUB");
    fresh.Dir("OLDER");
    fresh.Dir("OTHER");
    sys::PosixSystem dos({{{"BV9_DRIVE_C", fresh.root()}}, fresh.root()});
    ASSERT_EQ(dos.ChangeDirectory(std::string("C:\\") + c.cwd), kOk) << c.cwd;
    ASSERT_EQ(dos.RenameFile(c.from, c.to), kOk) << c.from;
    std::string dir;
    ASSERT_EQ(dos.GetCurrentDirectory(3, dir), kOk);
    EXPECT_EQ(dir, c.expected) << c.cwd << " after " << c.from << " -> " << c.to;
    std::string canonical;
    // Relative paths must still resolve from the renamed directory, not only print the right name.
    EXPECT_EQ(dos.TrueName(".", canonical), kOk) << c.cwd;
  }
}

}  // namespace
}  // namespace testing_support
