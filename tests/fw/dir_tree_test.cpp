// The picker's tree model on a small real tree: what is read when, the rows an open and a
// closed directory give, the way down to a start directory, and typed names.
#include "fw/dir_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "posix/posix_system.h"
#include "support/temp_tree.h"

namespace fw {
namespace {

struct Drive {
  Drive() {
    tree.Dir("alpha/one/deep");
    tree.Dir("alpha/two");
    tree.Dir("Beta");
    tree.Dir("My Documents/letters");
    tree.Dir(".config");
    tree.File("alpha/file.txt", "f");
    tree.File("plain.txt", "p");
  }
  testing_support::TempTree tree;
  sys::PosixSystem system{{{{"BV9_DRIVE_C", tree.root()}}, tree.root()}};
};

// The rows as "depth:host" words.
std::vector<std::string> Shown(const DirTree& t) {
  std::vector<std::string> out;
  for (int node : t.Rows()) {
    out.push_back(std::to_string(t.At(node).depth) + ":" + t.At(node).host);
  }
  return out;
}

TEST(DirTree, ReadsADirectoryOnlyWhenItIsOpenedAndListsOnlyDirectories) {
  Drive d;
  DirTree t(d.system, "C:\\");
  EXPECT_FALSE(t.At(0).read);
  t.Open(0);
  EXPECT_EQ(Shown(t), (std::vector<std::string>{"0:C:\\", "1:.config", "1:alpha", "1:Beta",
                                                 "1:My Documents"}));
  // Nothing below the first level has been read.
  for (int node : t.Rows()) {
    if (node != 0) {
      EXPECT_FALSE(t.At(node).read) << t.At(node).host;
    }
  }
  EXPECT_EQ(t.At(t.Rows()[4]).alias, "MYDOCU~1");
  EXPECT_EQ(t.DosPath(t.Rows()[4]), "C:\\MYDOCU~1");
}

TEST(DirTree, ClosingHidesTheSubtreeAndOpeningAgainShowsItAsItWasLeft) {
  Drive d;
  DirTree t(d.system, "C:\\");
  t.Open(0);
  const int alpha = t.Rows()[2];
  t.Open(alpha);
  t.Open(t.Rows()[3]);  // one
  const std::vector<std::string> open = {"0:C:\\",  "1:.config", "1:alpha", "2:one", "3:deep",
                                         "2:two",   "1:Beta",    "1:My Documents"};
  EXPECT_EQ(Shown(t), open);
  t.Close(alpha);
  EXPECT_EQ(Shown(t), (std::vector<std::string>{"0:C:\\", "1:.config", "1:alpha", "1:Beta",
                                                 "1:My Documents"}));
  t.Open(alpha);
  EXPECT_EQ(Shown(t), open);
}

TEST(DirTree, RevealOpensTheWayToTheStartDirectoryAndStopsWhereAPartIsMissing) {
  Drive d;
  DirTree t(d.system, "C:\\");
  const int deep = t.Reveal("C:\\ALPHA\\ONE\\DEEP");
  EXPECT_EQ(t.At(deep).host, "deep");
  EXPECT_EQ(t.DosPath(deep), "C:\\ALPHA\\ONE\\DEEP");
  EXPECT_GE(t.RowOf(deep), 0);
  EXPECT_TRUE(t.At(deep).open);
  EXPECT_FALSE(t.At(t.Rows()[t.RowOf(deep) + 1]).read);  // two, below one: not read
  EXPECT_EQ(t.At(t.Reveal("C:\\ALPHA\\GONE\\X")).host, "alpha");
  EXPECT_EQ(t.Reveal("C:\\"), 0);
}

TEST(DirTree, TypedNamesMatchHostNamesAndAliasesByPrefixFromThePointerOn) {
  Drive d;
  DirTree t(d.system, "C:\\");
  t.Open(0);
  t.Open(t.Rows()[2]);  // alpha: .config alpha one two Beta My Documents
  struct Case {
    int from;
    const char* typed;
    const char* host;
  } cases[] = {
      {0, "b", "Beta"},      {0, "BET", "Beta"},         {0, "my d", "My Documents"},
      {0, "MYDOCU~", "My Documents"}, {0, "t", "two"},   {5, "a", "alpha"},  // wraps round
      {3, "o", "one"},       {0, ".c", ".config"},
  };
  for (const Case& c : cases) {
    const int row = t.FindPrefix(c.from, c.typed);
    ASSERT_GE(row, 0) << c.typed;
    EXPECT_EQ(t.At(t.Rows()[row]).host, c.host) << c.typed;
  }
  EXPECT_EQ(t.FindPrefix(0, "zz"), -1);
  EXPECT_EQ(t.FindPrefix(0, ""), -1);
}

TEST(DirTree, AFullyExpandedTreeOpensWhatIsShownAndAllOfItAtTheEnd) {
  Drive d;
  DirTree t(d.system, "C:\\");
  t.OpenShown(0, 3);  // the root, .config and alpha, and so alpha's first rows
  EXPECT_TRUE(t.At(t.Rows()[2]).open);
  EXPECT_FALSE(t.At(t.Rows()[5]).read);  // Beta
  t.OpenAll();
  EXPECT_EQ(Shown(t), (std::vector<std::string>{"0:C:\\", "1:.config", "1:alpha", "2:one",
                                                 "3:deep", "2:two", "1:Beta", "1:My Documents",
                                                 "2:letters"}));
}

TEST(DirTree, OpeningEverythingPassesLinksByAndOpensOneOnlyWhenAsked) {
  Drive d;
  ASSERT_EQ(::symlink("..", d.tree.Path("alpha/up").c_str()), 0);  // a way round without end
  DirTree t(d.system, "C:\\");
  t.SetLinkTest([&](const std::string& dos) {
    std::string host;
    struct stat st;
    return d.system.HostPathOf(dos, host) == sys::dos::kOk && ::lstat(host.c_str(), &st) == 0 &&
           S_ISLNK(st.st_mode);
  });
  t.OpenAll();
  EXPECT_EQ(t.Rows().size(), 10u);  // the nine and "up", closed
  const int up = t.Reveal("C:\\ALPHA\\UP");
  ASSERT_EQ(t.At(up).host, "up");
  EXPECT_EQ(t.Rows().size(), 14u);  // asked for: it shows the root's four again
  t.Close(up);
  t.OpenShown(0, static_cast<int>(t.Rows().size()));
  EXPECT_FALSE(t.At(up).open);
  t.Open(up);
  EXPECT_TRUE(t.At(up).open);
}

}  // namespace
}  // namespace fw
