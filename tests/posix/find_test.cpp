#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "posix/posix_util.h"
#include "system_fixture.h"

namespace testing_support {
namespace {

using sys::dos::kFileNotFound;
using sys::dos::kNoMoreFiles;
using sys::dos::kOk;
using sys::dos::kPathNotFound;
namespace attr = sys::attr;

using Names_ = std::vector<std::string>;

Names_ Sorted(Names_ names) {
  std::sort(names.begin(), names.end());
  return names;
}

class FindTest : public SystemTest {
 protected:
  void SetUp() override {
    for (const char* f : {"A.C", "AB.C", "ABC.TXT", "NOEXT", "README.TXT", "X.TX"}) tree.File(f);
    tree.Dir("SUB");
  }
};

TEST_F(FindTest, WildcardsMatchTheWayDosMatchesShortNames) {
  struct Case {
    const char* mask;
    Names_ expected;
  };
  const Case cases[] = {
      {"*.*", {"A.C", "AB.C", "ABC.TXT", "NOEXT", "README.TXT", "X.TX"}},
      {"*", {"NOEXT"}},
      {"*.", {"NOEXT"}},
      {"A?.C", {"A.C", "AB.C"}},
      {"?.C", {"A.C"}},
      {"A*", {}},
      {"A*.*", {"A.C", "AB.C", "ABC.TXT"}},
      {"N*", {"NOEXT"}},
      {"A*.C", {"A.C", "AB.C"}},
      {"*.TX?", {"ABC.TXT", "README.TXT", "X.TX"}},
      {"*.TX", {"X.TX"}},
      {"readme.*", {"README.TXT"}},
      {"????????.???", {"A.C", "AB.C", "ABC.TXT", "NOEXT", "README.TXT", "X.TX"}},
      {"README.TXT", {"README.TXT"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(Names(std::string("C:\\") + c.mask, 0)), c.expected) << c.mask;
  }
}

// A mask matches an entry by its alias, as DOS does, or by its host name split at its last dot,
// of any length, letter case ignored.
TEST_F(FindTest, AMaskMatchesTheAliasOrTheHostName) {
  for (const char* f : {"libreoffice-calc.desktop", "LibreOffice-Writer.Desktop", "foo.des",
                        "archive.tar.gz", "Makefile", "x86_64-linux-gnu-gcc", "README.md",
                        "\xc3\x9c" "bersicht.txt", "My Report (final).txt", "PLAIN.TXT"}) {
    tree.File(std::string("D/") + f);
  }
  struct Case {
    const char* mask;
    Names_ hosts;
  };
  const Case cases[] = {
      // DOS cuts the mask's extension to three letters, so FOO.DES matches by its alias.
      {"*.DESKTOP", {"LibreOffice-Writer.Desktop", "foo.des", "libreoffice-calc.desktop"}},
      {"*.DES", {"LibreOffice-Writer.Desktop", "foo.des", "libreoffice-calc.desktop"}},
      {"*.GZ", {"archive.tar.gz"}},
      {"X86_64-*", {"x86_64-linux-gnu-gcc"}},
      {"*.MD", {"README.md"}},
      {"MY*.TXT", {"My Report (final).txt"}},
      {"\x9a*.TXT", {"\xc3\x9c" "bersicht.txt"}},
      {"M*", {"Makefile"}},
      {"P*.TXT", {"PLAIN.TXT"}},
  };
  for (const Case& c : cases) {
    Names_ hosts;
    sys::FindData found;
    for (auto code = Sys().FindFirst(std::string("C:\\D\\") + c.mask, 0, found); code == kOk;
         code = Sys().FindNext(found)) {
      hosts.push_back(found.hostName);
    }
    EXPECT_EQ(Sorted(hosts), c.hosts) << c.mask;
  }
}

TEST_F(FindTest, HiddenSystemAndDirectoryEntriesOnlyWhenAsked) {
  tree.File(".profile");
  tree.File("RO.TXT");
  ASSERT_EQ(Sys().SetAttributes("C:\\RO.TXT", attr::kReadOnly | attr::kArchive), kOk);
  Names_ plain = Sorted(Names("C:\\*.*", 0));
  EXPECT_TRUE(std::count(plain.begin(), plain.end(), "RO.TXT"));
  EXPECT_FALSE(std::count(plain.begin(), plain.end(), "SUB"));
  EXPECT_FALSE(std::count(plain.begin(), plain.end(), "PROFIL~1"));
  EXPECT_EQ(Names("C:\\S*", attr::kDirectory), Names_{"SUB"});
  EXPECT_EQ(Names("C:\\P*", attr::kHidden), Names_{"PROFIL~1"});
  EXPECT_EQ(Names("C:\\P*", attr::kDirectory), Names_{});
}

TEST_F(FindTest, DotEntriesComeFirstBelowTheRootOnly) {
  tree.File("SUB/ONE.TXT");
  EXPECT_EQ(Names("C:\\SUB\\*.*", attr::kDirectory), (Names_{".", "..", "ONE.TXT"}));
  EXPECT_EQ(Names("C:\\SUB\\*.*", 0), Names_{"ONE.TXT"});
  Names_ root = Names("C:\\*.*", attr::kDirectory);
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\SUB\\*.*", attr::kDirectory, found), kOk);
  EXPECT_EQ(found.attr & attr::kDirectory, attr::kDirectory);
  EXPECT_EQ(found.attr & attr::kHidden, 0);
}

TEST_F(FindTest, ResultsCarrySizeStampAndLongName) {
  tree.File("Long Name.txt", "12345", 1000000000);
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\LONGNA~1.TXT", 0, found), kOk);
  EXPECT_EQ(found.name, "LONGNA~1.TXT");
  EXPECT_EQ(found.longName, "Long Name.txt");
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.attr, attr::kArchive);
  time_t t = 1000000000;
  struct tm local;
  localtime_r(&t, &local);
  EXPECT_EQ(found.stamp >> 25, static_cast<uint32_t>(local.tm_year - 80));
  EXPECT_EQ(found.stamp & 0x1F, static_cast<uint32_t>(local.tm_sec / 2));
}

TEST_F(FindTest, EndOfSearchAndFailuresGiveTheirCodes) {
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\NOEXT", 0, found), kOk);
  EXPECT_EQ(Sys().FindNext(found), kNoMoreFiles);
  EXPECT_EQ(Sys().FindNext(found), kNoMoreFiles);
  EXPECT_EQ(Sys().FindFirst("C:\\*.ZZZ", 0, found), kFileNotFound);
  EXPECT_EQ(Sys().FindFirst("C:\\NOSUCH\\*.*", 0, found), kPathNotFound);
  EXPECT_EQ(Sys().FindFirst("C:\\A.C\\*.*", 0, found), kPathNotFound);
  EXPECT_EQ(Sys().FindFirst("Q:\\*.*", 0, found), kPathNotFound);
}

TEST_F(FindTest, OrderIsStableForAnUnchangedDirectory) {
  for (int i = 0; i < 50; ++i) tree.File("file" + std::to_string(i) + ".dat");
  EXPECT_EQ(Names("C:\\*.*", 0x16), Names("C:\\*.*", 0x16));
}

TEST_F(FindTest, SearchesRelativeToTheCurrentDirectoryOfADrive) {
  tree.File("SUB/IN.TXT");
  ASSERT_EQ(Sys().ChangeDirectory("C:\\SUB"), kOk);
  EXPECT_EQ(Names("*.TXT", 0), Names_{"IN.TXT"});
  EXPECT_EQ(Names("C:*.TXT", 0), Names_{"IN.TXT"});
  EXPECT_EQ(Sorted(Names("..\\A*.C", 0)), (Names_{"A.C", "AB.C"}));
}

// The names are read again after the directory changed: a new file is found, a removed one is
// gone, the files that stayed keep their aliases, and the removed file's alias is never given
// to another file, so a command on it cannot reach the wrong one.
TEST_F(FindTest, ADirectoryThatChangesBetweenTwoReadsIsReadAfresh) {
  tree.File("Long name one.txt");
  tree.File("Long name two.txt");
  ASSERT_EQ(AliasOf("Long name one.txt"), "LONGNA~1.TXT");
  ASSERT_EQ(AliasOf("Long name two.txt"), "LONGNA~2.TXT");
  ASSERT_EQ(::unlink(tree.Path("Long name one.txt").c_str()), 0);
  tree.File("Long name three.txt");
  EXPECT_EQ(Sorted(Names("C:\\LONG*.*", 0)), (Names_{"LONGNA~2.TXT", "LONGNA~3.TXT"}));
  EXPECT_EQ(AliasOf("Long name two.txt"), "LONGNA~2.TXT");
  EXPECT_EQ(AliasOf("Long name three.txt"), "LONGNA~3.TXT");
  sys::Handle h;
  EXPECT_EQ(Sys().OpenFile("C:\\LONGNA~1.TXT", sys::open_mode::kRead, h), kFileNotFound);
}

// A directory that changes while a search reads it, between two reads of its names: each name
// that was there throughout comes exactly once, whatever the change did to the read offsets.
TEST_F(FindTest, ADirectoryThatChangesDuringASearchGivesEachLastingNameOnce) {
  constexpr int kFiles = 3000;  // several reads of names
  for (int i = 0; i < kFiles; ++i) tree.File("BIG/K" + std::to_string(i) + ".DAT");
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\BIG\\*.DAT", 0, found), kOk);
  std::map<std::string, int> seen;
  ++seen[found.name];
  for (int i = 0; i < 100; ++i) tree.File("BIG/NEW" + std::to_string(i) + ".DAT");
  for (int i = 0; i < 100; ++i) ::unlink(tree.Path("BIG/K" + std::to_string(i * 7) + ".DAT").c_str());
  while (Sys().FindNext(found) == kOk) ++seen[found.name];
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "K" + std::to_string(i) + ".DAT";
    if (i % 7 != 0 || i / 7 >= 100) {
      EXPECT_EQ(seen.count(name), 1u) << name;
    }
  }
}

// A reader that says how many results it takes gets the same results as one that does not, in
// the same order, also when it stops early and while the directory changes under it.
TEST_F(FindTest, AReaderThatSaysHowManyItTakesGetsTheSameResults) {
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    tree.File("BIG/K" + std::to_string(i) + (i % 3 == 0 ? ".DAT" : ".TXT"),
              std::string(static_cast<size_t>(i % 50), 'x'));
  }
  tree.Dir("BIG/SUB");
  ::chmod(tree.Path("BIG/K5.TXT").c_str(), 0444);
  struct Result {
    std::string name, longName;
    uint8_t attr;
    uint32_t stamp;
    uint64_t size;
    bool operator==(const Result&) const = default;
  };
  auto read = [this](const std::string& spec, size_t wanted, size_t stopAfter) {
    std::vector<Result> out;
    sys::FindData found;
    found.wanted = wanted;
    for (auto code = Sys().FindFirst(spec, attr::kDirectory | attr::kHidden | attr::kSystem, found);
         code == kOk && out.size() < stopAfter; code = Sys().FindNext(found)) {
      out.push_back({found.name, found.longName, found.attr, found.stamp, found.size});
    }
    return out;
  };
  for (const char* spec : {"C:\\BIG\\*.*", "C:\\BIG\\*.DAT"}) {
    const std::vector<Result> plain = read(spec, 0, SIZE_MAX);
    ASSERT_GE(plain.size(), 1000u) << spec;
    EXPECT_EQ(read(spec, 2844, SIZE_MAX), plain) << spec;
    EXPECT_EQ(read(spec, 100000, SIZE_MAX), plain) << spec;
    // Given up on with most of its windows still being looked at.
    const std::vector<Result> part = read(spec, 100000, 10);
    EXPECT_EQ(part, std::vector<Result>(plain.begin(), plain.begin() + 10)) << spec;
  }
  const std::vector<Result> all = read("C:\\BIG\\*.*", 0, SIZE_MAX);
  auto ro = std::find_if(all.begin(), all.end(), [](const Result& r) { return r.name == "K5.TXT"; });
  ASSERT_NE(ro, all.end());
  EXPECT_NE(ro->attr & attr::kReadOnly, 0);
  EXPECT_EQ(ro->size, 5u);
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("BIG/K5.TXT").c_str(), &st), 0);
  EXPECT_EQ(ro->stamp, sys::PackStamp(st.st_mtime));

  // Names come and go between the calls of a search that looks far ahead.
  sys::FindData found;
  found.wanted = 100000;
  ASSERT_EQ(Sys().FindFirst("C:\\BIG\\*.*", 0, found), kOk);
  std::map<std::string, int> seen;
  ++seen[found.name];
  for (int i = 0; i < 100; ++i) tree.File("BIG/NEW" + std::to_string(i) + ".DAT");
  for (int i = 0; i < 100; ++i) ::unlink(tree.Path("BIG/K" + std::to_string(i * 7 + 1) + ".TXT").c_str());
  while (Sys().FindNext(found) == kOk) ++seen[found.name];
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  for (int i = 0; i < kFiles; ++i) {
    if (i % 7 == 1 && i / 7 < 100) continue;
    const std::string name = "K" + std::to_string(i) + (i % 3 == 0 ? ".DAT" : ".TXT");
    EXPECT_EQ(seen.count(name), 1u) << name;
  }
}

