/*
 * Turns a four-character answer typed into a form into two bit masks, one of attributes to clear
 * and one to set, and applies them to list entries. The single-file and marked-files commands
 * share the form and the per-entry update, and differ in which entries they walk and how they
 * redraw. Empty masks mean nothing is to change, which is also how a cancelled form comes back.
 */
#include "fileops/attributes.h"

#include <string>

#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {
namespace {

constexpr int kFormColumnOffset = -13;  // from the list window's right edge
constexpr int kFormRow = 6;
constexpr int kFormWidth = 35;
constexpr int kFormHeight = 7;
constexpr const char* kFormTitle = "Change File Attributes";
constexpr int kAnswerColumn = 22;
constexpr uint8_t kAnswerWidth = 4;

constexpr int kProgressColumn = 3;
constexpr int kProgressRow = 2;
constexpr int kProgressWidth = 18;
constexpr int kProgressRowsLess = 4;
constexpr const char* kProgressTitle = "Attribute";

// The archive column follows the display, where "A" stands for a clear archive bit: setting the
// shown "A" clears the bit.
struct Column {
  uint8_t bit;
  bool inverted;
};
// The order is that of the answer's characters and of the HSRA heading the form draws; all three
// must change together.
constexpr Column kColumns[] = {
    {sys::attr::kHidden, false},
    {sys::attr::kSystem, false},
    {sys::attr::kReadOnly, false},
    {sys::attr::kArchive, true},
};

}  // namespace

// Characters are matched by position, so a short answer leaves the remaining attributes alone, and
// anything but a capital S or R skips its column.
AttributeMasks MasksFromAnswer(const std::string_view answer) {
  AttributeMasks masks;
  for (std::size_t i = 0; i < std::size(kColumns) && i < answer.size(); ++i) {
    const Column& c = kColumns[i];
    const bool set = answer[i] == 'S';
    const bool reset = answer[i] == 'R';
    if (!set && !reset) continue;
    // For example, "S  S" puts hidden in the set mask but archive in the clear mask, because the
    // archive column is inverted; "R" in that column sets the bit.
    uint8_t& mask = (set != c.inverted) ? masks.set : masks.clear;
    mask |= c.bit;
  }
  return masks;
}

AttributeMasks AskAttributeChange(Program& p) {
  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kFormColumnOffset, kFormRow, kFormWidth,
                kFormHeight, kFormTitle);
  t.WriteLn();
  ui::HiWritePara(p, " Hidden System Read-Only Archive");
  ui::HiWriteLn(p, "| S|to Set");
  ui::HiWriteLn(p, "| R|to Reset");
  ui::HiWrite(p, "| Space|to Ignore");
  t.GotoXY(kAnswerColumn, 5);
  t.Write("|HSRA|");
  t.GotoXY(kAnswerColumn, 6);
  t.Write("|    |");
  // Five steps back from the column after the closing bar put the cursor on the first of the four
  // blanks, where the answer is edited.
  t.Write("\b\b\b\b\b");
  t.TextAttr = p.state.ui.live.subHi;
  const std::string answer = ui::EditLine(p, "", kAnswerWidth);
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  // Tested only after the popup is closed, so a cancelled form is taken down like an answered one.
  if (!p.state.keys.NotAborted) return {};
  return MasksFromAnswer(answer);
}

void SetEntryAttributes(Program& p, int index, uint8_t clearMask, uint8_t setMask) {
  auto& list = p.state.list;
  // Entries count from 1, so an empty list rejects every index.
  if (index < 1 || index > list.count) return;
  filelist::FileEntry& entry = list.entries[index];
  const std::string name = entry.name.str();
  // Read first: a failed read leaves the entry as it was, a failed write gives what was read.
  const uint8_t before = calls::GetSetAttributes(p, name, 0, 0);
  if (p.state.dos.Failed) return;
  const uint8_t after = calls::GetSetAttributes(p, name, clearMask, setMask);
  entry.attr = p.state.dos.Failed ? before : after;
}

void AttributeCommand(Program& p) {
  const AttributeMasks masks = AskAttributeChange(p);
  if (!masks.empty()) SetEntryAttributes(p, p.state.list.pointer, masks.clear, masks.set);
  filelist::RedrawPointerRow(p);
}

void AttributeMarkedCommand(Program& p) {
  if (p.state.list.markedCount == 0) return;
  const AttributeMasks masks = AskAttributeChange(p);
  if (masks.empty()) return;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, kProgressColumn, kProgressRow, kProgressWidth,
                p.toolkit.Rows() - kProgressRowsLess, kProgressTitle);
  // An abort is looked for before each entry, marked or not; files already changed stay changed.
  for (int i = 1; i <= p.state.list.count && !ui::CheckAbort(p); ++i) {
    if (!filelist::IsMarked(p, i)) continue;
    ui::HiWrite(p, "|  " + p.state.list.entries[i].name.str());
    // Each file is tried: one that fails is reported, the others still change.
    SetEntryAttributes(p, i, masks.clear, masks.set);
    p.toolkit.WriteLn();
  }
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  core::RequestRedraw(p, core::kRedrawList);
}

}  // namespace fileops
