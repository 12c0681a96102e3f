/*
 * Fills the list from a directory search and keeps its marks, totals and pointer in step
 * afterwards. Listed entries occupy slots 1 to count, and slot 0 is a sentinel that is never
 * listed. RereadList wraps the raw read with a popup, a fallback mask and the sort, and
 * RefreshList adds the choice of where the pointer lands. Host names that differ from the alias
 * lie end to end in one shared string, which each entry addresses by offset and length. Mark
 * changes go through the functions here because the count and the KB sum are kept incrementally.
 */
#include "filelist/file_list.h"

#include <algorithm>
#include <cstring>

#include "base/host_text.h"
#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "filelist/list_view.h"
#include "filelist/sorting.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace filelist {
namespace {

constexpr uint8_t kSentinelAttr = sys::attr::kArchive;
// Both searches ask for directories, because file mode counts them and tree mode lists them.
constexpr uint8_t kNoviceSearch = sys::attr::kDirectory;
constexpr uint8_t kFullSearch = sys::attr::kDirectory | sys::attr::kReadOnly |
                                sys::attr::kHidden | sys::attr::kSystem;
constexpr std::string_view kAllFiles = "*.*";
constexpr std::string_view kReadingText = "| Reading and Sorting";
constexpr int kReadingColumnOffset = 12;
constexpr int kReadingRow = 14;

// Slot 0 fails the test, so the sentinel can be neither marked nor removed. The vector size is
// tested as well because count is a separate field that does not follow it.
bool ValidEntry(const Program& p, int index) {
  return index >= 1 && index <= p.state.list.count &&
         static_cast<std::size_t>(index) < p.state.list.entries.size();
}

bool NameBeginsWithDot(const FileEntry& e) { return e.name.length > 0 && e.name.text[0] == '.'; }

int64_t ClampSize(uint64_t size) {
  return size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
}

// Rounds up without adding first, so a size near the 64-bit limit cannot overflow: 1 byte gives 1,
// 1024 bytes give 1 and 1025 give 2.
int64_t KBOf(const FileEntry& e) { return e.size / 1024 + (e.size % 1024 != 0); }

// An alias or an empty name (".", "..") is no host name of its own.
void SetHostName(FileList& list, FileEntry& e, std::string_view host) {
  // The length field is one byte, so a host name above 255 bytes is not stored and the entry
  // answers with its alias instead.
  if (host.empty() || host.size() > UINT8_MAX ||
      host == std::string_view(e.name.text, std::min<std::size_t>(e.name.length, 12))) {
    e.hostLength = 0;
    return;
  }
  // Names are only appended, so offsets held by other entries stay valid. A name replaced by
  // RefreshHostName remains in the string until the next read clears it.
  e.hostAt = static_cast<uint32_t>(list.hostNames.size());
  e.hostLength = static_cast<uint8_t>(host.size());
  list.hostNames.append(host);
}

// Byte-string order: unsigned bytes, a prefix before the longer string.
int CompareNames(const FileEntry& e, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(e.name.length, 12);
  const int c = std::memcmp(e.name.text, text.data(), std::min(n, text.size()));
  if (c != 0) return c;
  return n < text.size() ? -1 : (n > text.size() ? 1 : 0);
}

constexpr uint64_t kShowReadingAfterMs = 100;

// A quick read never flashes its popup; one that takes a noticeable time shows it.
void ShowReadingIfSlow(Program& p) {
  ListView& view = p.state.view;
  // The flag is cleared before the flush, so one read shows the popup once. It is set by
  // RereadList, and a plain ReadDirectory therefore shows nothing.
  if (!view.readingPopupPending) return;
  if (p.toolkit.Milliseconds() - view.readStartMs < kShowReadingAfterMs) return;
  view.readingPopupPending = false;
  p.toolkit.Flush();
}

// The list buffer as large as the free memory allows, up to its limit, empty and unmarked.
void PrepareBuffer(Program& p) {
  FileList& list = p.state.list;
  list.bufferSize =
      static_cast<uint16_t>(std::min<uint32_t>(kMaxBufferBytes, p.system.LargestFreeBlock()));
  const int slots = list.bufferSize / kEntryBytes;
  // Three slots are held back: 100 slots give a capacity of 97, and three or fewer give 0. The
  // vector still gets at least capacity + 1 elements, so the sentinel exists even with no memory
  // free.
  list.ListCapacity = static_cast<uint16_t>(std::max(0, slots - 3));
  list.entries.assign(std::max<std::size_t>(slots, list.ListCapacity + 1u), FileEntry{});
  list.entries[0].attr = kSentinelAttr;
  list.hostNames.clear();
  UnmarkAll(p);
}

// The mask the list is read with; an empty one (or ".") becomes all files, also in the settings.
std::string ListedMask(Program& p) {
  std::string mask = p.settings.FileMask.str();
  if (mask.empty() || mask == ".") {
    p.settings.FileMask.set(kAllFiles);
    mask = kAllFiles;
  }
  return mask;
}

// A found entry into slot `next`, which it keeps when it belongs to the mode (files, or
// directories in tree mode); any other entry but a dot name is only counted.
void TakeFound(FileList& list, const sys::FindData& found, bool treeMode, int& next) {
  // The slot is filled before it is known whether the entry stays; a rejected one is simply
  // overwritten by the next. The caller must have checked that `next` is within the capacity.
  FileEntry& e = list.entries[next];
  e.attr = found.attr;
  e.stamp = found.stamp;
  const bool isDirectory = (e.attr & sys::attr::kDirectory) != 0;
  // What the host gives a directory is its own bookkeeping, not data: in DOS it is 0.
  e.size = isDirectory ? 0 : ClampSize(found.size);
  e.name.set(found.name);
  e.mark = 0;
  e.attrPending = found.storedBitsPending;
  list.attrsPending |= found.storedBitsPending;
  e.hostLength = 0;
  if (isDirectory == treeMode) {
    SetHostName(list, e, found.hostName);
    list.totalKB += KBOf(e);
    ++next;
  } else if (!NameBeginsWithDot(e)) {
    ++list.OtherCount;
  }
}

}  // namespace

