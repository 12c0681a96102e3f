#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/sorting.h"
#include "support/test_program.h"

namespace filelist {
namespace {

struct Item {
  std::string name;
  uint32_t stamp = 0;
  int32_t size = 0;
  uint8_t mark = 0;
};

void Fill(Program& p, const std::vector<Item>& items) {
  FileList& list = p.state.list;
  list.entries.assign(items.size() + 4, FileEntry{});
  list.entries[0].attr = 0x20;
  list.ListCapacity = static_cast<uint16_t>(items.size() + 1);
  list.count = static_cast<uint16_t>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    FileEntry& e = list.entries[i + 1];
    e.attr = 0x20;
    e.name.set(items[i].name);
    e.stamp = items[i].stamp;
    e.size = items[i].size;
    e.mark = items[i].mark;
  }
}

std::vector<std::string> Names(const Program& p) {
  std::vector<std::string> names;
  for (int i = 1; i <= p.state.list.count; ++i) names.push_back(p.state.list.entries[i].name.str());
  return names;
}

using Names_ = std::vector<std::string>;

TEST(SortList, ExtensionOrderKeysOnTheExtensionFollowedByTheName) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B.TXT"}, {"A"}, {"A.TXT"}, {"ZZZ"}, {"A.BAT"}});
  tp.settings.Order = '2';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "A.BAT", "A.TXT", "B.TXT", "ZZZ"}));
}

TEST(SortList, NamesCompareAsUnsignedBytesWithThePrefixFirst) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"\x90X"}, {"AB"}, {"A"}, {"Z"}, {"A.B"}});
  tp.settings.Order = '1';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "A.B", "AB", "Z", "\x90X"}));
}

TEST(SortList, EqualStampsFallBackToNamesAndReverseTurnsBothAround) {
  testing_support::TestProgram tp;
  const std::vector<Item> items = {{"C", 200}, {"B", 100}, {"A", 200}, {"D", 50}};
  Fill(tp.p, items);
  tp.settings.Order = '3';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"D", "B", "A", "C"}));
  Fill(tp.p, items);
  tp.settings.ReverseOrder = 1;
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"C", "A", "B", "D"}));
}

TEST(SortList, StampWithTheTopBitSetSortsBeforeAllOthers) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"OLD", 0x00210000}, {"NEW", 0x88210000}, {"MID", 0x50000000}});
  tp.settings.Order = '3';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"NEW", "OLD", "MID"}));
}

TEST(SortList, SizeOrderWithNameTieBreak) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B", 0, 10}, {"A", 0, 10}, {"C", 0, 0x7FFFFFFF}, {"D", 0, 0}});
  tp.settings.Order = '4';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"D", "A", "B", "C"}));
}

TEST(SortList, UnsortedKeepsTheSystemOrderButStillReverses) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B"}, {"C"}, {"A"}});
  tp.settings.Order = '5';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"B", "C", "A"}));
  tp.settings.ReverseOrder = 1;
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "C", "B"}));
}

TEST(SortList, ListsOfNoneOrOneEntryStayAsTheyAre) {
  testing_support::TestProgram tp;
  tp.settings.ReverseOrder = 1;
  Fill(tp.p, {});
  SortList(tp.p);
  EXPECT_EQ(tp.p.state.list.count, 0);
  EXPECT_EQ(tp.p.state.list.entries[0].attr, 0x20);
  Fill(tp.p, {{"ONLY", 5, 7, 1}});
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"ONLY"}));
  EXPECT_EQ(tp.p.state.list.entries[1].mark, 1);
}

TEST(SortList, MarksTravelWithTheirEntries) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"C", 0, 0, 1}, {"A", 0, 0, 0}, {"B", 0, 0, 3}});
  SortList(tp.p);
  const auto& e = tp.p.state.list.entries;
  EXPECT_EQ(Names(tp.p), (Names_{"A", "B", "C"}));
  EXPECT_EQ(e[1].mark, 0);
  EXPECT_EQ(e[2].mark, 3);
  EXPECT_EQ(e[3].mark, 1);
}

