#include "selection/compare_dirs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/marking.h"
#include "paths/dir_stack.h"
#include "support/list_program.h"

namespace selection {
namespace {

namespace scan = testing_support::scan;
using NameList = std::vector<std::string>;

constexpr time_t kStamp = 1600000000;

TEST(CompareBucket, WeighsTheLengthByteAndEachCharacterByItsPosition) {
  EXPECT_EQ(CompareBucket(""), 0);
  EXPECT_EQ(CompareBucket("A"), 1 + 65 * 2);
  EXPECT_EQ(CompareBucket("AB.C"), 4 + 65 * 2 + 66 * 4 + 46 * 8 + 67 * 1);
  // The 16-bit sum is cut to its low ten bits.
  EXPECT_EQ(CompareBucket("ZZZZZZZZ.ZZZ"),
            (12 + 90 * (2 + 4 + 8 + 1 + 2 + 4 + 8 + 1) + 46 * 2 + 90 * (4 + 8 + 1)) % 1024);
}

TEST(SelectionKeys, ReachExactlyFourteenSelections) {
  std::set<uint8_t> seen{0};
  std::vector<uint8_t> todo{0};
  while (!todo.empty()) {
    const uint8_t s = todo.back();
    todo.pop_back();
    for (char k = 'A'; k <= 'I'; ++k) {
      if (seen.insert(ApplySelectionKey(s, static_cast<core::KeyCode>(k))).second) {
        todo.push_back(ApplySelectionKey(s, static_cast<core::KeyCode>(k)));
      }
    }
  }
  seen.erase(0);
  EXPECT_EQ(seen.size(), 14u);
}

TEST(SelectionKeys, HAndIDropEachOtherAndDatesReplaceH) {
  auto after = [](std::string keys) {
    uint8_t s = 0;
    for (char k : keys) s = ApplySelectionKey(s, static_cast<core::KeyCode>(k));
    return s;
  };
  EXPECT_EQ(after("IH"), 0x02);  // H drops the names not matching
  EXPECT_EQ(after("HI"), 0x01);  // I drops all matching names
  EXPECT_EQ(after("HB"), 0x10);  // a date letter replaces H
  EXPECT_EQ(after("IB"), 0x11);  // and keeps I
  EXPECT_EQ(after("BIG"), 0x01);
  EXPECT_EQ(after("BG"), 0x00);
  EXPECT_EQ(after("ABCDEF"), 0x80);
  EXPECT_EQ(after("II"), 0x00);
  EXPECT_EQ(after("HZ"), 0x02);  // other keys change nothing
}

TEST(SelectionText, NamesEachPartAndCountsWhatTheSelectionTakes) {
  const CompareCounts c{.otherFiles = 9, .otherNotMatching = 2, .same = 3, .older = 5,
                        .newer = 7, .thisNotMatching = 11};
  EXPECT_EQ(SelectionText(0x11, c), "Matching Names with > Dates and Names not Matching: 18");
  EXPECT_EQ(SelectionText(0x01, c), "Names not Matching: 11");
  EXPECT_EQ(SelectionText(0x02, c), "All Matching Names: 15");
  EXPECT_EQ(SelectionText(0x04, c), "Matching Names with = Dates: 3");
  EXPECT_EQ(SelectionText(0x08, c), "Matching Names with <> Dates: 12");
  EXPECT_EQ(SelectionText(0x20, c), "Matching Names with < Dates: 5");
  EXPECT_EQ(SelectionText(0x40, c), "Matching Names with >= Dates: 10");
  EXPECT_EQ(SelectionText(0x81, c), "Matching Names with <= Dates and Names not Matching: 19");
}

// Here: A same, B newer, C older, D and E only here. There: A, B, C, X, a hidden H and a
// directory.
struct CompareFixture : testing_support::ListProgram, ::testing::Test {
  void SetUp() override {
    tree.File("A.TXT", "a", kStamp);
    tree.File("B.TXT", "b", kStamp + 100);
    tree.File("C.TXT", "c", kStamp - 100);
    tree.File("D.TXT", "d", kStamp);
    tree.File("E.TXT", "e", kStamp);
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "X.TXT"}) {
      tree.File(std::string("OTHER/") + n, "o", kStamp);
    }
    tree.File("OTHER/.h.txt", "h", kStamp);
    tree.Dir("OTHER/D.TXT.DIR");
    Read();
    Point("C.TXT");
  }
  NameList Marked() const {
    NameList names;
    for (int i = 1; i <= p.state.list.count; ++i)
      if (filelist::IsMarked(p, i)) names.push_back(p.state.list.entries[i].name.str());
    return names;
  }
  NameList Files() const {
    NameList names;
    for (const std::string& n : Names())
      if (n.find(".TXT") != std::string::npos) names.push_back(n);
    return names;
  }
  void Run(const std::string& selectionKeys, uint8_t action) {
    Keys("C:\\OTHER\r");
    Keys(selectionKeys);
    Key(action);
    CompareDirectories(p);
  }
};

