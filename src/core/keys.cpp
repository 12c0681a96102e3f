#include <array>
#include <span>

#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "core/dispatch.h"
#include "clock/clock.h"
#include "core/main_loop.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/marking.h"
#include "filelist/sorting.h"
#include "nav/navigation.h"
#include "paths/dir_stack.h"
#include "paths/disk_info.h"
#include "platform/system.h"
#include "ui/help.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/help_topics.h"
#include "view/viewer.h"

namespace core {

bool MoveCommand(Program& p, KeyCode key) {
  auto& l = p.state.list;
  bool moved = true;
  switch (key) {
    case key::kUp:
      if (l.pointer >= 2) {
        --l.pointer;
        if (l.pointerRow >= 2) {
          --l.pointerRow;
        } else {
          filelist::ScrollOneDown(p);
        }
      }
      break;
    case key::kDown:
      if (l.pointer < l.count) {
        ++l.pointer;
        if (l.pointerRow < l.page) {
          ++l.pointerRow;
        } else {
          filelist::ScrollOneUp(p);
        }
      }
      break;
    case key::kHome:
      if (l.pointerRow >= 2) {
        l.pointer = static_cast<int16_t>(l.pointer - l.pointerRow + 1);
      } else {
        --l.pointer;
        l.pointerRow = static_cast<uint8_t>(l.page);
      }
      break;
    case key::kEnd:
      if (l.pointerRow < l.page) {
        l.pointer = static_cast<int16_t>(l.pointer + l.page - l.pointerRow);
      } else {
        ++l.pointer;
        l.pointerRow = 1;
      }
      break;
    case key::kPgUp:
      l.pointer = static_cast<int16_t>(l.pointer - l.page);
      break;
    case key::kPgDn:
      l.pointer = static_cast<int16_t>(l.pointer + l.page);
      break;
    case key::kCtrlHome:
      l.pointer = 1;
      break;
    case key::kCtrlEnd:
      l.pointer = static_cast<int16_t>(l.count);
      break;
    case key::kCtrlPgUp:
      l.pointer = static_cast<int16_t>(l.pointer / 2);
      break;
    case key::kCtrlPgDn:
      l.pointer = static_cast<int16_t>(l.pointer + (l.count - l.pointer) / 2);
      break;
    default:
      moved = false;
  }
  filelist::AdjustView(p);
  return moved;
}

namespace {

struct Command {
  KeyCode key;
  void (*run)(Program&);
};

void QuitAtOnce(Program& p) {
  nav::ChangeDir(p, p.state.core.StartDirectory);
  p.state.core.quit = true;
}

void ToggleMark(Program& p) {
  auto& l = p.state.list;
  if (filelist::IsMarked(p, l.pointer)) {
    filelist::UnmarkEntry(p, l.pointer);
  } else {
    filelist::MarkEntry(p, l.pointer);
  }
  filelist::RedrawPointerRow(p);
  ++l.pointer;
}

// Marking with the arrows recolours the row in place and then moves down.
void MarkAndDown(Program& p) {
  filelist::MarkEntry(p, p.state.list.pointer);
  filelist::RecolourPointerRow(p, true);
  MoveCommand(p, key::kDown);
}

void UnmarkAndDown(Program& p) {
  filelist::UnmarkEntry(p, p.state.list.pointer);
  filelist::RecolourPointerRow(p, false);
  MoveCommand(p, key::kDown);
}

// Works in both modes and with an empty list.
constexpr Command kAnyList[] = {
    {'O', filelist::OtherSelectOptions},
    {key::kF8, nav::DirStackCommand},
    {'*', nav::GoPrevious},
    {'F', nav::DiskInfo},
    {'?', [](Program& p) { ui::ShowMiniHelp(p, +1); }},
    {'/', [](Program& p) { ui::ShowMiniHelp(p, -1); }},
    {'_', Restart},
    {key::kF5, [](Program& p) { nav::ChooseDrive(p); }},
    {key::kF6, nav::TypeNewPath},
    {'\\', nav::GoRoot},
    {'-', nav::GoParent},
    {'L', [](Program& p) { filelist::RefreshList(p, true); }},
    {'Q', QuitDialog},
    {key::kEsc, QuitDialog},
    {key::kAltX, QuitAtOnce},
    {key::kF1, ui::CommandScreen},
    {key::kAltP, ui::PrintHelp},
    {'Z', ui::ShowTime},
};

// Needs a non-empty list, in both modes.
constexpr Command kNonEmptyList[] = {
    {'G', filelist::GotoFile},
    {'S', filelist::ChangeSortOrder},
};

// Needs a non-empty list, file mode.
constexpr Command kFileMode[] = {
    {'+', ToggleMark},
    {key::kCtrlLeft, filelist::UnmarkAll},
    {key::kCtrlRight, filelist::MarkAll},
    {key::kRight, MarkAndDown},
    {key::kLeft, UnmarkAndDown},
    {key::kAltV, ui::ViewPointedFile},
    {key::kAltT, [](Program& p) {
       if (!p.settings.Novice) ui::SetMarkedStamps(p);
     }},
};

bool RunFrom(std::span<const Command> table, Program& p, KeyCode key) {
  for (const auto& c : table) {
    if (c.key == key) {
      c.run(p);
      return true;
    }
  }
  return false;
}

}  // namespace

void DispatchCommand(Program& p, KeyCode key) {
  if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 32);
  // Commands read and act on attributes freely: give them every entry's whole byte.
  filelist::CompleteAllAttributes(p);
  if (RunFrom(kAnyList, p, key)) return;
  if (p.state.list.count == 0) return;
  if (RunFrom(kNonEmptyList, p, key)) return;
  if (!p.state.view.treeModeActive) RunFrom(kFileMode, p, key);
}

void QuitDialog(Program& p) {
  const bool differ = p.state.CurrentPath != p.state.core.StartDirectory;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge - 10, 7, differ ? 34 : 32, differ ? 4 : 3,
                "Quit");
  p.toolkit.WriteLn();
  if (differ) ui::HiWriteLn(p, " Quit into Current Directory -|C");
  ui::HiWrite(p, "| Are you Ready to Quit (Y,N");
  if (differ) ui::HiWrite(p, ",C");
  ui::HiWrite(p, ") ");
  KeyCode answer = ReadPromptKey(p);
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  switch (answer) {
    case key::kEsc:
    case 'C':
    case 'Q':
    case 'T':
    case 'Y':
      p.state.core.quit = true;
      if (answer != 'C') nav::ChangeDir(p, p.state.core.StartDirectory);
      break;
    default:
      break;
  }
}

}  // namespace core