int64_t EntryKB(const Program& p, int index) {
  const auto& entries = p.state.list.entries;
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return 0;
  return KBOf(entries[index]);
}

// The view points into the entry or into the shared string, so it must not be kept across a reread
// or a RefreshHostName.
std::string_view HostName(const Program& p, int index) {
  const FileList& list = p.state.list;
  if (index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) return {};
  const FileEntry& e = list.entries[index];
  if (e.hostLength == 0) return {e.name.text, std::min<std::size_t>(e.name.length, 12)};
  return std::string_view(list.hostNames).substr(e.hostAt, e.hostLength);
}

bool HasOwnHostName(const Program& p, int index) {
  const auto& entries = p.state.list.entries;
  return index >= 0 && static_cast<std::size_t>(index) < entries.size() &&
         entries[index].hostLength != 0;
}

std::string_view OwnHostName(const Program& p, int index) {
  return HasOwnHostName(p, index) ? HostName(p, index) : std::string_view();
}

void RefreshHostName(Program& p, int index) {
  FileList& list = p.state.list;
  if (!ValidEntry(p, index)) return;
  FileEntry& e = list.entries[index];
  std::string hostPath;
  // Cleared first, so that a failed lookup leaves the alias in use rather than the old host name.
  e.hostLength = 0;
  if (p.system.HostPathOf(e.name.str(), hostPath) != sys::dos::kOk) return;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
  SetHostName(list, e, std::string_view(hostPath).substr(hostPath.rfind('/') + 1));
}

bool IsMarked(const Program& p, int index) {
  const auto& entries = p.state.list.entries;
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  return (entries[index].mark & 1) != 0;
}

void MarkEntry(Program& p, int index) {
  if (!ValidEntry(p, index) || IsMarked(p, index)) return;
  FileList& list = p.state.list;
  // Bit 0 is known to be clear here, so the increment sets it and leaves the other bits alone;
  // UnmarkEntry relies on the reverse. The entry's size must not change while it is marked, or the
  // amount subtracted later would differ from the one added.
  ++list.entries[index].mark;
  ++list.markedCount;
  list.markedKB += EntryKB(p, index);
  core::RequestRedraw(p, core::kRedrawStatus);
}