// A search goes on in the directory it began in when the current directory changes between its
// calls: every entry of a large directory (read ahead by several threads) keeps its own size and
// stored attributes, not those of the same name in the new current directory.
TEST_F(FindTest, ASearchKeepsToItsDirectoryWhenTheCurrentDirectoryChanges) {
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    tree.File("ONE/" + name, std::string(static_cast<size_t>(i), 'x'));
    tree.File("TWO/" + name, std::string(static_cast<size_t>(i) + 1000, 'y'));
  }
  if (Sys().SetAttributes("C:\\TWO\\F7.DAT", attr::kSystem) != kOk) {
    GTEST_SKIP() << "no extended attributes here";
  }
  ASSERT_EQ(Sys().ChangeDirectory("C:\\ONE"), kOk);
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("*.DAT", attr::kSystem, found), kOk);
  ASSERT_EQ(Sys().ChangeDirectory("C:\\TWO"), kOk);
  int seen = 0;
  do {
    const int i = std::stoi(found.name.substr(1));
    EXPECT_EQ(found.size, static_cast<uint64_t>(i)) << found.name;
    EXPECT_EQ(found.attr & attr::kSystem, 0) << found.name;
    ++seen;
  } while (Sys().FindNext(found) == kOk);
  EXPECT_EQ(seen, kFiles);
}

