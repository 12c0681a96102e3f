/*
 * Walks the directory tree from the file list: the entry under the pointer names the directory to
 * enter, and a name starting with a dot is the way up. A move changes the current directory first
 * and rebuilds the list afterwards, so the pointer can only be placed once the new entries are in.
 */
#include "tree/tree_mode.h"

#include <algorithm>
#include <string>

#include "base/program.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "fileops/directories.h"
#include "paths/dir_stack.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace tree {
namespace {

constexpr std::size_t kRootLength = 3;  // "C:\"

// Usable entries start at index 1; a pointer outside the list gives an empty name, which the
// callers take as nothing to do.
std::string PointedName(Program& p) {
  auto& list = p.state.list;
  if (list.pointer < 1 || list.pointer >= static_cast<int>(list.entries.size())) return {};
  return list.entries[list.pointer].name.str();
}

// Into the pointed directory, or up from the placeholder; then the offer about an empty
// directory just left behind.
void EnterPointed(Program& p) {
  // Saved before ChangeDir, since comparing it with CurrentPath afterwards shows whether the move
  // up took place.
  const std::string left = p.state.CurrentPath;
  const std::string name = PointedName(p);
  if (name.empty()) return;
  paths::ChangeDir(p, name);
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
  filelist::OpenTreeModeHelp(p);
}

void TreeLeft(Program& p) {
  if (p.state.CurrentPath.size() <= kRootLength) return;
  std::string left = p.state.CurrentPath;
  paths::ChangeDir(p, "..");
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
  // The toggle refreshes the list itself, so unlike TreeRight no refresh is needed here.
  EnterPointed(p);
  ToggleTreeMode(p);
  paths::NoteCurrentDir(p);
}

void TreeMakeDirectory(Program& p) { fileops::MakeDirectoryCommand(p); }

void TreeRemoveDirectory(Program& p) {
  // The placeholder stands for the parent (or for nothing, in a root).
  if (PointedName(p).empty() || PointedName(p)[0] == '.') return;
  fileops::RemoveDirectoryCommand(p);
}

}  // namespace tree
