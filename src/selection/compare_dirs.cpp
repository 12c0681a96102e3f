#include "selection/compare_dirs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/program.h"
#include "base/redraw.h"
#include "base/state.h"
#include "filelist/file_list.h"
#include "fileops/target_path.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/viewer.h"

namespace selection {
namespace {

namespace key = core::key;

constexpr int kBuckets = 1024;
constexpr int kComparingWaitMs = 250;
constexpr std::string_view kPrompt = "|Compare|with Path:";
constexpr std::string_view kAllFiles = "\\*.*";
constexpr uint8_t kNoviceSearch = sys::attr::kDirectory;
constexpr uint8_t kFullSearch =
    sys::attr::kReadOnly | sys::attr::kHidden | sys::attr::kSystem | sys::attr::kDirectory;

namespace bit {
constexpr uint8_t kNotMatching = 0x01;
constexpr uint8_t kAllMatching = 0x02;
constexpr uint8_t kDates = 0xFC;
}  // namespace bit

// The date letters, each with its bit of the selection byte.
struct DateKey {
  core::KeyCode key;
  uint8_t bit;
};
constexpr std::array<DateKey, 6> kDateKeys = {{
    {'A', 0x04}, {'B', 0x10}, {'C', 0x20}, {'D', 0x08}, {'E', 0x40}, {'F', 0x80},
}};

// The status line's name of each bit from bit 1 up, and the entries it takes.
struct SelectionPart {
  uint8_t bit;
  std::string_view name;
  int (*taken)(const CompareCounts&);
};
const std::array<SelectionPart, 7> kParts = {{
    {0x02, "All Matching Names", [](const CompareCounts& c) { return c.same + c.older + c.newer; }},
    {0x04, "Matching Names with = Dates", [](const CompareCounts& c) { return c.same; }},
    {0x08, "Matching Names with <> Dates", [](const CompareCounts& c) { return c.older + c.newer; }},
    {0x10, "Matching Names with > Dates", [](const CompareCounts& c) { return c.newer; }},
    {0x20, "Matching Names with < Dates", [](const CompareCounts& c) { return c.older; }},
    {0x40, "Matching Names with >= Dates", [](const CompareCounts& c) { return c.newer + c.same; }},
    {0x80, "Matching Names with <= Dates", [](const CompareCounts& c) { return c.older + c.same; }},
}};

constexpr std::array<std::string_view, 7> kMenuLines = {
    "| Compare Dates:|            |F1|Help",
    "| A|=  |B|>  |C|<            |F2|Mark Selected Files",
    "| D|<> |E|>= |F|<=           |F3|Mark UnSelected Files",
    "                            |F4|UnMark Selected Files",
    "| G|Ignore Dates             |F5|UnMark UnSelected Files",
    "| H|All Matching Names       |F6|Remove Selected Files",
    "| I|Include Non Matching     |F7|Remove UnSelected Files",
};
constexpr int kLabelColumn = 4;
constexpr int kLabelRow = 15;
constexpr int kStatusColumn = 2;
constexpr int kStatusRow = 17;

enum class Operation { kMark, kUnmark, kRemove };
struct Action {
  core::KeyCode key;
  bool selected;  // the target: the selected entries, or the others
  Operation operation;
};
constexpr std::array<Action, 6> kActions = {{
    {key::kF2, true, Operation::kMark},    {key::kF3, false, Operation::kMark},
    {key::kF4, true, Operation::kUnmark},  {key::kF5, false, Operation::kUnmark},
    {key::kF6, true, Operation::kRemove},  {key::kF7, false, Operation::kRemove},
}};

// The name index over the list: chains of entry indexes by bucket, later entries first.
struct NameIndex {
  std::array<uint16_t, kBuckets> heads{};
  std::vector<uint16_t> next;
  std::vector<uint8_t> flags;
  std::vector<std::string> hosts;  // each entry's host name
};

std::string Counted(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", n);
  return text;
}

CompareCounts Compare(Program& p, const std::string& spec, NameIndex& index) {
  const filelist::FileList& list = p.state.list;
  const uint8_t attributes = p.settings.Novice ? kNoviceSearch : kFullSearch;
  // Aliases are handed out per directory, so the same alias may name another file in the other
  // one: entries pair by host name. The list holds aliases; the host names come from a search
  // of the current directory.
  std::unordered_map<std::string, std::string> hostOf;
  sys::FindData found;
  std::string here = p.state.CurrentPath;
  if (here.empty() || here.back() != '\\') here += '\\';
  for (sys::DosCode code = p.system.FindFirst(here + "*.*", attributes, found);
       code == sys::dos::kOk; code = p.system.FindNext(found)) {
    if (!found.longName.empty()) hostOf.emplace(found.name, found.longName);
  }
  index.hosts.assign(list.count + 1, std::string());
  index.next.assign(list.count + 1, 0);
  index.flags.assign(list.count + 1, 0);
  for (int k = 1; k <= list.count; ++k) {
    const std::string alias = list.entries[k].name.str();
    const auto host = hostOf.find(alias);
    index.hosts[k] = host == hostOf.end() ? alias : host->second;
    const uint16_t bucket = CompareBucket(index.hosts[k]);
    index.flags[k] = compare_flag::kNoMatch;
    index.next[k] = index.heads[bucket];
    index.heads[bucket] = static_cast<uint16_t>(k);
  }

  CompareCounts counts;
  for (sys::DosCode code = p.system.FindFirst(spec, attributes, found); code == sys::dos::kOk;
       code = p.system.FindNext(found)) {
    if (found.attr & sys::attr::kDirectory) continue;
    ++counts.otherFiles;
    const std::string& host = found.longName.empty() ? found.name : found.longName;
    int k = index.heads[CompareBucket(host)];
    while (k != 0 && index.hosts[k] != host) k = index.next[k];
    if (k == 0) {
      ++counts.otherNotMatching;
      continue;
    }
    // Unsigned, as the stamps of the other date commands: a year past 2043 sets the top bit.
    const uint32_t stamp = list.entries[k].stamp;
    if (stamp == found.stamp) {
      index.flags[k] = compare_flag::kSame;
      ++counts.same;
    } else if (stamp < found.stamp) {
      index.flags[k] = compare_flag::kOlder;
      ++counts.older;
    } else {
      index.flags[k] = compare_flag::kNewer;
      ++counts.newer;
    }
  }
  counts.thisNotMatching = list.count - counts.same - counts.older - counts.newer;
  return counts;
}

void WriteCounts(Program& p, const CompareCounts& c) {
  p.toolkit.WriteLn();
  p.toolkit.TextAttr = p.state.ui.live.subHi;
  ui::HiWriteLn(p, "   Other Directory has|" + Counted(c.otherFiles) + "|Files.");
  ui::HiWriteLn(p, "   Other Directory has|" + Counted(c.otherNotMatching) +
                       "|Files that do not Match.");
  ui::HiWriteLn(p, "    This Directory has|" + Counted(c.same) + "|Matching with the Same Date.");
  ui::HiWriteLn(p, "    This Directory has|" + Counted(c.older) + "|Matching with a Older Date.");
  ui::HiWriteLn(p, "    This Directory has|" + Counted(c.newer) +
                       "|Matching with an Newer Date.");
  ui::HiWritePara(p, "    This Directory has|" + Counted(c.thisNotMatching) +
                         "|Files that do not Match.");
  for (std::string_view line : kMenuLines) ui::HiWriteLn(p, line);
}

void WriteStatus(Program& p, uint8_t selection, const CompareCounts& counts) {
  tk::Toolkit& t = p.toolkit;
  t.GotoXY(kStatusColumn, kStatusRow);
  if (selection == 0) {
    ui::HiWrite(p, "|First Choose Selection Method.");
  } else {
    t.TextAttr = p.state.ui.live.subHi;
    t.Write(SelectionText(selection, counts));
  }
  t.ClrEol();
}

void Apply(Program& p, const NameIndex& index, uint8_t selection, const Action& action) {
  const int count = p.state.list.count;
  // The flags stay at the positions they were taken at while removals close the gaps.
  for (int k = 1, at = 1; k <= count; ++k, ++at) {
    const bool selected = (index.flags[k] & selection) != 0;
    if (selected != action.selected) continue;
    switch (action.operation) {
      case Operation::kRemove:
        filelist::RemoveEntry(p, at);
        --at;
        break;
      case Operation::kMark: filelist::MarkEntry(p, k); break;
      case Operation::kUnmark: filelist::UnmarkEntry(p, k); break;
    }
  }
}

// The files of the other directory as a full path and mask; a directory named alone goes on
// the stack, under the current one, and stands for all its files.
std::string OtherFiles(Program& p, std::string path) {
  paths::FullPath(p, path);
  if (paths::DirExists(p, path)) {
    paths::DirStackPush(p, path);
    paths::DirStackPush(p, p.state.CurrentPath);
    path += kAllFiles;
  }
  paths::FullPath(p, path);
  return path;
}

// Compares the list with the other files while a popup names them.
CompareCounts CompareShowingPath(Program& p, const std::string& path, NameIndex& index) {
  const int length = static_cast<int>(path.size());
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, length > 60 ? 24 : std::min(24, 60 - length), 8, length + 13, 2, "");
  ui::HiWrite(p, "| Comparing " + path);
  p.toolkit.Delay(kComparingWaitMs);
  const CompareCounts counts = Compare(p, path, index);
  ui::ClosePopup(p);
  return counts;
}

// The comparison's menu: selection keys until an action key with something selected. Null for
// Esc.
const Action* ChooseAction(Program& p, const CompareCounts& counts, uint8_t& selection) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 10, 3, 61, 18, "Compare Directories");
  WriteCounts(p, counts);
  const Action* action = nullptr;
  bool escaped = false;
  for (;;) {
    WriteStatus(p, selection, counts);
    const core::KeyCode k = ui::ReadCommandKey(p);
    if (k == key::kEsc) {
      escaped = true;
      break;
    }
    if (k == key::kF1) {
      view::ShowHelpTopic(p, view::HelpTopic::kCompare);
      continue;
    }
    const auto chosen = std::find_if(kActions.begin(), kActions.end(),
                                     [k](const Action& a) { return a.key == k; });
    if (chosen != kActions.end()) {
      action = &*chosen;
      if (selection != 0) break;
      continue;
    }
    const uint8_t before = selection;
    selection = ApplySelectionKey(selection, k);
    // H drops the names not matching as I does; the label follows whichever key did it.
    if (((before ^ selection) & bit::kNotMatching) != 0 || k == 'I') {
      p.toolkit.WriteAt(kLabelColumn, kLabelRow, (selection & bit::kNotMatching) ? "Ex" : "In",
                        p.state.ui.live.subDim);
    }
  }
  ui::ClosePopup(p);
  return escaped ? nullptr : action;
}

}  // namespace

