#include "core/keys.h"

#include <array>
#include <span>

#include "core/main_loop.h"
#include "core/program.h"
#include "exec/fkey_table.h"
#include "exec/launcher.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/marking.h"
#include "filelist/sorting.h"
#include "fileops/dos_call.h"
#include "fileops/file_commands.h"
#include "nav/disk_info.h"
#include "nav/dir_stack.h"
#include "nav/navigation.h"
#include "ui/help.h"
#include "ui/popups.h"
#include "view/help_topics.h"
#include "view/viewer.h"

namespace core {
namespace {

struct Translation {
  uint8_t from;
  KeyCode to;
};

// The keypad digits stand for the cursor keys outside line input.
constexpr Translation kDigitKeys[] = {
    {'1', key::kEnd},  {'2', key::kDown}, {'3', key::kPgDn}, {'4', key::kLeft},
    {'6', key::kRight}, {'7', key::kHome}, {'8', key::kUp},   {'9', key::kPgUp},
    {'0', key::kIns},  {'.', key::kDel},
};

// WordStar-style control letters.
constexpr Translation kControlKeys[] = {
    {19, key::kLeft},      {4, key::kRight},  {5, key::kUp},     {24, key::kDown},
    {1, key::kCtrlLeft},   {6, key::kCtrlRight}, {23, key::kCtrlW}, {26, key::kCtrlZ},
    {18, key::kPgUp},      {3, key::kPgDn},   {25, key::kCtrlY}, {7, key::kDel},
    {22, key::kIns},       {11, key::kF10},
};

// Extended keys by their BIOS scan code; ranges of function keys are handled apart.
constexpr Translation kScanKeys[] = {
    {0x4B, key::kLeft},     {0x4D, key::kRight},   {0x48, key::kUp},      {0x50, key::kDown},
    {0x49, key::kPgUp},     {0x51, key::kPgDn},    {0x47, key::kHome},    {0x4F, key::kEnd},
    {0x52, key::kIns},      {0x53, key::kDel},     {0x73, key::kCtrlLeft}, {0x74, key::kCtrlRight},
    {0x75, key::kCtrlEnd},  {0x77, key::kCtrlHome}, {0xA0, key::kCtrlW},   {0xA4, key::kCtrlZ},
    {0x2E, key::kAltC},     {0x20, key::kAltD},    {0x32, key::kAltM},    {0x1E, key::kAltA},
    {0x2F, key::kAltV},     {0xA6, key::kCtrlY},   {0x84, key::kCtrlPgUp}, {0x76, key::kCtrlPgDn},
    {0x2D, key::kAltX},     {0x14, key::kAltT},    {0x1F, key::kAltS},    {0x15, key::kAltY},
    {0x19, key::kAltP},     {0x18, key::kAltO},
};

struct ScanRange {
  uint8_t first, last;
  KeyCode to;
};

constexpr ScanRange kScanRanges[] = {
    {0x3B, 0x44, key::kF1},
    {0x54, 0x5D, key::kShiftF1},
    {0x5E, 0x67, key::kCtrlF1},
    {0x68, 0x71, key::kAltF1},
};

KeyCode Lookup(std::span<const Translation> table, uint8_t from, KeyCode otherwise) {
  for (const auto& t : table) {
    if (t.from == from) return t.to;
  }
  return otherwise;
}

}  // namespace

KeyCode TranslateKey(sys::KeyPair pair, bool lineInput) {
  if (pair.ch != 0) {
    if (!lineInput) {
      KeyCode digit = Lookup(kDigitKeys, pair.ch, key::kNone);
      if (digit != key::kNone) return digit;
    }
    if (pair.ch >= 128) return key::kNone;  // never a command code by accident
    return Lookup(kControlKeys, pair.ch, pair.ch);
  }
  for (const auto& r : kScanRanges) {
    if (pair.scan >= r.first && pair.scan <= r.last) {
      return static_cast<KeyCode>(r.to + (pair.scan - r.first));
    }
  }
  return Lookup(kScanKeys, pair.scan, key::kNone);
}

KeyCode ReadCommandKey(Program& p) {
  auto& keys = p.state.keys;
  KeyCode key;
  bool errorShown = false;
  if (keys.PendingKey != kNoPendingKey) {
    key = keys.PendingKey;
    keys.PendingKey = kNoPendingKey;
  } else {
    if (p.state.dos.ReportCode != 0) {
      fileops::ShowErrorReport(p);
      errorShown = true;
    }
    sys::KeyPair pair = p.toolkit.ReadKey();
    ++keys.keyCounter;
    keys.extended = pair.ch == 0;
    if (keys.upcase && pair.ch >= 'a' && pair.ch <= 'z') pair.ch = static_cast<uint8_t>(pair.ch - 32);
    key = TranslateKey(pair, keys.lineInput);
  }
  // The key that dismisses an error does nothing else.
  if (errorShown && fileops::CloseErrorReport(p)) key = key::kNone;
  keys.NotAborted = key != key::kEsc;
  if (key != key::kNone) keys.LastKey = key;
  return key;
}

KeyCode ReadPromptKey(Program& p) {
  ui::SetCursorVisible(p, 1);
  p.state.keys.lineInput = true;
  KeyCode key = ReadCommandKey(p);
  ui::SetCursorVisible(p, 0);
  p.state.keys.lineInput = false;
  return key;
}

bool CheckAbort(Program& p) {
  if (!p.state.keys.NotAborted) return true;
  if (!p.toolkit.KeyPressed()) return false;
  return ReadCommandKey(p) == key::kEsc;
}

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
    {key::kTab, exec::ShowFKeySettings},
    {key::kF2, [](Program& p) { exec::RunAutorun(p, "RUN", false); }},
    {key::kF3, [](Program& p) { exec::RunAutorun(p, "RUN", true); }},
    {key::kF4, exec::DosCommand},
    {key::kF9, exec::PickerCommand},
    {key::kF10, exec::MenuCommand},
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
};

// Needs a non-empty list, in both modes.
constexpr Command kNonEmptyList[] = {
    {'G', filelist::GotoFile},
    {'S', filelist::ChangeSortOrder},
};

// Needs a non-empty list, file mode.
constexpr Command kFileMode[] = {
    {'E', [](Program& p) { exec::RunAutorun(p, "EDIT", false); }},
    {'V', [](Program& p) { exec::RunAutorun(p, "VIEW", false); }},
    {'P', exec::PatchCommand},
    {'+', ToggleMark},
    {key::kCtrlLeft, filelist::UnmarkAll},
    {key::kCtrlRight, filelist::MarkAll},
    {key::kRight, MarkAndDown},
    {key::kLeft, UnmarkAndDown},
    {key::kAltV, ui::ViewPointedFile},
    {'C', fileops::CopyFileCommand},
    {'M', fileops::MoveFileCommand},
    {'D', fileops::DeleteFileCommand},
    {key::kAltD, fileops::DeleteMarkedCommand},
    {key::kAltC, fileops::CopyMarkedCommand},
    {key::kAltM, fileops::MoveMarkedCommand},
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
  if (RunFrom(kAnyList, p, key)) return;
  if (key >= key::kAltF1 && key <= key::kShiftF1 + 9) {
    exec::RunFunctionKey(p, key);
    return;
  }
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