TEST_F(CompareFixture, NewerHereAndNotMatchingAreMarkedWithF2) {
  Run("BI", scan::kF2);
  EXPECT_EQ(Marked(), (NameList{"B.TXT", "D.TXT", "E.TXT"}));
  EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "C.TXT");
}

TEST_F(CompareFixture, RemovingAdjacentSelectedEntriesSkipsNone) {
  Run("I", scan::kF6);
  EXPECT_EQ(Files(), (NameList{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_TRUE(HostExists("D.TXT"));  // the list only
  EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "C.TXT");
}

TEST_F(CompareFixture, RemovingTheUnselectedKeepsOnlyTheDifferentDates) {
  Run("D", scan::kF7);
  EXPECT_EQ(Files(), (NameList{"B.TXT", "C.TXT"}));
}

TEST_F(CompareFixture, UnmarkingTheSelectedLeavesTheOthersMarked) {
  filelist::MarkAll(p);
  Run("E", scan::kF4);  // newer or equal
  EXPECT_EQ(Marked(), (NameList{"C.TXT", "D.TXT", "E.TXT"}));
  Run("F", scan::kF5);  // the ones not older or equal lose their marks
  EXPECT_EQ(Marked(), (NameList{"C.TXT"}));
}

TEST_F(CompareFixture, AnActionWithoutASelectionWaitsAndEscChangesNothing) {
  Keys("C:\\OTHER\r");
  Key(scan::kF2);
  Keys("\x1b");
  CompareDirectories(p);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(backend.PendingKeys(), 0u);
  // The other directory became the previous one on the stack.
  EXPECT_EQ(paths::DirStackEntry(p, 2), "C:\\OTHER");
}

TEST_F(CompareFixture, AMaskNarrowsTheOtherFiles) {
  Keys("C:\\OTHER\\A*.*\r");
  Keys("I");
  Key(scan::kF2);
  CompareDirectories(p);
  EXPECT_EQ(Marked(), (NameList{"B.TXT", "C.TXT", "D.TXT", "E.TXT"}));
}

// Aliases are handed out per directory: the same alias may stand for another file over there.
TEST_F(CompareFixture, EntriesPairByHostNameNotByAlias) {
  tree.File("libreoffice-math.desktop", "m", kStamp);
  tree.File("OTHER/libreoffice-impress.desktop", "i", kStamp - 1000);
  sys::FindData found;
  // The other directory's first such name is seen first there, so it holds LIBREO~1.DES.
  ASSERT_EQ(p.system.FindFirst("C:\\OTHER\\LIBREO~1.DES", 0, found), sys::dos::kOk);
  ASSERT_EQ(found.longName, "libreoffice-impress.desktop");
  tree.File("OTHER/libreoffice-math.desktop", "m", kStamp);
  Read();
  Point("C.TXT");
  ASSERT_EQ(IndexOf("LIBREO~1.DES") != 0, true);
  Run("BI", scan::kF2);
  // The math file matches its namesake with the same date: neither newer nor unmatched.
  EXPECT_EQ(Marked(), (NameList{"B.TXT", "D.TXT", "E.TXT"}));
}

}  // namespace
}  // namespace selection
