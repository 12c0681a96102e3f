/*
 * Maps a key to the command it runs and handles the ways of quitting. DispatchCommand raises
 * letters to upper case, then searches the tables from the least demanding to the most: commands
 * that work anywhere, function keys, commands that need a non-empty list, and last the table of
 * the current mode. The first match ends the search, so a key in an earlier table hides the same
 * key in a later one. Quitting only sets flags in the core state, and main later reads the path
 * and those flags to decide which directory to hand to the shell.
 */
#include <array>
#include <span>

#include "base/answers.h"
#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "datetime/clock.h"
#include "core/dispatch.h"
#include "core/main_loop.h"
#include "exec/fkey_table.h"
#include "exec/launcher.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/marking.h"
#include "filelist/movement.h"
#include "filelist/sorting.h"
#include "fileops/attributes.h"
#include "fileops/file_commands.h"
#include "fileops/rename_editor.h"
#include "nav/navigation.h"
#include "paths/dir_stack.h"
#include "paths/disk_info.h"
#include "platform/system.h"
#include "selection/compare_dirs.h"
#include "selection/mask_marking.h"
#include "tree/tree_mode.h"
#include "ui/help.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "setup/setup_menu.h"
#include "view/help_topics.h"
#include "view/viewer.h"

namespace core {

bool MoveCommand(Program& p, KeyCode key) { return filelist::MovePointer(p, key); }

namespace {

// Letter keys must be entered in upper case, because DispatchCommand raises the key before the
// search. Commands that need further arguments are wrapped in a lambda without captures, which
// converts to this plain function pointer.
struct Command {
  KeyCode key;
  void (*run)(Program&);
};

// Quits without asking. The directory change comes along with the flag because main passes on
// CurrentPath at the end, and this way of leaving is meant to end where the program started.
void QuitAtOnce(Program& p) {
  paths::ChangeDir(p, p.state.core.StartDirectory);
  p.state.core.quit = true;
}

void ToggleMark(Program& p) {
  auto& l = p.state.list;
  if (filelist::IsMarked(p, l.pointer)) {
    filelist::UnmarkEntry(p, l.pointer);
  } else {
    filelist::MarkEntry(p, l.pointer);
  }
  // Has to come before the pointer moves on, since it works on the row the pointer is at.
  filelist::RedrawPointerRow(p);
  ++l.pointer;
}

// Marking with the arrows recolours the row in place and then moves down.
void MarkAndDown(Program& p) {
  // Marking and recolouring both use the current pointer, so the move down must be last.
  filelist::MarkEntry(p, p.state.list.pointer);
  filelist::RecolourPointerRow(p, true);
  MoveCommand(p, key::kDown);
}

// The mirror of MarkAndDown: it also moves down, so holding the key clears a run of entries.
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
    {'F', paths::DiskInfo},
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
    {key::kAltS, setup::SetupMenu},
    {key::kF1, view::CommandScreen},
    {key::kAltP, view::PrintHelp},
    {'Z', datetime::ShowTime},
    {key::kF7, tree::ToggleTreeMode},
};

// Needs a non-empty list, in both modes.
constexpr Command kNonEmptyList[] = {
    {'G', filelist::GotoFile},
    {'S', filelist::ChangeSortOrder},
    {'R', [](Program& p) { fileops::RenameRedateEditor(p, fileops::kEditName); }},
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
    {key::kAltV, view::ViewPointedFile},
    {key::kAltT, [](Program& p) {
       // The novice test sits inside the command, so the key still counts as handled and simply
       // does nothing.
       if (!p.settings.Novice) datetime::SetMarkedStamps(p);
     }},
    {'W', selection::MarkByMaskOrDate},
    {'Y', selection::CompareDirectories},
    {'T', [](Program& p) { fileops::RenameRedateEditor(p, fileops::kEditDate); }},
    {'A', [](Program& p) { if (!p.settings.Novice) fileops::AttributeCommand(p); }},
    {key::kAltA, [](Program& p) { if (!p.settings.Novice) fileops::AttributeMarkedCommand(p); }},
    {'C', fileops::CopyFileCommand},
    {'M', fileops::MoveFileCommand},
    {'D', fileops::DeleteFileCommand},
    {key::kAltD, fileops::DeleteMarkedCommand},
    {key::kAltC, fileops::CopyMarkedCommand},
    {key::kAltM, fileops::MoveMarkedCommand},
};

// Needs a non-empty list, tree mode.
constexpr Command kTreeMode[] = {
    {key::kLeft, tree::TreeLeft},
    {key::kRight, tree::TreeRight},
    {key::kEnter, tree::TreeEnter},
    {'M', tree::TreeMakeDirectory},
    {'D', tree::TreeRemoveDirectory},
};

// Returns whether the key was found, not whether the command did anything; a command that declines
// in novice mode still ends the search.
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
  // Lower-case letters lie 32 above the upper-case ones: 'q' is 113 and becomes 81, 'Q'. Other key
  // codes pass unchanged.
  if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 32);
  // Commands read and act on attributes freely: give them every entry's whole byte.
  filelist::CompleteAllAttributes(p);
  if (RunFrom(kAnyList, p, key)) return;
  // The upper end takes in ten keys counted from kShiftF1. The test stands before the empty-list
  // check, so function keys also work in an empty directory.
  if (key >= key::kAltF1 && key <= key::kShiftF1 + 9) {
    exec::RunFunctionKey(p, key);
    return;
  }
  // The commands below act on the entry at the pointer or on the list's entries, so none may run
  // when there are none.
  if (p.state.list.count == 0) return;
  if (RunFrom(kNonEmptyList, p, key)) return;
  // M, D and the left and right arrows appear in both tables with different commands, so exactly
  // one table is searched. The explicit spans keep each table's length, which a plain choice
  // between the two arrays would lose. A key found nowhere is ignored.
  RunFrom(p.state.view.treeModeActive ? std::span<const Command>(kTreeMode)
                                      : std::span<const Command>(kFileMode),
          p, key);
}

void QuitDialog(Program& p) {
  // When both paths are equal, quitting into the current directory means the same as a plain quit,
  // so the extra line and the C in the prompt are left out and the popup is one row shorter.
  const bool differ = p.state.CurrentPath != p.state.core.StartDirectory;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge - 10, 7, differ ? 34 : 32, differ ? 4 : 3,
                "Quit");
  p.toolkit.WriteLn();
  if (differ) ui::HiWriteLn(p, " Quit into Current Directory -|C");
  ui::HiWrite(p, "| Are you Ready to Quit (Y,N");
  if (differ) ui::HiWrite(p, ",C");
  ui::HiWrite(p, ") ");
  KeyCode answer = ui::ReadPromptKey(p);
  // The window and the main colours are restored before the answer is judged, so a refusal returns
  // to an orderly screen.
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  // Esc and Q quit as a yes does; C quits into the current directory, also when not offered.
  if (!AnswersYes(answer) && answer != key::kEsc && answer != 'Q' && answer != 'C') return;
  p.state.core.quit = true;
  // main reads this flag to decide whether to give the hint about the shell function.
  p.state.core.quitIntoCurrent = answer == 'C';
  // Started in C:\WORK and now in C:\DATA, C stays in C:\DATA, while Y, Q and Esc go back to
  // C:\WORK.
  if (answer != 'C') paths::ChangeDir(p, p.state.core.StartDirectory);
}

}  // namespace core