uint16_t CompareBucket(const std::string& name) {
  uint16_t sum = static_cast<uint16_t>(static_cast<uint8_t>(name.size()));
  for (std::size_t i = 1; i <= name.size(); ++i) {
    sum = static_cast<uint16_t>(sum + (static_cast<uint8_t>(name[i - 1]) << (i % 4)));
  }
  return static_cast<uint16_t>(sum % kBuckets);
}

uint8_t ApplySelectionKey(uint8_t selection, core::KeyCode k) {
  for (const DateKey& d : kDateKeys) {
    if (d.key == k) return static_cast<uint8_t>((selection & bit::kNotMatching) | d.bit);
  }
  switch (k) {
    case 'G': return static_cast<uint8_t>(selection & ~bit::kDates);
    case 'H': return bit::kAllMatching;
    case 'I': {
      const uint8_t toggled = selection ^ bit::kNotMatching;
      return (toggled & bit::kNotMatching) ? static_cast<uint8_t>(toggled & ~bit::kAllMatching)
                                           : toggled;
    }
    default: return selection;
  }
}

std::string SelectionText(uint8_t selection, const CompareCounts& counts) {
  std::string text;
  int taken = 0;
  for (const SelectionPart& part : kParts) {
    if (selection & part.bit) {
      text += part.name;
      taken += part.taken(counts);
    }
  }
  if (selection & bit::kNotMatching) {
    if (!text.empty()) text += " and ";
    text += "Names not Matching";
    taken += counts.thisNotMatching;
  }
  return text + ": " + std::to_string(taken);
}

void CompareDirectories(Program& p) {
  p.state.target.CompareTarget = true;
  std::string path = fileops::SelectTargetPath(p, std::string(kPrompt));
  p.state.target.CompareTarget = false;
  if (!p.state.keys.NotAborted) return;

  const filelist::FileList& list = p.state.list;
  const std::string pointed = list.entries[list.pointer].name.str();
  path = OtherFiles(p, std::move(path));
  NameIndex index;
  const CompareCounts counts = CompareShowingPath(p, path, index);
  uint8_t selection = 0;
  const Action* action = ChooseAction(p, counts, selection);
  if (action == nullptr) return;

  Apply(p, index, selection, *action);
  if (p.settings.Order == config::order::kName && p.state.list.count > 0) {
    const int found = filelist::FindByName(p, pointed);
    p.state.list.pointer = static_cast<int16_t>(std::min<int>(found, p.state.list.count));
  }
  core::RequestRedraw(p, core::kRedrawList);
}

}  // namespace selection