TEST_F(FindTest, StoredAttributesComeFromTheDirectoryTheSearchOpenedAlsoAfterARename) {
  for (int i = 0; i < 400; ++i) tree.File("D/F" + std::to_string(i) + ".TXT");
  if (::setxattr(tree.Path("D/F0.TXT").c_str(), "user.DOSATTRIB", "0x0", 4, 0) != 0) {
    GTEST_SKIP() << "no extended attributes here";
  }
  // The older kernels' way, which reads an attribute by a path.
  sys::UseGetxattrat(false);
  sys::FindData found;
  ASSERT_EQ(Sys().FindFirst("C:\\D\\*.*", attr::kHidden | attr::kSystem, found), kOk);
  // The directory moves away and another one takes its name, every file hidden and system.
  ASSERT_EQ(::rename(tree.Path("D").c_str(), tree.Path("E").c_str()), 0);
  for (int i = 0; i < 400; ++i) {
    const std::string name = "D/F" + std::to_string(i) + ".TXT";
    tree.File(name);
    ASSERT_EQ(::setxattr(tree.Path(name).c_str(), "user.DOSATTRIB", "0x6", 4, 0), 0);
  }
  int count = 1, flagged = 0;
  while (Sys().FindNext(found) == kOk) {
    ++count;
    flagged += (found.attr & (attr::kHidden | attr::kSystem)) != 0;
  }
  sys::UseGetxattrat(true);
  EXPECT_EQ(count, 400);
  EXPECT_EQ(flagged, 0) << "attributes read from the new directory of the same name";
}

TEST(FindWithoutThreads, ASearchThatCannotStartItsHelperThreadsDoesTheWorkItself) {
  TempTree tree;
  for (int i = 0; i < 1000; ++i) tree.File("F" + std::to_string(i) + ".TXT");
  ::chmod(tree.root().c_str(), 0755);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No more processes for this user: a new thread cannot start. Root is exempt from the
    // limit, so the child becomes nobody first.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    struct rlimit none = {1, 1};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(4);
    sys::PosixSystem system(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", tree.root()}},
                                                          tree.root()});
    int count = 0;
    sys::FindData found;
    for (auto code = system.FindFirst("C:\\*.TXT", 0, found); code == kOk;
         code = system.FindNext(found)) {
      ++count;
    }
    ::_exit(count == 1000 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the search ended the process: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace testing_support