void UnmarkEntry(Program& p, int index) {
  if (!ValidEntry(p, index) || !IsMarked(p, index)) return;
  FileList& list = p.state.list;
  --list.entries[index].mark;
  --list.markedCount;
  list.markedKB -= EntryKB(p, index);
  core::RequestRedraw(p, core::kRedrawStatus);
}

void UnmarkAll(Program& p) {
  FileList& list = p.state.list;
  const std::size_t slots = std::min<std::size_t>(list.entries.size(), list.ListCapacity + 1u);
  for (std::size_t i = 0; i < slots; ++i) list.entries[i].mark &= ~1u;
  list.markedCount = 0;
  list.markedKB = 0;
  core::RequestRedraw(p, core::kRedrawList);
}

void RemoveEntry(Program& p, int index) {
  if (!ValidEntry(p, index)) return;
  // Unmarking and the subtraction from totalKB need the entry's own size, so both come before the
  // move overwrites it. With 5 entries, removing the 2nd shifts 3 down. The pointer is left to the
  // caller.
  UnmarkEntry(p, index);
  FileList& list = p.state.list;
  list.totalKB -= EntryKB(p, index);
  if (index < list.count) {
    std::memmove(&list.entries[index], &list.entries[index + 1],
                 (list.count - index) * sizeof(FileEntry));
  }
  --list.count;
  core::RequestRedraw(p, core::kRedrawList);
}

void CompleteAttributes(Program& p, int from, int to) {
  FileList& list = p.state.list;
  // This test makes the calls for single rows cheap once the whole list is complete.
  if (!list.attrsPending) return;
  from = std::max(from, 1);
  to = std::min<int>(to, list.count);
  std::vector<std::string> names;
  std::vector<uint8_t> attrs;
  std::vector<int> at;
  for (int i = from; i <= to; ++i) {
    if (!list.entries[i].attrPending) continue;
    names.emplace_back(list.entries[i].name.str());
    attrs.push_back(list.entries[i].attr);
    at.push_back(i);
  }
  // One call serves the whole range; names and attrs run in parallel, and `at` leads each result
  // back to its slot.
  if (!at.empty()) p.system.ReadStoredBits(p.state.CurrentPath, names, attrs);
  for (size_t k = 0; k < at.size(); ++k) {
    list.entries[at[k]].attr = attrs[k];
    list.entries[at[k]].attrPending = false;
  }
  // A partial range cannot clear the list's flag, since rows outside it may still be pending. An
  // empty list gives the range 1 to 0 and clears it.
  if (from == 1 && to == list.count) list.attrsPending = false;
}

void CompleteAllAttributes(Program& p) { CompleteAttributes(p, 1, p.state.list.count); }

void ReadDirectory(Program& p) {
  FileList& list = p.state.list;
  PrepareBuffer(p);
  const int16_t pointer = list.pointer;
  bool full = false;
  {
    // End-of-search and missing-path codes only end the listing.
    calls::QuietSection quiet(p);
    list.OtherCount = 0;
    const std::string mask = ListedMask(p);
    list.totalKB = 0;
    list.count = 0;
    int next = 1;
    const bool treeMode = p.state.view.treeModeActive;
    const uint8_t search = p.settings.Novice ? kNoviceSearch : kFullSearch;

    sys::FindData found;
    found.deferStoredBits = !p.settings.Novice;
    found.wanted = list.ListCapacity;
    list.attrsPending = false;
    sys::DosCode code = p.system.FindFirst(mask, search, found);
    while (code == sys::dos::kOk) {
      // With a capacity of 97 the loop stops when next is 98, leaving code at kOk although the
      // search had not ended. That is why fullness is judged by the count and not by the code.
      if (next > list.ListCapacity) break;
      TakeFound(list, found, treeMode, next);
      if ((next & 127) == 0) ShowReadingIfSlow(p);
      code = p.system.FindNext(found);
    }
    p.state.dos.LastDosError = code;
    list.count = static_cast<uint16_t>(next - 1);
    // Judged before "." and ".." leave: a buffer filled by them still dropped entries.
    full = list.count >= list.ListCapacity;

    while (list.count > 0 && NameBeginsWithDot(list.entries[1])) RemoveEntry(p, 1);
    list.pointer = pointer;
  }
  if (full) calls::RecordResult(p, fileops::code::kTooManyFiles);
}

