/*
 * Checks the path functions: expanding, splitting, shortening and upper-casing names, and testing
 * whether files and directories exist. Most tests run on two temporary trees mapped as C: and D:,
 * each with its own current directory, because a name such as "d:x" depends on both. Many of the
 * functions rewrite the string they are given, so the tables pair an input with the text expected
 * in its place. Functions that have to look into a directory are also checked for leaving the
 * current drive and directories where they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "base/program.h"
#include "base/settings.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "support/test_program.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace paths {
namespace {

using testing_support::TempTree;

// A base of its own so that the directories are on disk before the program starts. The members c
// and d are built before the constructor body runs, which then fills them.
struct Trees {
  Trees() {
    for (const char* dir : {"work/sub/dir", "dos", "temp", "hid"}) c.Dir(dir);
    d.Dir("data");
    c.File("autoexec.bat", "@echo off\r\n");
    c.File("work/readme.txt", "text");
    c.File("hid/.secret", "hidden by its dot");
  }
  TempTree c;
  TempTree d;
};

// C: current with C:\WORK as its directory; D:\DATA the current directory of D:.
struct TwoDrives : Trees, testing_support::TestProgram {
  // Bases are built in the order they are listed, so Trees has to come before TestProgram: the
  // roots are read here, and the starting directory work must already exist. The names are lower
  // case on the host and appear in upper case as DOS paths.
  TwoDrives()
      : testing_support::TestProgram({{{"BV9_DRIVE_C", c.root()}, {"BV9_DRIVE_D", d.root()}}, c.root() + "/work"}) {
    // Sets the directory that D: remembers without making D: the current drive.
    EXPECT_EQ(system.ChangeDirectory("D:\\DATA"), 0);
  }

  // Takes a copy, since FullPath writes its result over its argument. Literals can then be passed
  // directly.
  std::string Full(std::string path) {
    FullPath(p, path);
    return path;
  }

  // The current drive and the current directories of C: and D:, to show nothing moved.
  std::string Where() {
    std::string cdir, ddir;
    // Numbers here count from 1 for A, so 3 is C: and 4 is D:, whereas CurrentDrive counts from 0.
    // At the start the text reads "C C:\WORK D:\DATA".
    system.GetCurrentDirectory(3, cdir);
    system.GetCurrentDirectory(4, ddir);
    return std::string(1, static_cast<char>('A' + system.CurrentDrive())) + " C:\\" + cdir +
           " D:\\" + ddir;
  }

};

struct StringCase {
  const char* in;
  const char* out;
};

TEST(FullPath, ExpandsAgainstTheCurrentDirectoriesOfEachDrive) {
  TwoDrives t;
  // A drive without a backslash starts from that drive's own directory, so "d:x" gives D:\DATA\X
  // while "d:\" gives the root. Going up from a root stays there, and a trailing backslash is
  // dropped except after a root.
  const StringCase cases[] = {
      {"", "C:\\WORK"},
      {".", "C:\\WORK"},
      {"..", "C:\\"},
      {"d:", "D:\\DATA"},
      {"d:\\", "D:\\"},
      {"d:x", "D:\\DATA\\X"},
      {"sub\\\\dir\\", "C:\\WORK\\SUB\\DIR"},
      {"C:\\DOS\\..\\TEMP", "C:\\TEMP"},
      {"C:\\..", "C:\\"},
      {"C:\\DOS\\..\\..", "C:\\"},
      {"\\\\", "C:\\"},
      {"\\dos", "C:\\DOS"},
      {"c:\\work\\.\\x", "C:\\WORK\\X"},
      {"a/b", "C:\\WORK\\A/B"},  // only the backslash separates
      {"  readme.txt  ", "C:\\WORK\\README.TXT"},
  };
  // The quotes in the message make empty input and surrounding blanks visible.
  for (const auto& c : cases) EXPECT_EQ(t.Full(c.in), c.out) << "'" << c.in << "'";
}

TEST(FullPath, NetworkFormsGiveEmptyWithoutANetworkClient) {
  TwoDrives t;
  EXPECT_EQ(t.Full("\\\\SRV\\VOL\\X"), "");
  // More than one letter before the colon makes this a volume name, not a drive. An empty result
  // tells the caller that there is no usable path.
  EXPECT_EQ(t.Full("SYS:PUBLIC"), "");
  std::string form = "\\\\SRV";
  NetWareForm(t.p, form);
  EXPECT_EQ(form, "");
  EXPECT_EQ(NetServerName(t.p), "");
}

TEST(NetPathName, ADrivePathGoesThroughTheSystemsCanonicalName) {
  TwoDrives t;
  std::string path = "c:\\work\\";
  NetPathName(t.p, path);
  EXPECT_EQ(path, "C:\\WORK");
  std::string drive = "C:\\work\\readme.txt";
  // Despite its name, NetWareForm keeps a drive path in drive form and only brings it to its full
  // upper-case spelling.
  NetWareForm(t.p, drive);
  EXPECT_EQ(drive, "C:\\WORK\\README.TXT");
}

TEST(TrueName, IsEmptyForAnUnknownDrive) {
  TwoDrives t;
  std::string path = "Q:\\X";
  // The unknown drive is reported by emptying the string, as there is no code to return.
  TrueName(t.p, path);
  EXPECT_EQ(path, "");
}

TEST(StringRules, TrimSeparatorsAndSplitWords) {
  struct Case {
    void (*op)(std::string&);
    const char* in;
    const char* out;
  };
  // A root keeps its backslash although it is three characters long. CollapseBackslashes also
  // trims blanks and control characters at both ends, and keeps a leading pair only when a name
  // follows it. AddBackslash leaves a bare drive alone, since "C:\" would mean the root and not
  // the drive's current directory, and turns empty text into ".".
  const Case cases[] = {
      {StripBackslash, "C:\\", "C:\\"},
      {StripBackslash, "\\", "\\"},
      {StripBackslash, "C:", "C:"},
      {StripBackslash, "A\\", "A\\"},  // two characters or fewer stay
      {StripBackslash, "C:\\DOS\\", "C:\\DOS"},
      {CollapseBackslashes, "\\\\SRV\\\\VOL", "\\\\SRV\\VOL"},
      {CollapseBackslashes, "C:\\\\DOS", "C:\\DOS"},
      {CollapseBackslashes, " \\\\ ", "\\"},
      {CollapseBackslashes, "\x01 C:\\\\\\X\t", "C:\\X"},
      {AddBackslash, "C:", "C:"},
      {AddBackslash, "C:\\", "C:\\"},
      {AddBackslash, "C:\\DOS", "C:\\DOS\\"},
      {AddBackslash, "", "."},
      {UpcaseStr, "abc xyz", "ABC XYZ"},
      {UpcaseStr, "\x81\x82\x84\x86\x87\x91\x94\xA4", "\x9A\x45\x8E\x8F\x80\x92\x99\xA5"},
      {UpcaseStr, "\x8E\x9B\xA5\xA6\xE1", "\x8E\x9B\xA5\xA6\xE1"},  // no change outside table
  };
  for (const auto& c : cases) {
    // The functions work in place, so each case needs a string of its own to change.
    std::string s = c.in;
    c.op(s);
    EXPECT_EQ(s, c.out) << "'" << c.in << "'";
  }
}

TEST(ShownPath, KeepsAPathThatFitsAndCutsALongerOneToItsDriveAndEnd) {
  struct Case {
    const char* path;
    int room;
    const char* shown;
  };
  // Whole parts are kept from the end as long as they fit. With room 20, "C:\..." takes 6 and
  // \OF\MANY\PARTS takes 14, which fills it exactly; \PATH would need 5 more.
  const Case cases[] = {
      {"C:\\WORK", 20, "C:\\WORK"},
      {"C:\\WORK\\REPORTS", 16, "C:\\WORK\\REPORTS"},
      {"C:\\WORK\\REPORTS", 14, "C:\\...\\REPORTS"},
      {"C:\\A\\VERY\\LONG\\PATH\\OF\\MANY\\PARTS", 20, "C:\\...\\OF\\MANY\\PARTS"},
      {"C:\\WORK\\REPORTS", 6, "C:\\..."},
      {"C:\\WORK\\REPORTS", 0, "C:\\..."},
  };
  for (const Case& c : cases) {
    const std::string shown = ShownPath(c.path, c.room);
    EXPECT_EQ(shown, c.shown) << c.path << " in " << c.room;
    // "C:\..." is the shortest result for a path that does not fit, so with less room than 6 the
    // text is longer than asked for.
    if (c.room >= 6) {
      EXPECT_LE(shown.size(), static_cast<std::size_t>(c.room)) << c.path;
    }
  }
}

TEST(NextWord, SplitsAtTheFirstSpaceOnlyAndUpperCasesTheWord) {
  std::string word;
  // Commas and tabs stay in the word. Blanks before the word and around the remainder go, but the
  // double blank inside the remainder is kept.
  std::string s = "  copy,a\tb  rest of  it ";
  NextWord(word, s);
  EXPECT_EQ(word, "COPY,A\tB");
  EXPECT_EQ(s, "rest of  it");
  s = "last";
  NextWord(word, s);
  EXPECT_EQ(word, "LAST");
  EXPECT_EQ(s, "");
  // With nothing left the word becomes empty, which lets a loop over the words know where to stop.
  NextWord(word, s);
  EXPECT_EQ(word, "");
}

TEST(SplitPathMask, SplitsEntriesIntoDirectoryAndMask) {
  TwoDrives t;
  struct Case {
    const char* spec;
    const char* dir;
    const char* mask;
    uint8_t code;
  };
  // A name that is an existing directory is taken whole, with *.* as its mask; otherwise the last
  // part becomes the mask. Code 3 means that the directory is missing, and directory and mask are
  // filled in even then. An unknown drive gives 3 as well.
  const Case cases[] = {
      {"*.PAS", "C:\\WORK", "*.PAS", 0},
      {"C:\\WORK", "C:\\WORK", "*.*", 0},
      {"", "C:\\WORK", "*.*", 0},
      {"C:\\AUTOEXEC.BAT", "C:\\", "AUTOEXEC.BAT", 0},
      {"d:*.txt", "D:\\DATA", "*.TXT", 0},
      {"C:\\NOSUCH\\*.PAS", "C:\\NOSUCH", "*.PAS", 3},
      {"Q:\\X", "Q:\\", "X", 3},
  };
  const std::string before = t.Where();
  for (const auto& c : cases) {
    std::string dir, mask;
    // A value that none of the cases expects, so a code left unwritten would show up.
    uint8_t code = 99;
    SplitPathMask(t.p, c.spec, dir, mask, code);
    EXPECT_EQ(dir, c.dir) << c.spec;
    EXPECT_EQ(mask, c.mask) << c.spec;
    EXPECT_EQ(code, c.code) << c.spec;
    EXPECT_EQ(t.Where(), before) << c.spec;
  }
}

TEST(CheckDir, ReportsTheCodeAndLeavesDrivesAndDirectoriesAsTheyWere) {
  TwoDrives t;
  const std::string before = t.Where();
  struct Case {
    const char* in;
    uint8_t code;
    const char* out;  // nullptr: whatever the check leaves
  };
  // The path is expanded in place even when the check fails: a file is no directory and gives 3,
  // yet its full name comes back.
  const Case cases[] = {
      {"d:", 0, "D:\\DATA"},
      {"\\dos", 0, "C:\\DOS"},
      {"readme.txt", 3, "C:\\WORK\\README.TXT"},
      {"Q:\\", 3, nullptr},
  };
  for (const Case& c : cases) {
    std::string path = c.in;
    uint8_t code = 99;
    CheckDir(t.p, path, code);
    EXPECT_EQ(code, c.code) << c.in;
    if (c.out) {
      EXPECT_EQ(path, c.out) << c.in;
    }
    EXPECT_EQ(t.Where(), before) << c.in;
  }
  // A failed check comes back only through its code and leaves nothing pending in the shared
  // report code.
  EXPECT_EQ(t.p.state.dos.ReportCode, 0);
}

TEST(CheckDir, TheDirectoryItIsInIsCheckedWhereItStandsNow) {
  TwoDrives t;
  const std::string before = t.Where();
  std::string path = ".";
  uint8_t code = 99;
  CheckDir(t.p, path, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(path, "C:\\WORK");
  EXPECT_EQ(t.Where(), before);
  // Gone since: it is missing, the program still names it, and children start at the root.
  ASSERT_EQ(::chdir("/"), 0);
  // Only the name goes, while the directory itself lives on. The check must therefore look the
  // path up again to find it missing.
  std::filesystem::rename(t.c.Path("work"), t.c.Path("gone"));
  path = ".";
  CheckDir(t.p, path, code);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(t.Where(), before);
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The process stood at the host's root before the check, so only the check can have moved it
  // here. getcwd gives a path with links resolved, hence the canonical form of the root.
  EXPECT_EQ(std::string(cwd), std::filesystem::canonical(t.c.root()).string());
}

TEST(DirExists, IsTrueOnlyForDirectories) {
  TwoDrives t;
  const std::string before = t.Where();
  EXPECT_TRUE(DirExists(t.p, "C:\\WORK\\SUB"));
  EXPECT_TRUE(DirExists(t.p, ".."));
  EXPECT_TRUE(DirExists(t.p, "d:"));
  EXPECT_TRUE(DirExists(t.p, "D:\\"));
  EXPECT_FALSE(DirExists(t.p, "readme.txt"));
  EXPECT_FALSE(DirExists(t.p, "C:\\NOSUCH"));
  EXPECT_FALSE(DirExists(t.p, "Q:\\"));
  EXPECT_FALSE(DirExists(t.p, "\\\\SRV\\VOL"));
  EXPECT_EQ(t.Where(), before);
}

TEST(FileExists, KnowsDevicesAndFindsFilesButNotDirectories) {
  TwoDrives t;
  struct Case {
    const char* name;
    bool exists;
  };
  // Device names count as existing without any file, with or without an extension, but only in
  // upper case, and LPT needs a digit from 1 to 9. Wildcards are accepted and hidden files count,
  // while a directory does not.
  const Case cases[] = {
      {"PRN", true},           {"CON", true},        {"LPT1.TXT", true},
      {"LPT9", true},          {"LPT0", false},      {"LPT", false},
      {"prn", false},          {"README.TXT", true}, {"C:\\AUTOEXEC.BAT", true},
      {"C:\\HID\\*.*", true},  // the only entry is hidden
      {"C:\\WORK", false},     {"C:\\WORK\\SUB", false},
      {"NOSUCH.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(t.p, c.name), c.exists) << c.name;
  FileExists(t.p, "NOSUCH.TXT");
  // The error of the last search stays readable after a miss, and the next hit sets it back to 0.
  EXPECT_NE(t.p.state.dos.LastDosError, 0);
  FileExists(t.p, "README.TXT");
  EXPECT_EQ(t.p.state.dos.LastDosError, 0);
  EXPECT_EQ(t.p.state.dos.ReportCode, 0);
}

TEST(FileExists, ANameLongerThanEightyIsNotCutToAnExistingFile) {
  TwoDrives t;
  // C:\WORK\DDDDDDDD\... with a file whose full name is exactly 80 characters.
  std::string host = "work";
  std::string dos = "C:\\WORK";
  // C:\WORK has 7 characters, seven parts add 9 each and \ABCDE.TXT adds 10: 7 + 63 + 10 = 80.
  for (int i = 0; i < 7; ++i) {
    host += "/dddddddd";
    dos += "\\DDDDDDDD";
  }
  t.c.File(host + "/abcde.txt", "x");
  dos += "\\ABCDE.TXT";
  ASSERT_EQ(dos.size(), 80u);
  EXPECT_TRUE(FileExists(t.p, dos));
  // Cut to 80 characters, this name would be the file that exists. It has to fail as a path that
  // is not found instead.
  EXPECT_FALSE(FileExists(t.p, dos + "Z"));
  EXPECT_EQ(t.p.state.dos.LastDosError, 3);
}

TEST(PlainFileExists, CountsOnlyFiles) {
  TwoDrives t;
  EXPECT_TRUE(PlainFileExists(t.p, "C:\\AUTOEXEC.BAT"));
  EXPECT_FALSE(PlainFileExists(t.p, "C:\\WORK"));
  // An empty name is simply no file, and does not stand for the current directory as it does in
  // FullPath.
  EXPECT_FALSE(PlainFileExists(t.p, ""));
  EXPECT_FALSE(PlainFileExists(t.p, "C:\\NOSUCH.EXE"));
  // The answer is no both for a letter without a tree and for a mapped drive, whichever case the
  // letter has.
  EXPECT_FALSE(IsPhantomDrive(t.p, 'a'));
  EXPECT_FALSE(IsPhantomDrive(t.p, 'C'));
}

}  // namespace
}  // namespace paths
