#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "posix/aliases.h"
#include "system_fixture.h"

namespace testing_support {
namespace {

using sys::dos::kFileNotFound;
using sys::dos::kOk;

struct AliasCase {
  std::vector<std::string> hostNames;
  std::string name;
  std::string alias;
};

// The table gives, name after name, what one lookup of the short form and then MakeAlias give.
TEST(AliasRules, ATableGivesWhatTheShortFormAndMakeAliasGiveNameByName) {
  std::vector<std::string> names = {
      "readme.txt", "README.TXT", "Readme.Txt", "readme.txt", "ABCDEFGH.IJK", "abcdefghi.jk",
      "abcdefgh.ijkl", "a.b.c", "a..b", "x.", ".x", ".", "..x", "NOEXT", "noext", "has space",
      "TAB\tNAME", "del\x7f.txt", "\x01.txt", "caf\xC3\xA9.txt", "CAF\xC3\x89.TXT",
      "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5.txt", "bad\xFF.txt", "\xC3", "12345678.123",
      "~1", "A~1.TXT", "[x].txt", "a+b.c", "$%'-_@~.!(){", "^#&`.txt", "FILE0001.TXT",
      "file0001.txt", "File0001.Txt", "archive.tar.gz", "archive.tar.bz2", "ARCHIV~1.GZ"};
  for (int i = 0; i < 40; ++i) names.push_back("My Documents " + std::to_string(i));
  for (int i = 0; i < 30; ++i) names.push_back("longer name number " + std::to_string(i) + ".html");
  for (int i = 0; i < 12; ++i) names.push_back("f" + std::string(static_cast<size_t>(i), 'x') + ".t");
  for (int i = 0; i < 300; ++i) names.push_back("file" + std::to_string(1000 + i) + ".txt");

  // A name at a time, each takes what is free; in one batch, the names that are their own 8.3
  // form take it first and the generated aliases step around them, as VFAT gives them.
  auto model = [&names](bool shortFirst) {
    std::map<std::string, std::string> want;
    std::set<std::string> taken;
    auto isTaken = [&taken](const std::string& a) { return taken.count(a) != 0; };
    for (int pass = shortFirst ? 0 : 1; pass < 2; ++pass) {
      for (const std::string& name : names) {
        const std::string form = sys::ShortFormOf(name);
        if (want.count(name) || (pass == 0 && form.empty())) continue;
        const std::string alias =
            !form.empty() && !isTaken(form) ? form : sys::MakeAlias(name, isTaken);
        want[name] = alias;
        taken.insert(alias);
      }
    }
    return want;
  };
  // In one batch and a name at a time, so that the indexes grow on the way too.
  sys::AliasTable::Dir whole, single;
  sys::AliasTable::Add(whole, names);
  for (const std::string& name : names) sys::AliasTable::Add(single, std::vector<std::string>{name});
  const auto batch = model(true), oneByOne = model(false);
  EXPECT_NE(batch, oneByOne);  // ARCHIV~1.GZ keeps its own form only in the batch
  EXPECT_EQ(batch.at("ARCHIV~1.GZ"), "ARCHIV~1.GZ");
  for (const auto& [name, alias] : batch) {
    EXPECT_EQ(whole.AliasOfHost(name), alias) << name;
    EXPECT_EQ(whole.FindAlias(alias), whole.FindHost(name)) << name;
  }
  for (const auto& [name, alias] : oneByOne) EXPECT_EQ(single.AliasOfHost(name), alias) << name;
  EXPECT_EQ(whole.size(), batch.size());
}

TEST(AliasRules, HostNamesGetTheirShortFormOrAVfatAlias) {
  const AliasCase cases[] = {
      {{"readme.txt"}, "readme.txt", "README.TXT"},
      {{"My Documents"}, "My Documents", "MYDOCU~1"},
      {{".bashrc"}, ".bashrc", "BASHRC~1"},
      {{"archive.tar.gz"}, "archive.tar.gz", "ARCHIV~1.GZ"},
      {{"a+b=c.txt"}, "a+b=c.txt", "A_B_C~1.TXT"},
      {{"report.html"}, "report.html", "REPORT~1.HTM"},
      {{"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, "\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},
      {{"caf\xC3\xA9.txt"}, "caf\xC3\xA9.txt", "CAFE.TXT"},
      {{"README.TXT", "readme.txt"}, "readme.txt", "README~1.TXT"},
      {{"README.TXT", "readme.txt"}, "README.TXT", "README.TXT"},
      {{"readme.txt", "README.TXT"}, "README.TXT", "README~1.TXT"},
      {{"My Documents", "My Documents 2", "My Documentary"}, "My Documents 2", "MYDOCU~2"},
      {{"My Documents", "My Documents 2", "My Documentary"}, "My Documentary", "MYDOCU~3"},
      {{"MYDOCU~1", "My Documents"}, "My Documents", "MYDOCU~2"},
      // Read together, a name that is its own 8.3 form keeps it, whatever the order, and the
      // generated alias steps around it (as VFAT stores them). Read after the alias it spells
      // was handed out, it gets one of its own (AliasOnDisk below).
      {{"My Documents", "MYDOCU~1"}, "MYDOCU~1", "MYDOCU~1"},
      {{"My Documents", "MYDOCU~1"}, "My Documents", "MYDOCU~2"},
      {{"x long.txt", "xlong~1.txt"}, "xlong~1.txt", "XLONG~1.TXT"},
      {{"x long.txt", "xlong~1.txt"}, "x long.txt", "XLONG~2.TXT"},
  };
  for (const auto& c : cases) {
    sys::AliasTable::Dir dir;
    sys::AliasTable::Add(dir, c.hostNames);
    EXPECT_EQ(dir.AliasOfHost(c.name), c.alias) << c.name;
  }
}

TEST(AliasRules, PastTheFourthCollisionAliasesUseAHashAndStayUnique) {
  sys::AliasTable::Dir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Quarterly report " + std::to_string(i) + ".doc");
  sys::AliasTable::Add(dir, names);
  std::set<std::string> aliases;
  for (const auto& n : names) aliases.insert(dir.AliasOfHost(n));
  EXPECT_EQ(aliases.size(), names.size());
  EXPECT_TRUE(aliases.count("QUARTE~4.DOC"));
  EXPECT_FALSE(aliases.count("QUARTE~5.DOC"));
  int hashed = 0;
  for (const auto& a : aliases) {
    ASSERT_LE(a.size(), 12u) << a;
    if (a.compare(0, 2, "QU") == 0 && a.compare(0, 6, "QUARTE") != 0) ++hashed;
  }
  EXPECT_EQ(hashed, 8);
}

// The upper-case index, built at its first lookup, keeps up with a table that grows past it
// however the other indexes were sized: placing and finding always end and always find.
TEST(AliasIndex, TheUpperCaseIndexGrowsWithTheTable) {
  struct Step {
    const char* what;
    size_t reserveFirst;  // room asked for before the first names, as a directory search does
    bool renameAfterLookup;
  };
  for (const Step& step : {Step{"unreserved", 0, false}, Step{"reserved", 341, false},
                           Step{"renamed", 341, true}, Step{"renamed small", 0, true}}) {
    SCOPED_TRACE(step.what);
    sys::AliasTable::Dir dir;
    dir.Reserve(step.reserveFirst);
    sys::AliasTable::AddOne(dir, "a.txt");
    sys::AliasTable::AddOne(dir, "Readme.md");
    ASSERT_NE(dir.FindUpper("A.TXT"), sys::AliasTable::Dir::kNone);
    if (step.renameAfterLookup) dir.Rename(dir.FindHost("Readme.md"), "Read Me.md");
    for (int i = 0; i < 600; ++i) sys::AliasTable::AddOne(dir, "File " + std::to_string(i) + ".txt");
    for (int i = 0; i < 600; ++i) {
      const std::string host = "File " + std::to_string(i) + ".txt";
      const uint32_t at = dir.FindUpper(sys::DosUpper(host));
      ASSERT_NE(at, sys::AliasTable::Dir::kNone) << host;
      EXPECT_EQ(dir.Host(at), host);
    }
    EXPECT_EQ(dir.FindUpper("NOT THERE.TXT"), sys::AliasTable::Dir::kNone);
  }
}

class AliasOnDisk : public SystemTest {};

TEST_F(AliasOnDisk, DirectoriesMadeOutsideOneAtATimeAreEachFoundInAListedParent) {
  tree.File("WORK/a.txt", "a");
  Start("WORK");
  // The parent listed once, as the file panel of its drive does, sizes the indexes for many.
  ASSERT_FALSE(Names("C:\\*.*", 0x10).empty());
  for (int i = 0; i < 8; ++i) {
    const std::string name = "X" + std::to_string(i);
    ::usleep(20000);  // one at a time, as a user makes them: each in its own tick of the clock
    tree.Dir(name);
    uint8_t a = 0;
    EXPECT_EQ(Sys().GetAttributes("C:\\" + name, a), kOk) << name;
    EXPECT_EQ(Sys().GetAttributes("C:\\" + name + "\\..\\" + name, a), kOk) << name;
  }
  for (int i = 0; i < 40; ++i) tree.File("made " + std::to_string(i) + ".txt");
  uint8_t a = 0;
  EXPECT_EQ(Sys().GetAttributes("C:\\made 39.TXT", a), kOk);
  EXPECT_EQ(Names("C:\\*.TXT", 0).size(), 40u);
}

TEST_F(AliasOnDisk, AliasesStayWithTheirFilesWhenOthersAppear) {
  tree.File("My Documents.txt", "a");
  EXPECT_EQ(AliasOf("My Documents.txt"), "MYDOCU~1.TXT");
  // A name that sorts first, appearing later, does not take the alias already handed out.
  tree.File("My Docs.txt", "b");
  EXPECT_EQ(AliasOf("My Docs.txt"), "MYDOCS~1.TXT");
  tree.File("My Documentation.txt", "c");
  EXPECT_EQ(AliasOf("My Documentation.txt"), "MYDOCU~2.TXT");
  EXPECT_EQ(AliasOf("My Documents.txt"), "MYDOCU~1.TXT");
}

TEST_F(AliasOnDisk, AnAliasWhoseFileIsGoneNeverReachesAnotherFile) {
  tree.File("My Documents.txt", "first");
  EXPECT_EQ(AliasOf("My Documents.txt"), "MYDOCU~1.TXT");
  std::remove(tree.Path("My Documents.txt").c_str());
  tree.File("My Documentation.txt", "second");
  EXPECT_EQ(AliasOf("My Documentation.txt"), "MYDOCU~2.TXT");
  sys::Handle h;
  EXPECT_EQ(Sys().OpenFile("C:\\MYDOCU~1.TXT", 0, h), kFileNotFound);
  EXPECT_EQ(Sys().DeleteFile("C:\\MYDOCU~1.TXT"), kFileNotFound);
  uint8_t a;
  EXPECT_EQ(Sys().GetAttributes("C:\\MYDOCU~1.TXT", a), kFileNotFound);
}

TEST_F(AliasOnDisk, TypedComponentsResolveByAliasThenByHostNameIgnoringCase) {
  tree.File("My Documents/Report.txt", "report");
  EXPECT_EQ(AliasOf("My Documents"), "MYDOCU~1");
  tree.File("mydocu~1/other.txt", "decoy");
  uint8_t a;
  EXPECT_EQ(Sys().GetAttributes("C:\\MYDOCU~1\\REPORT.TXT", a), kOk);
  EXPECT_EQ(Sys().GetAttributes("C:\\my documents\\report.TXT", a), kOk);
  EXPECT_EQ(Sys().GetAttributes("C:\\MYDOCU~1\\OTHER.TXT", a), kFileNotFound);
  std::string longPath;
  EXPECT_EQ(Sys().LfnLongPathName("C:\\MYDOCU~1\\REPORT.TXT", longPath), kOk);
  EXPECT_EQ(longPath, "C:\\My Documents\\Report.txt");
}

TEST_F(AliasOnDisk, NamesMadeOutsideTheProgramAreFoundRightAfterItsOwn) {
  sys::Handle h;
  for (const char* name : {"C:\\A.TXT", "C:\\B.TXT"}) {
    ASSERT_EQ(Sys().CreateFile(name, 0, h), kOk);
    Sys().CloseFile(h);
  }
  tree.File("Other File.txt");
  uint8_t a;
  EXPECT_EQ(Sys().GetAttributes("C:\\other file.TXT", a), kOk);
  EXPECT_EQ(Sys().GetAttributes("C:\\OTHERF~1.TXT", a), kOk);
}

TEST_F(AliasOnDisk, ANameSpellingAnAliasAlreadyHandedOutGetsAnotherAlias) {
  tree.File("My Documents.txt", "long");
  EXPECT_EQ(AliasOf("My Documents.txt"), "MYDOCU~1.TXT");
  tree.File("mydocu~1.txt", "short");
  EXPECT_EQ(AliasOf("mydocu~1.txt"), "MYDOCU~2.TXT");
  sys::Handle h;
  ASSERT_EQ(Sys().OpenFile("C:\\MYDOCU~1.TXT", 0, h), kOk);
  char got[8] = {};
  uint32_t n = 0;
  Sys().ReadFile(h, got, sizeof got, n);
  Sys().CloseFile(h);
  EXPECT_EQ(std::string(got, n), "long");
}

TEST_F(AliasOnDisk, ASearchThatStopsEarlyReadsOnlyPartOfALargeDirectory) {
  constexpr int kNames = 20000;
  constexpr size_t kWanted = 2844;
  tree.Dir("big");
  for (int i = 0; i < kNames; ++i) {
    int fd = ::open(tree.Path("big/name" + std::to_string(i) + ".dat").c_str(),
                    O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  uint64_t before = sys::NamesRead();
  std::vector<std::string> first;
  sys::FindData found;
  for (auto code = Sys().FindFirst("C:\\BIG\\*.*", 0, found);
       code == kOk && first.size() < kWanted; code = Sys().FindNext(found)) {
    first.push_back(found.longName);
  }
  ASSERT_EQ(first.size(), kWanted);
  EXPECT_LT(sys::NamesRead() - before, uint64_t{kNames / 4});

  // The names not read yet are found when asked for, and a full search agrees with the part.
  std::set<std::string> seen(first.begin(), first.end());
  std::string unseen;
  for (int i = 0; unseen.empty(); ++i) {
    if (!seen.count("name" + std::to_string(i) + ".dat")) unseen = "name" + std::to_string(i) + ".dat";
  }
  uint8_t a;
  EXPECT_EQ(Sys().GetAttributes("C:\\BIG\\" + unseen, a), kOk);
  std::vector<std::string> all;
  for (auto code = Sys().FindFirst("C:\\BIG\\*.*", 0, found); code == kOk;
       code = Sys().FindNext(found)) {
    all.push_back(found.longName);
  }
  ASSERT_EQ(all.size(), size_t{kNames});
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), size_t{kNames});
}

TEST_F(AliasOnDisk, DeletingAndCreatingByAliasKeepsTheHostName) {
  tree.File("readme.txt", "old");
  sys::Handle h;
  ASSERT_EQ(Sys().DeleteFile("C:\\README.TXT"), kOk);
  ASSERT_EQ(Sys().CreateFile("C:\\README.TXT", 0, h), kOk);
  Sys().CloseFile(h);
  EXPECT_EQ(AliasOf("readme.txt"), "README.TXT");
  EXPECT_EQ(Names("C:\\*.*", 0), std::vector<std::string>{"README.TXT"});
}

TEST_F(AliasOnDisk, AShortCopyGivenItsLongNameKeepsItsAlias) {
  sys::Handle h;
  ASSERT_EQ(Sys().CreateFile("C:\\MYDOCU~1.TXT", 0, h), kOk);
  Sys().CloseFile(h);
  ASSERT_EQ(Sys().LfnRename("C:\\MYDOCU~1.TXT", "C:\\My Documents.txt"), kOk);
  EXPECT_EQ(AliasOf("My Documents.txt"), "MYDOCU~1.TXT");
}

}  // namespace
}  // namespace testing_support
