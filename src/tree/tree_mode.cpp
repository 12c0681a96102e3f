#include "tree/tree_mode.h"

#include <algorithm>
#include <string>

#include "base/program.h"
#include "filelist/file_list.h"
#include "fileops/directories.h"
#include "paths/dir_stack.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace tree {
namespace {

constexpr int kHelpColumnOffset = 3;  // right of the list window's edge
constexpr int kHelpRow = 12;
constexpr int kHelpWidth = 38;
constexpr int kHelpHeight = 9;
constexpr const char* kHelpTitle = "Tree Mode Help";
constexpr std::size_t kRootLength = 3;  // "C:\"

void OpenTreeHelp(Program& p) {
  const tk::WindowHandle previous = p.toolkit.Current();
  ui::OpenPopup(p, p.state.view.treeHelpWindow, p.state.core.listRightEdge + kHelpColumnOffset,
                kHelpRow, kHelpWidth, kHelpHeight, kHelpTitle);
  ui::HiWriteLn(p, "|  F7|Exit Tree Mode");
  ui::HiWriteLn(p, "|   R|Rename Directory");
  ui::HiWriteLn(p, "|   D|Delete Directory");
  ui::HiWriteLn(p, "|   M|Make Directory");
  ui::HiWriteLn(p, "|   \x1A|Jump to Directory");
  ui::HiWriteLn(p, "|   \x1B|Jump to Dir towards Root");
  ui::HiWriteLn(p, "|   \\|Jump to Root Directory");
  ui::HiWrite(p, "| RET|Jump to Dir and Exit Tree Mode");
  ui::UseMainQuadruple(p);
  if (previous != nullptr) ui::SelectWindow(p, previous);
}

std::string PointedName(Program& p) {
  auto& list = p.state.list;
  if (list.pointer < 1 || list.pointer >= static_cast<int>(list.entries.size())) return {};
  return list.entries[list.pointer].name.str();
}

// Into the pointed directory, or up from the placeholder; then the offer about an empty
// directory just left behind.
void EnterPointed(Program& p) {
  const std::string left = p.state.CurrentPath;
  const std::string name = PointedName(p);
  if (name.empty()) return;
  nav::ChangeDir(p, name);
  if (name[0] == '.' && p.state.CurrentPath != left) {
    fileops::OfferEmptyDirectoryDelete(p, left);
  }
}

}  // namespace

void ToggleTreeMode(Program& p) {
  auto& view = p.state.view;
  view.treeModeActive = !view.treeModeActive;
  p.settings.TreeMode = view.treeModeActive ? 1 : 0;
  if (!view.treeModeActive) {
    ui::CloseWindow(p, view.treeHelpWindow);
    ui::UseMainQuadruple(p);
    filelist::RefreshList(p, false);
    return;
  }
  filelist::RefreshList(p, false);
  OpenTreeHelp(p);
}

void TreeLeft(Program& p) {
  if (p.state.CurrentPath.size() <= kRootLength) return;
  std::string left = p.state.CurrentPath;
  nav::ChangeDir(p, "..");
  filelist::RefreshList(p, false);
  left.erase(0, std::min(left.size(), p.state.CurrentPath.size()));
  if (!left.empty() && left[0] == '\\') left.erase(0, 1);
  p.state.list.pointer = static_cast<int16_t>(filelist::FindByName(p, left));
}

void TreeRight(Program& p) {
  EnterPointed(p);
  filelist::RefreshList(p, false);
}

void TreeEnter(Program& p) {
  EnterPointed(p);
  ToggleTreeMode(p);
  nav::NoteCurrentDir(p);
}

void TreeMakeDirectory(Program& p) { fileops::MakeDirectoryCommand(p); }

void TreeRemoveDirectory(Program& p) {
  // The placeholder stands for the parent (or for nothing, in a root).
  if (PointedName(p).empty() || PointedName(p)[0] == '.') return;
  fileops::RemoveDirectoryCommand(p);
}

}  // namespace tree
