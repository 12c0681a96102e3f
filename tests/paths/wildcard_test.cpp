#include <gtest/gtest.h>

#include <string>

#include "base/program.h"
#include "base/settings.h"
#include "paths/dir_stack.h"
#include "paths/wildcard.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "support/test_program.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace paths {
namespace {

struct MaskCase {
  const char* name;
  const char* masks;
  bool matches;
};

struct HostMaskCase {
  const char* alias;
  const char* host;
  const char* masks;
  bool matches;
};

// The host name is split at its last dot and matched whole, letter case ignored; the alias
// keeps its own rules, so an entry matches when either does.
TEST(MatchMasks, AnEntryMatchesByItsAliasOrByItsHostName) {
  const HostMaskCase cases[] = {
      {"LIBREO~1.DES", "libreoffice-calc.desktop", "*.DESKTOP", true},
      {"LIBREO~1.DES", "libreoffice-calc.desktop", "*.DES", true},  // by the alias
      {"LIBREO~1.DES", "libreoffice-calc.desktop", "LIBREOFFICE-*.DESKTOP", true},
      {"LIBREO~1.DES", "libreoffice-calc.desktop", "*.DESK", false},
      {"ARCHIV~1.GZ", "archive.tar.gz", "*.GZ", true},
      {"ARCHIV~1.GZ", "archive.tar.gz", "*.TAR", false},
      {"MYREPO~1.TXT", "My Report (final).txt", "MY*.*", true},
      {"MYREPO~1.TXT", "My Report (final).txt", "MY*", false},  // no extension, as DOS has it
      {"MYREPO~1.TXT", "My Report (final).txt", "*.MD", false},
      {"README~1.MD", "README.md", "*.MD", true},
      {"README~1.MD", "ReadMe.Md", "README.MD", true},  // differs only in case
      {"XBER~1.TXT", "\xc3\x9c" "ber.txt", "\x9a*.TXT", true},  // Über, the mask in the code page
      {"__~1.TXT", "\xe6\x97\xa5\xe6\x9c\xac.txt", "??.TXT", true},  // 日本.txt: two characters
      {"BASHRC~1", ".bashrc", "*.BASHRC", true},
      {"BASHRC~1", ".bashrc", "*", true},  // by the alias, which has no extension
      {"X86_64~1", "x86_64-linux-gnu-gcc", "X86_64-*", true},
      {"X86_64~1", "x86_64-linux-gnu-gcc", "*.*", true},
      {"X86_64~1", "x86_64-linux-gnu-gcc", "*GCC", true},  // the first asterisk: any run
      {"X86_64~1", "x86_64-linux-gnu-gcc", "*G++", false},
      {"A.TXT", "", "*.MD", false},  // no host name of its own: the alias alone
  };
  for (const HostMaskCase& c : cases) {
    EXPECT_EQ(MatchMasks(c.alias, c.host, c.masks), c.matches)
        << c.alias << " / " << c.host << " / " << c.masks;
  }
}

TEST(MatchMasks, FollowsTheListsOwnRulesNotTheDirectorySearch) {
  const MaskCase cases[] = {
      {"A.PAS", "*.PAS *.INC", true},
      {"B.INC", "*.PAS *.INC", true},
      {"C.PA", "*.PAS *.INC", false},
      {"README", "*", true},
      {"A.TXT", "*", false},
      {"README", "*.", true},
      {"A.TXT", "*.", false},
      {"A.TXT", "*.*", true},
      {"README", "*.*", true},
      {"AB.C", "??.C", true},
      {"A.C", "??.C", false},  // a question mark is exactly one character
      {"A", "A?", false},
      {"AB.X", "A*B.*", true},
      {"AXXB.Y", "A*B.*", true},
      {"AXXC.Y", "A*B.*", false},
      {"A*B.TXT", "A*B*.TXT", false},  // the second asterisk only matches an asterisk
      {"AB*.TXT", "A*B*.TXT", true},
      {"LETTER.TXT", "letter.txt", true},  // masks are upper-cased as they are taken
      {"A.TXT", "A.TXT,B.TXT", false},     // commas do not separate
      {"B.TXT", "  X.Y   B.TXT  ", true},
      {"", "", true},
      {"A.TXT", "", false},
      {"ABCDEFGH.T", "ABCDEFGHIJ.T", true},  // a mask part is cut to eight characters
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MatchMasks(c.name, c.masks), c.matches) << c.name << " against " << c.masks;
  }
}

TEST(MatchPart, TheFirstAsteriskStandsForAnyRunIncludingNone) {
  EXPECT_TRUE(MatchPart("AB", "AB*"));
  EXPECT_TRUE(MatchPart("", "*"));
  EXPECT_FALSE(MatchPart("", "?"));
  EXPECT_TRUE(MatchPart("ABC", "?B?"));
}

struct DriveTrees {
  testing_support::TempTree c, d;
};

struct TwoDrives : DriveTrees, testing_support::TestProgram {
  TwoDrives()
      : testing_support::TestProgram({{{"BV9_DRIVE_C", c.root()}, {"BV9_DRIVE_D", d.root()}}, c.root()}) {
    for (const char* dir : {"docs", "old/docs", "tp", "tp/sub", "tpx"}) c.Dir(dir);
    d.Dir("docs");
  }
  void Enter(const std::string& dir) {
    ChangeDir(p, dir);
    ASSERT_EQ(p.state.CurrentPath, dir);
  }
};

TEST(MatchesSpec, NeedsTheDriveAndTheDirectoryWithinTheCurrentPath) {
  TwoDrives t;
  const std::string spec = "C:\\DOCS\\*.TXT";
  t.Enter("C:\\DOCS");
  EXPECT_TRUE(MatchesSpec(t.p, "LETTER.TXT", spec));
  EXPECT_FALSE(MatchesSpec(t.p, "LETTER.DOC", spec));
  t.Enter("C:\\OLD\\DOCS");
  EXPECT_TRUE(MatchesSpec(t.p, "LETTER.TXT", spec));
  t.Enter("D:\\DOCS");
  EXPECT_FALSE(MatchesSpec(t.p, "LETTER.TXT", spec));
  // Without a drive the directory is taken on the current drive.
  EXPECT_TRUE(MatchesSpec(t.p, "LETTER.TXT", "\\DOCS\\*.TXT"));
  // Without a directory it holds everywhere.
  EXPECT_TRUE(MatchesSpec(t.p, "LETTER.TXT", "*.TXT"));
}

TEST(MatchesSpec, ADirectoryAcceptsEveryPathThatContainsIt) {
  TwoDrives t;
  for (const char* dir : {"C:\\TP", "C:\\TP\\SUB", "C:\\TPX"}) {
    t.Enter(dir);
    EXPECT_TRUE(MatchesSpec(t.p, "A.PAS", "C:\\TP\\*.PAS")) << dir;
  }
  t.Enter("C:\\DOCS");
  EXPECT_FALSE(MatchesSpec(t.p, "A.PAS", "C:\\TP\\*.PAS"));
}

}  // namespace
}  // namespace paths
