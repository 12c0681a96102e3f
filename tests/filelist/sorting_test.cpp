/*
 * Checks the list's sorting against expected orders written out by hand, against a reference built
 * on std::sort, and against a partition sort kept here that also settles where equal keys end up.
 * Entries are placed straight into the program's list from slot 1 on, the order and direction are
 * set, and SortList rearranges them in place. The last tests work through the sort menu with
 * queued keys and also watch the pointer and the window stack. Since sorting changes the list, a
 * test that needs the same start twice has to fill it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/sorting.h"
#include "support/test_program.h"

namespace filelist {
namespace {

// Fields left out of a braced list stay zero, so a test names just the keys it is about.
struct Item {
  std::string name;
  uint32_t stamp = 0;
  int32_t size = 0;
  uint8_t mark = 0;
};

// Slot 0 lies before the first entry and gets a known attribute, so a test can see whether it was
// disturbed. Items land in slots 1 to count, with three blank slots behind them.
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
  // The keys compared are TXTB.TXT, A, TXTA.TXT, ZZZ and BATA.BAT. A name without an extension is
  // its own key, so A comes before every .BAT and ZZZ after every .TXT.
  Fill(tp.p, {{"B.TXT"}, {"A"}, {"A.TXT"}, {"ZZZ"}, {"A.BAT"}});
  tp.settings.Order = '2';
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "A.BAT", "A.TXT", "B.TXT", "ZZZ"}));
}

TEST(SortList, NamesCompareAsUnsignedBytesWithThePrefixFirst) {
  testing_support::TestProgram tp;
  // Byte 0x90 is 144 unsigned and sorts after Z; as a signed char it would be negative and come
  // first. The dot (0x2E) is lower than B (0x42), which puts A.B ahead of AB.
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
  // The first sort left the list in order, so it is filled again to start the reversed run from
  // the same arrangement.
  Fill(tp.p, items);
  tp.settings.ReverseOrder = 1;
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"C", "A", "B", "D"}));
}

TEST(SortList, StampWithTheTopBitSetSortsBeforeAllOthers) {
  testing_support::TestProgram tp;
  // Stamps compare as signed 32-bit numbers: 0x88210000 is negative and so precedes 0x00210000,
  // while 0x50000000 is still positive. An unsigned comparison would put NEW last.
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
  // The given order B, C, A is turned around, not a sorted one, which would give C, B, A.
  tp.settings.ReverseOrder = 1;
  SortList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "C", "B"}));
}

TEST(SortList, ListsOfNoneOrOneEntryStayAsTheyAre) {
  testing_support::TestProgram tp;
  // Reversal is on because it could reach outside such short lists; slot 0 is checked for that
  // below.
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
  // The three marks differ, so each can be followed to its entry's new place.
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
  // A fixed seed makes the generator deliver the same numbers on every run.
  std::mt19937 rng(7);
  std::vector<Item> items;
  for (int i = 0; i < 2844; ++i) {
    // 7919 shares no factor with 100000, so the numbers do not repeat within 2844 steps and all
    // names differ. No two entries then tie completely, and the unstable std::sort has just one
    // possible result.
    std::string name = "F" + std::to_string(i * 7919 % 100000);
    if (i % 3) name += "." + std::string(1, char('A' + i % 26)) + "X";
    // Forty stamp values and fifty sizes over 2844 entries force many ties that the name must
    // settle. Every fifth stamp has the top bit set, and sizes run from -10 to 39, so negative
    // keys occur in both orders.
    items.push_back({name, static_cast<uint32_t>(rng() % 40) << 20 | (i % 5 ? 0 : 0x80000000u),
                     static_cast<int32_t>(rng() % 50) - 10});
  }
  auto ext = [](const std::string& n) {
    const auto dot = n.find('.');
    return (dot == std::string::npos ? "" : n.substr(dot + 1)) + n;
  };
  // The items come by value, so sorting them here leaves the caller's arrangement alone.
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
    // Sorted and reversed input are included because partition sorts can behave very differently
    // on them than on mixed input.
    for (const auto* start : {&items, &sorted, &reversed}) {
      testing_support::TestProgram tp;
      Fill(tp.p, *start);
      tp.settings.Order = order;
      SortList(tp.p);
      EXPECT_EQ(Names(tp.p), expected) << "order " << order;
    }
  }
}

// The order the list has always had: a middle-pivot partition sort over three-way compares of
// names read in place. It decides where equal keys end up, so the table below holds the sort to
// it entry for entry, not only to the keys' order.
namespace previous {

// memcmp compares unsigned bytes over the shorter length. If those are equal the shorter text
// comes first, so A precedes A.B.
int CompareBytes(std::string_view x, std::string_view y) {
  const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (c != 0) return c;
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// The view points into the entry and ends at its length, at most 12, so stale bytes behind the
// name are never compared.
std::string_view NameOf(const FileEntry& e) {
  return {e.name.text, std::min<std::size_t>(e.name.length, 12)};
}

int CompareNames(const FileEntry& a, const FileEntry& b) {
  return CompareBytes(NameOf(a), NameOf(b));
}

int CompareExtensions(const FileEntry& a, const FileEntry& b) {
  auto key = [](const FileEntry& e) {
    const std::string_view name = NameOf(e);
    const std::size_t dot = name.find('.');
    std::string k = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
    return k + std::string(name);
  };
  // Both key strings are temporaries that live until the end of this statement, long enough for
  // the views passed on.
  return CompareBytes(key(a), key(b));
}

int CompareDates(const FileEntry& a, const FileEntry& b) {
  const int32_t x = static_cast<int32_t>(a.stamp);
  const int32_t y = static_cast<int32_t>(b.stamp);
  // Compared rather than subtracted, since the difference of two 32-bit values may overflow.
  if (x != y) return x < y ? -1 : 1;
  return CompareNames(a, b);
}

int CompareSizes(const FileEntry& a, const FileEntry& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  return CompareNames(a, b);
}

// Sorts slots lo to hi, both included. Equal keys do not keep their order: for two equal entries
// the pivot is the first, both scans stop at once, and the two are swapped. Changing the pivot
// choice, the scans or the swap condition changes where ties end up, and with it the expected
// result of the comparison test.
void PartitionSort(FileEntry* entries, int lo, int hi,
                   int (*compare)(const FileEntry&, const FileEntry&)) {
  while (lo < hi) {
    // A copy, because the swaps below may move the middle entry while it is still being compared
    // with.
    const FileEntry pivot = entries[(lo + hi) / 2];
    int i = lo;
    int j = hi;
    do {
      while (compare(entries[i], pivot) < 0) ++i;
      while (compare(pivot, entries[j]) < 0) --j;
      // Equal indexes count too: the entry is swapped with itself and both indexes move on, which
      // is what ends the loop.
      if (i <= j) {
        std::swap(entries[i], entries[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recursing into the shorter part and looping over the longer keeps the depth to about log2 of
    // the length, even when the partitions are lopsided.
    if (j - lo < hi - i) {
      if (lo < j) PartitionSort(entries, lo, j, compare);
      lo = i;
    } else {
      if (i < hi) PartitionSort(entries, i, hi, compare);
      hi = j;
    }
  }
}

// Works on a copy and returns it. Order 5 and lists shorter than two skip the sort, but the
// reversal applies in any case, and coming after the sort it turns tied entries around as well.
std::vector<FileEntry> Sorted(std::vector<FileEntry> v, char order, bool reverse) {
  const int n = static_cast<int>(v.size());
  if (order != '5' && n >= 2) {
    auto* compare = order == '2'   ? CompareExtensions
                    : order == '3' ? CompareDates
                    : order == '4' ? CompareSizes
                                   : CompareNames;
    // A blank slot in front gives the entries the indexes 1 to n that they have in the list; it is
    // taken out again afterwards.
    v.insert(v.begin(), FileEntry{});
    PartitionSort(v.data(), 1, n, compare);
    v.erase(v.begin());
  }
  if (reverse) std::reverse(v.begin(), v.end());
  return v;
}

}  // namespace previous

// The comparison test treats two entries as the same when these texts are equal, so a field left
// out here would go unchecked.
std::string Describe(const FileEntry& e) {
  return e.name.str() + " attr " + std::to_string(e.attr) + " size " + std::to_string(e.size) +
         " stamp " + std::to_string(e.stamp) + " mark " + std::to_string(e.mark);
}

FileEntry Entry(std::string_view name, int64_t size, uint32_t stamp, uint8_t attr = 0x20,
                uint8_t mark = 0) {
  FileEntry e;
  e.attr = attr;
  e.size = size;
  e.stamp = stamp;
  e.mark = mark;
  // Bytes past the length are left over from a longer name, as a re-used slot has them.
  std::memset(e.name.text, 'Q', sizeof e.name.text);
  // No terminator is written, so the length alone says where the name ends. Code that read further
  // would meet the Q bytes and sort wrongly.
  e.name.length = static_cast<uint8_t>(name.size());
  std::memcpy(e.name.text, name.data(), name.size());
  return e;
}

// Lists as directories give them and as no directory does: hash order, sorted, reversed; equal
// names (ties in every order), names equal but for the extension, directories, sizes past
// 4 GiB, stamps of 2107 and of the years with the top bit set; short lists and long ones.
std::vector<std::vector<FileEntry>> VariedLists() {
  std::mt19937_64 rng(2844);
  // The upper half is a DOS date with the years since 1980 in its top seven bits: 127 gives 2107.
  const uint32_t k2107 = 0xFF9F0000u | (127u << 25);  // 12-31-2107
  // Three of the four cases draw from a few values, so stamps often tie. A step of 0x10000 is one
  // day, and the first and third cases have the top bit set, which makes them negative when
  // signed.
  auto stamp = [&] {
    switch (rng() % 4) {
      case 0: return k2107 - static_cast<uint32_t>(rng() % 3) * 0x10000u;
      case 1: return static_cast<uint32_t>(rng() % 40) << 25 | 0x210000u;
      case 2: return 0x88210000u + static_cast<uint32_t>(rng() % 4);
      default: return static_cast<uint32_t>(rng());
    }
  };
  auto size = [&]() -> int64_t {
    switch (rng() % 4) {
      case 0: return static_cast<int64_t>(rng() % 5);
      // Yields 2^32 - 1, 2^32 or 2^32 + 1. Cut to 32 bits the last two would be 0 and 1 and sort
      // before the first.
      case 1: return (int64_t{1} << 32) + static_cast<int64_t>(rng() % 3) - 1;
      case 2: return static_cast<int64_t>(rng() % (int64_t{1} << 62));
      default: return static_cast<int64_t>(rng() % 100000);
    }
  };
  // Failures name a list by its index here: 0 shuffled, 1 and 2 by name and reversed, 3 to 8 by
  // the other keys, 9 mixed, 10 ties, 11 one pair, and from 12 on the short lists, mixed and tied
  // in turn.
  std::vector<std::vector<FileEntry>> lists;

  std::vector<FileEntry> directory;
  for (int i = 1; i <= 2844; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04d.TXT", i);
    directory.push_back(Entry(name, size(), stamp()));
  }
  std::shuffle(directory.begin(), directory.end(), rng);
  lists.push_back(directory);
  lists.push_back(previous::Sorted(directory, '1', false));
  lists.push_back(previous::Sorted(directory, '1', true));
  // As sorting by one key leaves the list for the next; equal stamps or sizes keep it from
  // being in any one order of the others.
  for (char order : {'2', '3', '4'})
    for (bool reverse : {false, true}) lists.push_back(previous::Sorted(directory, order, reverse));

  // Edge cases for the extension key, which starts after the first dot: A. has an empty extension,
  // X.Y.Z has Y.Z, and .X has X. Two names fill all twelve characters.
  const std::vector<std::string> odd = {"A",     "A.",     "A.B",         "A.BAT",  "A.BA",
                                        "AB",    "AB.C",   ".X",          "..",     ".",
                                        "B.A",   "\x90X",  "\xFF",        "A B.TXT", "ZZZ",
                                        "ABCDEFGHIJKL",    "A.BCDEFGHIJK", "X.Y.Z",  "README"};
  std::vector<FileEntry> mixed;
  for (int i = 0; i < 700; ++i) {
    std::string name;
    if (i < static_cast<int>(odd.size())) {
      name = odd[i];
    } else {
      // Up to eight letters, a dot and up to three more make twelve characters at most, the
      // longest name that is compared in full.
      const int len = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < len; ++k) name += static_cast<char>('A' + rng() % 26);
      if (rng() % 3) name += "." + std::string(1 + rng() % 3, static_cast<char>('A' + rng() % 4));
    }
    mixed.push_back(Entry(name, size(), stamp(), rng() % 5 == 0 ? 0x10 : 0x20));
  }
  lists.push_back(mixed);

  // Equal names with different contents: ties for every order, and for date and size the same
  // stamp or size as well.
  std::vector<FileEntry> ties;
  // Six names, three sizes and two stamps over 400 entries leave many that agree in every key.
  for (int i = 0; i < 400; ++i) {
    const std::string name = odd[rng() % 6];
    ties.push_back(Entry(name, static_cast<int64_t>(rng() % 3), 0x21210000u + rng() % 2,
                         static_cast<uint8_t>(0x20 | (rng() % 2) * 0x10),
                         static_cast<uint8_t>(i % 251)));
  }
  lists.push_back(ties);
  // One pair of equal keys in a long list of different ones.
  std::vector<FileEntry> onePair(directory.begin(), directory.begin() + 300);
  onePair[17].size = 99;
  onePair.push_back(onePair[17]);
  // The copy has the same name, size and stamp, so it ties with entry 17 in every order; mark and
  // attribute show which of the two is which.
  onePair.back().mark = 1;
  onePair.back().attr = 0x21;
  lists.push_back(onePair);

  // Very short lists test the ends of the partitions, and the larger lengths sit on both sides of
  // 64.
  for (int n : {2, 3, 5, 17, 63, 64, 65}) {
    std::vector<FileEntry> part(mixed.begin() + 5, mixed.begin() + 5 + n);
    lists.push_back(part);
    std::vector<FileEntry> tied(ties.begin(), ties.begin() + n);
    lists.push_back(tied);
  }
  return lists;
}

TEST(SortList, EveryOrderAndDirectionGivesThePartitionSortsOrderEntryForEntry) {
  const auto lists = VariedLists();
  testing_support::TestProgram tp;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    const std::vector<FileEntry>& list = lists[l];
    for (char order : {'1', '2', '3', '4', '5'}) {
      for (bool reverse : {false, true}) {
        FileList& fl = tp.p.state.list;
        // One program serves all runs, so the list is rebuilt each time from the untouched source
        // before it is sorted.
        fl.entries.assign(list.size() + 4, FileEntry{});
        std::copy(list.begin(), list.end(), fl.entries.begin() + 1);
        fl.count = static_cast<uint16_t>(list.size());
        tp.settings.Order = order;
        tp.settings.ReverseOrder = reverse;
        SortList(tp.p);
        const std::vector<FileEntry> expected = previous::Sorted(list, order, reverse);
        int wrong = 0;
        // Stops after three differences, as one misplaced entry usually shifts many others.
        for (std::size_t i = 0; i < list.size() && wrong < 3; ++i) {
          const std::string got = Describe(fl.entries[i + 1]);
          if (got == Describe(expected[i])) continue;
          ADD_FAILURE() << "list " << l << " order " << order << (reverse ? " R" : "")
                        << " at " << i + 1 << ": " << got << ", wanted " << Describe(expected[i]);
          ++wrong;
        }
      }
    }
  }
}

TEST(ReverseList, TwiceGivesBackTheList) {
  testing_support::TestProgram tp;
  // An odd count, so the middle entry C has no partner and must stay where it is.
  Fill(tp.p, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  ReverseList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"E", "D", "C", "B", "A"}));
  ReverseList(tp.p);
  EXPECT_EQ(Names(tp.p), (Names_{"A", "B", "C", "D", "E"}));
}

TEST(ChangeSortOrder, LettersStandForTheDigitsAndThePointerGoesToTheTop) {
  testing_support::TestProgram tp;
  Fill(tp.p, {{"B.A", 3}, {"A.B", 1}, {"C", 2}});
  tp.p.state.list.pointer = 3;
  // One letter is enough: it sets the order, sorts and closes the menu. The stamps 1, 2 and 3
  // belong to A.B, C and B.A.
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
  // R flips the setting and turns the list as it stands. Sorting first would give C, B, A here
  // instead of A, C, B.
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
  // X and 7 are no options and leave the menu open until Esc, so all three keys are used up. The
  // list stays B, A although the order is by name, which shows that leaving does not sort.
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