void RereadList(Program& p) {
  tk::WindowHandle previous = p.toolkit.Current();
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kReadingColumnOffset, kReadingRow, 22, 2,
                "");
  ui::HiWrite(p, kReadingText);
  ui::UseMainQuadruple(p);
  if (previous != nullptr) ui::SelectWindow(p, previous);
  p.state.view.readStartMs = p.toolkit.Milliseconds();
  p.state.view.readingPopupPending = true;

  const std::string& path = p.state.CurrentPath;
  if (!path.empty() && path[0] != p.state.view.lastDiskDrive) RefreshDiskFigures(p, 0);

  ReadDirectory(p);
  // A mask that matches nothing is replaced in the settings too, so later reads also use all
  // files.
  if (p.state.list.count == 0 && p.settings.FileMask.str() != kAllFiles) {
    p.settings.FileMask.set(kAllFiles);
    ReadDirectory(p);
  }
  // Kept apart from count, because drawing an empty list in tree mode raises count to 1.
  p.state.list.emptyRead = p.state.list.count == 0;
  SortList(p);

  p.state.view.readingPopupPending = false;
  ui::CloseWindow(p, popup);
  core::RequestRedraw(p, core::kRedrawDisk);
}

void RefreshList(Program& p, bool keepPosition) {
  FileList& list = p.state.list;
  // Copied before the reread, which replaces every slot.
  std::string name;
  if (list.pointer >= 0 && static_cast<std::size_t>(list.pointer) < list.entries.size())
    name = list.entries[list.pointer].name.str();

  RereadList(p);

  int pointer = 1;
  // The order is tested first because FindByName would otherwise switch the list to name order. In
  // other orders the pointer returns to the first entry.
  if (keepPosition && p.settings.Order == config::order::kName) pointer = FindByName(p, name);
  // A vanished last name leaves the pointer on the new last entry.
  list.pointer = static_cast<int16_t>(std::clamp<int>(pointer, 1, std::max<int>(1, list.count)));
}

int FindByName(Program& p, std::string text) {
  // Returns the place where the text belongs, not proof of a match: with A.TXT and C.TXT, "B"
  // gives 2 in either direction. When every entry comes before the text the result is count + 1,
  // so callers must clamp it.
  if (text.size() > 12) text.resize(12);
  if (p.settings.Order != config::order::kName) {
    p.settings.Order = config::order::kName;
    SortList(p);
  }
  const FileList& list = p.state.list;
  const bool descending = p.settings.ReverseOrder != 0;
  int i = 1;
  for (; i <= list.count; ++i) {
    const int c = CompareNames(list.entries[i], text);
    if (descending ? c <= 0 : c >= 0) break;
  }
  return i;
}

int FindByHostName(const Program& p, std::string_view typed) {
  int best = 0;
  // The list is not sorted by host name, so every entry is looked at. On equal names the strict
  // comparison keeps the earlier one.
  for (int i = 1; i <= p.state.list.count; ++i) {
    if (!HasOwnHostName(p, i)) continue;
    const std::string_view host = HostName(p, i);
    if (!host_text::BeginsWith(host, typed)) continue;
    if (best == 0 || host_text::Compare(host, HostName(p, best)) < 0) best = i;
  }
  return best;
}

void SetPathAndMask(Program& p, std::string spec) {
  if (spec.size() > kMaxPathLength) spec.resize(kMaxPathLength);
  std::string dir;
  std::string mask;
  uint8_t code = 0;
  paths::SplitPathMask(p, spec, dir, mask, code);
  // The mask is set whether or not the change of directory succeeds. The list itself is not read
  // here.
  p.settings.FileMask.set(mask);
  calls::QuietSection quiet(p);
  paths::ChangeDir(p, dir);
}

}  // namespace filelist
