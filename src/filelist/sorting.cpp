#include "filelist/sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/program.h"
#include "base/redraw.h"
#include "filelist/file_list.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace filelist {
namespace {

namespace sort_order = config::order;

constexpr std::size_t kNameMax = 12;

std::string_view NameOf(const FileEntry& e) {
  return {e.name.text, std::min<std::size_t>(e.name.length, kNameMax)};
}

// Every order compares a string of bytes, unsigned and shorter-prefix first: the name; the
// extension followed by the name; the signed stamp or size followed by the name. Each entry's
// string is packed once into big-endian words, zero-padded, with its length in the byte after
// the longest string the order can make: comparing the words then is comparing the strings, so
// a comparison is a few integer compares, and the bytes serve as radix digits.
template <int Words>
struct Key {
  uint64_t w[Words];
  static constexpr int kBytes = Words * 8;
};

template <int Words>
bool Less(const Key<Words>& a, const Key<Words>& b) {
  for (int k = 0; k + 1 < Words; ++k)
    if (a.w[k] != b.w[k]) return a.w[k] < b.w[k];
  return a.w[Words - 1] < b.w[Words - 1];
}

template <int Words>
bool Same(const Key<Words>& a, const Key<Words>& b) {
  for (int k = 0; k < Words; ++k)
    if (a.w[k] != b.w[k]) return false;
  return true;
}

template <int Words>
uint8_t DigitOf(const Key<Words>& key, int byte) {
  return static_cast<uint8_t>(key.w[byte / 8] >> (56 - 8 * (byte % 8)));
}

uint64_t LoadBigEndian(const uint8_t* bytes) {
  uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

template <int Words>
Key<Words> Pack(const uint8_t (&bytes)[Words * 8]) {
  Key<Words> key;
  for (int k = 0; k < Words; ++k) key.w[k] = LoadBigEndian(bytes + k * 8);
  return key;
}

// The name's bytes as two big-endian words, zero past its length: bytes 0-7, then 8-11 in the
// upper half of the second. The bytes past the length may be left over from a longer name.
struct NameWords {
  uint64_t first, second, length;
  explicit NameWords(const FileEntry& e) : length(std::min<uint64_t>(e.name.length, kNameMax)) {
    uint8_t b[16] = {};
    std::memcpy(b, e.name.text, kNameMax);
    first = LoadBigEndian(b) & Kept(length);
    second = LoadBigEndian(b + 8) & Kept(length > 8 ? length - 8 : 0);
  }
  // The first `bytes` bytes of a word.
  static uint64_t Kept(uint64_t bytes) {
    return bytes >= 8 ? ~uint64_t{0} : bytes == 0 ? 0 : ~uint64_t{0} << (64 - 8 * bytes);
  }
};

// Puts the name at `at` and returns the end of what was written.
std::size_t PutName(uint8_t* bytes, std::size_t at, const FileEntry& e) {
  const std::string_view name = NameOf(e);
  std::memcpy(bytes + at, name.data(), name.size());
  return at + name.size();
}

// Name order: up to 12 bytes, the length in byte 12.
struct NameOrder {
  static constexpr int kWords = 2;
  static constexpr int kLengthAt = 12;
  static Key<kWords> Of(const FileEntry& e) {
    const NameWords n(e);
    return {{n.first, n.second | n.length << 24}};
  }
};

// Extension order: the part after the first "." (at most 11 bytes), then the whole name.
struct ExtensionOrder {
  static constexpr int kWords = 3;
  static constexpr int kLengthAt = 23;
  static Key<kWords> Of(const FileEntry& e) {
    uint8_t b[kWords * 8] = {};
    const std::string_view name = NameOf(e);
    const std::size_t dot = name.find('.');
    std::size_t at = 0;
    if (dot != std::string_view::npos) {
      std::memcpy(b, name.data() + dot + 1, name.size() - dot - 1);
      at = name.size() - dot - 1;
    }
    b[kLengthAt] = static_cast<uint8_t>(PutName(b, at, e));
    return Pack<kWords>(b);
  }
};

// Date order: the stamp as a signed number, so that a stamp with the top bit set (2044 on)
// sorts before all others; then the name.
struct DateOrder {
  static constexpr int kWords = 3;
  static constexpr int kLengthAt = 16;
  static Key<kWords> Of(const FileEntry& e) {
    const NameWords n(e);
    const uint64_t stamp = e.stamp ^ 0x80000000u;
    return {{stamp << 32 | n.first >> 32, n.first << 32 | n.second >> 32, n.length << 56}};
  }
};

// Size order: the signed 64-bit size, then the name.
struct SizeOrder {
  static constexpr int kWords = 3;
  static constexpr int kLengthAt = 20;
  static Key<kWords> Of(const FileEntry& e) {
    const NameWords n(e);
    return {{static_cast<uint64_t>(e.size) ^ (uint64_t{1} << 63), n.first,
             n.second | n.length << 24}};
  }
};

// The middle-pivot partition sort that has always given the list its order; equal keys end up
// where it puts them, so it alone decides a list that holds any. It sorts positions, comparing
// their keys. It recurses into the smaller part and loops on the larger, so an input that
// defeats the middle pivot costs time but never more than log2(n) of stack.
template <int Words>
void PartitionSort(const Key<Words>* keys, uint16_t* order, int lo, int hi) {
  while (lo < hi) {
    const Key<Words>& pivot = keys[order[(lo + hi) / 2]];
    int i = lo;
    int j = hi;
    do {
      while (Less(keys[order[i]], pivot)) ++i;
      while (Less(pivot, keys[order[j]])) --j;
      if (i <= j) {
        std::swap(order[i], order[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) PartitionSort(keys, order, lo, j);
      lo = i;
    } else {
      if (i < hi) PartitionSort(keys, order, i, hi);
      hi = j;
    }
  }
}

// Least-significant-digit radix sort of the positions order[1..count], a byte at a time,
// skipping every byte that is the same in all keys (most of them in a directory of similar
// names). Names read from the disk come in the file system's hash order, which gives a
// comparison sort nothing to use and its branches nothing to predict.
// `all` and `any` are the AND and the OR of every key. The counts of every byte that varies
// are taken in one pass over the keys.
template <int Words>
void RadixSort(const Key<Words>* keys, std::vector<uint16_t>& order, int count, int digits,
               const Key<Words>& all, const Key<Words>& any) {
  constexpr int kMaxDigits = Words * 8;
  int varying[kMaxDigits];
  int kinds = 0;
  for (int d = digits - 1; d >= 0; --d)
    if (DigitOf(all, d) != DigitOf(any, d)) varying[kinds++] = d;
  std::vector<std::array<uint32_t, 256>> starts(static_cast<size_t>(kinds));
  for (int i = 1; i <= count; ++i)
    for (int v = 0; v < kinds; ++v) ++starts[v][DigitOf(keys[i], varying[v])];
  std::vector<uint16_t> other(order.size());
  for (int v = 0; v < kinds; ++v) {
    uint32_t sum = 1;
    for (uint32_t& s : starts[v]) {
      const uint32_t n = s;
      s = sum;
      sum += n;
    }
    const int d = varying[v];
    for (int i = 1; i <= count; ++i) {
      const uint16_t at = order[i];
      other[starts[v][DigitOf(keys[at], d)]++] = at;
    }
    order.swap(other);
  }
}

// Below this the partition sort is as quick as the radix passes.
constexpr int kRadixFrom = 64;

// Sorts entries[1..count]. The radix sort's order is the only order of a list whose keys all
// differ, which every directory's list is (its names differ); a list with equal keys is given
// the partition sort's order from the arrangement it came in.
template <class Order>
void SortEntries(FileEntry* entries, int count) {
  constexpr int kWords = Order::kWords;
  std::unique_ptr<Key<kWords>[]> keys(new Key<kWords>[static_cast<std::size_t>(count) + 1]);
  Key<kWords> all = Order::Of(entries[1]);
  Key<kWords> any = all;
  for (int i = 1; i <= count; ++i) {
    const Key<kWords> k = Order::Of(entries[i]);
    keys[i] = k;
    for (int w = 0; w < kWords; ++w) {
      all.w[w] &= k.w[w];
      any.w[w] |= k.w[w];
    }
  }
  // A list already in order, or in the reverse order (as sorting by a key that follows this
  // one the other way round leaves it), has only one order: both need no sorting.
  int ascents = 0;
  int descents = 0;
  for (int i = 2; i <= count; ++i) {
    ascents += Less(keys[i - 1], keys[i]);
    descents += Less(keys[i], keys[i - 1]);
  }
  if (ascents == count - 1) return;
  if (descents == count - 1) {
    std::reverse(entries + 1, entries + count + 1);
    return;
  }

  std::vector<uint16_t> order(static_cast<std::size_t>(count) + 1);
  auto arrangeAsRead = [&] {
    for (int i = 1; i <= count; ++i) order[i] = static_cast<uint16_t>(i);
  };
  arrangeAsRead();

  bool distinct = false;
  if (count >= kRadixFrom) {
    RadixSort<kWords>(keys.get(), order, count, Order::kLengthAt + 1, all, any);
    distinct = true;
    for (int i = 2; i <= count && distinct; ++i)
      distinct = !Same(keys[order[i - 1]], keys[order[i]]);
    if (!distinct) arrangeAsRead();
  }
  if (!distinct) PartitionSort<kWords>(keys.get(), order.data(), 1, count);

  // Puts each entry where it belongs, a cycle at a time; a settled position holds 0.
  for (int start = 1; start <= count; ++start) {
    if (order[start] == 0) continue;
    const FileEntry first = entries[start];
    int at = start;
    for (;;) {
      const int from = order[at];
      order[at] = 0;
      if (from == start) {
        entries[at] = first;
        break;
      }
      entries[at] = entries[from];
      at = from;
    }
  }
}

void SortEntries(FileEntry* entries, int count, char order) {
  switch (order) {
    case sort_order::kExtension: return SortEntries<ExtensionOrder>(entries, count);
    case sort_order::kDate: return SortEntries<DateOrder>(entries, count);
    case sort_order::kSize: return SortEntries<SizeOrder>(entries, count);
    default: return SortEntries<NameOrder>(entries, count);
  }
}

struct SortChoice {
  core::KeyCode key;
  char order;  // 0: reverse
};

// Each order answers to its own code and to its initial.
constexpr std::array<SortChoice, 11> kSortChoices = {{
    {sort_order::kName, sort_order::kName},           {'N', sort_order::kName},
    {sort_order::kExtension, sort_order::kExtension}, {'E', sort_order::kExtension},
    {sort_order::kDate, sort_order::kDate},           {'D', sort_order::kDate},
    {sort_order::kSize, sort_order::kSize},           {'S', sort_order::kSize},
    {sort_order::kUnsorted, sort_order::kUnsorted},   {'U', sort_order::kUnsorted},
    {'R', 0},
}};

constexpr std::array<std::string_view, 3> kMenuLines = {
    "| 1|Name       |2|Ext",
    "| 3|Date       |4|Size",
    "| 5|Unsorted   |R|Reverse",
};

}  // namespace

void ReverseList(Program& p) {
  FileList& list = p.state.list;
  const int count = list.count;
  for (int i = 1; i <= count / 2; ++i) std::swap(list.entries[i], list.entries[count + 1 - i]);
}

void SortList(Program& p) {
  FileList& list = p.state.list;
  const char order = p.settings.Order;
  if (order != sort_order::kUnsorted && list.count >= 2 && list.entries.size() > list.count)
    SortEntries(list.entries.data(), list.count, order);
  if (p.settings.ReverseOrder) ReverseList(p);
  core::RequestRedraw(p, core::kRedrawList);
}

void ChangeSortOrder(Program& p) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge - 9, 7, 28, 7, "Change Sort Order");
  const SortChoice* choice = nullptr;
  bool escape = false;
  while (choice == nullptr && !escape) {
    p.toolkit.WriteLn();
    for (std::string_view line : kMenuLines) ui::HiWriteLn(p, line);
    p.toolkit.WriteLn();
    ui::HiWrite(p, "| Select: ");
    const core::KeyCode key = ui::ReadPromptKey(p);
    p.toolkit.ClrScr();
    escape = key == core::key::kEsc;
    for (const SortChoice& c : kSortChoices)
      if (c.key == key) choice = &c;
  }
  ui::ClosePopup(p);
  if (escape) return;

  if (choice->order == 0) {
    p.settings.ReverseOrder = !p.settings.ReverseOrder;
    ReverseList(p);
    core::RequestRedraw(p, core::kRedrawList);
  } else {
    p.settings.Order = choice->order;
    // Only a fresh read gives back the system's order.
    if (choice->order == sort_order::kUnsorted)
      RereadList(p);
    else
      SortList(p);
  }
  p.state.list.pointer = 1;
}

}  // namespace filelist
