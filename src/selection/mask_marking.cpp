#include "selection/mask_marking.h"

#include <cstdint>
#include <functional>

#include "base/program.h"
#include "base/redraw.h"
#include "base/stamp.h"
#include "filelist/file_list.h"
#include "paths/wildcard.h"
#include "platform/system.h"
#include "selection/date_time_box.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/viewer.h"

namespace selection {
namespace {

namespace key = core::key;

constexpr int kDialogColumn = 16;
constexpr int kDialogRow = 4;
constexpr int kDialogWidth = 50;
constexpr int kDialogHeight = 18;
constexpr const char* kDialogTitle = "Mark by Mask or Date";
constexpr int kModeColumn = 2;
constexpr int kModeRow = 4;
constexpr int kMaskColumn = 4;
constexpr int kMaskRow = 17;
constexpr uint8_t kMaskWidth = 44;

constexpr const char* kNoDate = "00-00-00";
constexpr const char* kFirstDate = "01-01-80";
// Stamps compare unsigned: as signed numbers every year from 2044 on (bit 31) would fall before
// 1980 and out of every range.
constexpr uint32_t kNoUpperLimit = 0xFFFFFFFF;

constexpr uint8_t kNeverSelected =
    sys::attr::kHidden | sys::attr::kSystem | sys::attr::kVolume | sys::attr::kDirectory;

enum class Action : uint8_t { kMark, kUnmark, kRemove };

struct Mode {
  bool unselected = false;
  Action action = Action::kMark;
};

struct ModeKey {
  core::KeyCode key;
  Mode mode;
};
constexpr ModeKey kModeKeys[] = {
    {key::kF3, {false, Action::kMark}},   {key::kF4, {true, Action::kMark}},
    {key::kF5, {false, Action::kUnmark}}, {key::kF6, {true, Action::kUnmark}},
    {key::kF7, {false, Action::kRemove}}, {key::kF8, {true, Action::kRemove}},
};

const ModeKey* ModeKeyOf(core::KeyCode k) {
  for (const ModeKey& m : kModeKeys) {
    if (m.key == k) return &m;
  }
  return nullptr;
}

void WriteDialog(Program& p) {
  tk::Toolkit& t = p.toolkit;
  t.WriteLn();
  ui::HiWrite(p, "|         * Multiple WildCards Allowed *");
  t.GotoXY(1, 6);
  ui::HiWriteLn(p, " Press|F1|for Help");
  ui::HiWritePara(p, " Press|F2|to WildCard by Range of Dates.");
  ui::HiWriteLn(p, " Press|F3|to Mark Selected Files.");
  ui::HiWriteLn(p, " Press|F4|to Mark UnSelected Files.");
  ui::HiWriteLn(p, " Press|F5|to UnMark Selected Files.");
  ui::HiWriteLn(p, " Press|F6|to UnMark UnSelected Files.");
  ui::HiWriteLn(p, " Press|F7|to Remove Selected Files from List.");
  ui::HiWritePara(p, " Press|F8|to Remove UnSelected Files from List.");
  ui::HiWriteLn(p, "| WildCard what Files? (*.PAS *.INC)");
  ui::HiWrite(p, "| > ");
}

void WriteModeLine(Program& p, const Mode& mode) {
  tk::Toolkit& t = p.toolkit;
  const ui::LiveColours& c = p.state.ui.live;
  t.GotoXY(kModeColumn, kModeRow);
  t.TextAttr = c.subHi;
  t.Write(mode.unselected ? "UnSelected" : "Selected");
  t.TextAttr = c.subDim;
  t.Write(" files will be ");
  t.TextAttr = c.subHi;
  if (mode.action == Action::kRemove) {
    t.Write("Removed from List");
  } else {
    t.Write(mode.action == Action::kUnmark ? "UnMarked" : "Marked");
  }
  t.ClrEol();
}

void ClassAndAct(Program& p, const Mode& mode, const std::function<bool(int)>& selected) {
  core::RequestRedraw(p, core::kRedrawList);
  auto& list = p.state.list;
  // The count is read afresh: a removal moves the next entry into the same place.
  for (int i = 1; i <= list.count;) {
    const bool target = selected(i) != mode.unselected;
    if (target && mode.action == Action::kRemove) {
      filelist::RemoveEntry(p, i);
      continue;
    }
    if (target) {
      if (mode.action == Action::kMark) {
        filelist::MarkEntry(p, i);
      } else {
        filelist::UnmarkEntry(p, i);
      }
    }
    ++i;
  }
}

bool Selectable(const filelist::FileEntry& e) { return (e.attr & kNeverSelected) == 0; }

}  // namespace

void MarkByMaskOrDate(Program& p) {
  ui::PopupWindow dialog = nullptr;
  ui::OpenPopup(p, dialog, kDialogColumn, kDialogRow, kDialogWidth, kDialogHeight, kDialogTitle);
  WriteDialog(p);

  Mode mode;
  std::string masks;
  core::KeyCode ending = key::kNone;
  for (;;) {
    WriteModeLine(p, mode);
    p.toolkit.GotoXY(kMaskColumn, kMaskRow);
    masks = ui::EditLine(p, masks, kMaskWidth);
    ending = p.state.keys.LastKey;
    if (ending == key::kF1) {
      view::ShowHelpTopic(p, view::HelpTopic::kWild);
      continue;
    }
    const ModeKey* modeKey = ModeKeyOf(ending);
    if (modeKey != nullptr) mode = modeKey->mode;
    if (ending == key::kEsc || ending == key::kF2) break;
    if ((ending == key::kEnter || modeKey != nullptr) && !masks.empty()) break;
  }
  ui::CloseWindow(p, dialog);
  ui::UseMainQuadruple(p);
  if (ending == key::kEsc) return;

  const auto& entries = p.state.list.entries;
  if (!masks.empty()) {
    ClassAndAct(p, mode, [&](int i) {
      return Selectable(entries[i]) &&
             paths::MatchMasks(entries[i].name.str(), filelist::OwnHostName(p, i), masks);
    });
  }
  if (ending != key::kF2) return;

  std::string date = kNoDate;
  std::string time = "00:00:00";
  if (!DateTimeBox(p, "Beginning Time", date, time)) return;
  if (date == kNoDate) date = kFirstDate;
  const uint32_t start = stamp::PackStamp(date, time);
  date = kNoDate;
  time = "23:59:59";
  if (!DateTimeBox(p, "Ending Time", date, time)) return;
  const uint32_t end = date == kNoDate ? kNoUpperLimit : stamp::PackStamp(date, time);
  ClassAndAct(p, mode, [&](int i) {
    const uint32_t stamp = entries[i].stamp;
    return Selectable(entries[i]) && start <= stamp && stamp <= end;
  });
}

}  // namespace selection
