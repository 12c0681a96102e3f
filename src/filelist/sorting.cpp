#include "filelist/sorting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/program.h"
#include "base/redraw.h"
#include "filelist/file_list.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace filelist {
namespace {

constexpr std::size_t kNameMax = 12;

int CompareBytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

std::string_view NameOf(const FileEntry& e) {
  return {e.name.text, std::min<std::size_t>(e.name.length, kNameMax)};
}

int CompareNames(const FileEntry& a, const FileEntry& b) {
  const std::string_view x = NameOf(a);
  const std::string_view y = NameOf(b);
  return CompareBytes(x.data(), x.size(), y.data(), y.size());
}

// The extension key: the part after the first "." followed by the whole name, read in place.
struct ExtKey {
  std::string_view ext;
  std::string_view name;
  explicit ExtKey(const FileEntry& e) : name(NameOf(e)) {
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) ext = name.substr(dot + 1);
  }
  std::size_t size() const { return ext.size() + name.size(); }
  uint8_t operator[](std::size_t k) const {
    return static_cast<uint8_t>(k < ext.size() ? ext[k] : name[k - ext.size()]);
  }
};

int CompareExtKeys(const ExtKey& x, const ExtKey& y) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

int CompareDates(const FileEntry& a, const FileEntry& b) {
  // Signed: a stamp with the top bit set (2044 on) sorts before all others.
  const int32_t x = static_cast<int32_t>(a.stamp);
  const int32_t y = static_cast<int32_t>(b.stamp);
  if (x != y) return x < y ? -1 : 1;
  return CompareNames(a, b);
}

int CompareSizes(const FileEntry& a, const FileEntry& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  return CompareNames(a, b);
}

int CompareExtensions(const FileEntry& a, const FileEntry& b) {
  return CompareExtKeys(ExtKey(a), ExtKey(b));
}

// The middle-pivot partition sort. It recurses into the smaller part and loops on the larger,
// so an input that defeats the middle pivot costs time but never more than log2(n) of stack.
// The order is a template argument so that the comparison inlines into the loops.
template <int (*Compare)(const FileEntry&, const FileEntry&)>
void PartitionSort(FileEntry* entries, int lo, int hi) {
  while (lo < hi) {
    const FileEntry pivot = entries[(lo + hi) / 2];
    int i = lo;
    int j = hi;
    do {
      while (Compare(entries[i], pivot) < 0) ++i;
      while (Compare(pivot, entries[j]) < 0) --j;
      if (i <= j) {
        std::swap(entries[i], entries[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) PartitionSort<Compare>(entries, lo, j);
      lo = i;
    } else {
      if (i < hi) PartitionSort<Compare>(entries, i, hi);
      hi = j;
    }
  }
}

void PartitionSort(FileEntry* entries, int lo, int hi, char order) {
  switch (order) {
    case '2': return PartitionSort<CompareExtensions>(entries, lo, hi);
    case '3': return PartitionSort<CompareDates>(entries, lo, hi);
    case '4': return PartitionSort<CompareSizes>(entries, lo, hi);
    default: return PartitionSort<CompareNames>(entries, lo, hi);
  }
}

struct SortChoice {
  core::KeyCode key;
  char order;  // 0: reverse
};

constexpr std::array<SortChoice, 11> kSortChoices = {{
    {'1', '1'}, {'2', '2'}, {'3', '3'}, {'4', '4'}, {'5', '5'},
    {'N', '1'}, {'E', '2'}, {'D', '3'}, {'S', '4'}, {'U', '5'},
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
  if (order != '5' && list.count >= 2 && list.entries.size() > list.count)
    PartitionSort(list.entries.data(), 1, list.count, order);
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
    const core::KeyCode key = core::ReadPromptKey(p);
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
    if (choice->order == '5')
      RereadList(p);
    else
      SortList(p);
  }
  p.state.list.pointer = 1;
}

const char* SortOrderName(char order) {
  switch (order) {
    case '1': return "Name";
    case '2': return "Ext ";
    case '3': return "Date";
    case '4': return "Size";
    case '5': return "UnSt";
    default: return "    ";
  }
}

}  // namespace filelist