// A full list in every order and every starting arrangement comes out as an independent
// reference sort of the same keys says.
TEST(SortList, FullListMatchesAReferenceSortFromAnyStartingOrder) {
  std::mt19937 rng(7);
  std::vector<Item> items;
  for (int i = 0; i < 2844; ++i) {
    std::string name = "F" + std::to_string(i * 7919 % 100000);
    if (i % 3) name += "." + std::string(1, char('A' + i % 26)) + "X";
    items.push_back({name, static_cast<uint32_t>(rng() % 40) << 20 | (i % 5 ? 0 : 0x80000000u),
                     static_cast<int32_t>(rng() % 50) - 10});
  }
  auto ext = [](const std::string& n) {
    const auto dot = n.find('.');
    return (dot == std::string::npos ? "" : n.substr(dot + 1)) + n;
  };
  auto reference = [&](char order, std::vector<Item> v) {
    std::sort(v.begin(), v.end(), [&](const Item& a, const Item& b) {
      switch (order) {
        case '2': return ext(a.name) < ext(b.name);
        case '3':
          return std::tuple(int32_t(a.stamp), a.name) < std::tuple(int32_t(b.stamp), b.name);
        case '4': return std::tuple(a.size, a.name) < std::tuple(b.size, b.name);
        default: return a.name < b.name;
      }
    });
    Names_ names;
    for (const auto& it : v) names.push_back(it.name);
    return names;
  };
  for (char order : {'1', '2', '3', '4'}) {
    const Names_ expected = reference(order, items);
    std::vector<Item> sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::vector<Item> reversed(sorted.rbegin(), sorted.rend());
    for (const auto* start : {&items, &sorted, &reversed}) {
      testing_support::TestProgram tp;
      Fill(tp.p, *start);
      tp.settings.Order = order;
      SortList(tp.p);
      EXPECT_EQ(Names(tp.p), expected) << "order " << order;
    }
  }
}

TEST(ReverseList, TwiceGivesBackTheList) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  ReverseList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"E", "D", "C", "B", "A"}));
  ReverseList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "B", "C", "D", "E"}));
}

TEST(SortOrderName, NamesEveryOrder) {
  EXPECT_STREQ(SortOrderName('1'), "Name");
  EXPECT_STREQ(SortOrderName('2'), "Ext ");
  EXPECT_STREQ(SortOrderName('3'), "Date");
  EXPECT_STREQ(SortOrderName('4'), "Size");
  EXPECT_STREQ(SortOrderName('5'), "UnSt");
}

TEST(ChangeSortOrder, LettersStandForTheDigitsAndThePointerGoesToTheTop) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B.A", 3}, {"A.B", 1}, {"C", 2}});
  tp.p.state.list.pointer = 3;
  tp.backend.PushChars("D");
  ChangeSortOrder(tp.p);
  EXPECT_EQ(tp.settings.Order, '3');
  EXPECT_EQ(Names(tp.p), (Names_{"A.B", "C", "B.A"}));
  EXPECT_EQ(tp.p.state.list.pointer, 1);
  tp.backend.PushChars("E");
  ChangeSortOrder(tp.p);
  EXPECT_EQ(tp.settings.Order, '2');
  EXPECT_EQ(Names(tp.p), (Names_{"B.A", "A.B", "C"}));  // keys AB.A, BA.B, C
}

TEST(ChangeSortOrder, ReverseTwiceRestoresTheListWithoutSorting) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B"}, {"C"}, {"A"}});  // not in name order: R must not sort
  tp.p.state.list.pointer = 2;
  tp.backend.PushChars("R");
  ChangeSortOrder(tp.p);
  EXPECT_EQ(tp.settings.ReverseOrder, 1);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "C", "B"}));
  tp.backend.PushChars("R");
  ChangeSortOrder(tp.p);
  EXPECT_EQ(tp.settings.ReverseOrder, 0);
  EXPECT_EQ(Names(tp.p), (Names_{"B", "C", "A"}));
  EXPECT_EQ(tp.p.state.list.pointer, 1);
}

TEST(ChangeSortOrder, OtherKeysRedrawTheMenuAndEscChangesNothing) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B"}, {"A"}});
  tp.p.state.list.pointer = 2;
  const int stackBefore = tp.toolkit.StackCount();
  tp.backend.PushChars("X7\x1b");
  ChangeSortOrder(tp.p);
  EXPECT_EQ(tp.backend.PendingKeys(), 0u);
  EXPECT_EQ(tp.settings.Order, '1');
  EXPECT_EQ(tp.settings.ReverseOrder, 0);
  EXPECT_EQ(tp.p.state.list.pointer, 2);
  EXPECT_EQ(Names(tp.p), (Names_{"B", "A"}));
  EXPECT_EQ(tp.toolkit.StackCount(), stackBefore);
}

}  // namespace
}  // namespace filelist
