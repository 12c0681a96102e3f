#include "fileops/directories.h"

#include <algorithm>

#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "exec/launcher.h"
#include "exec/templates.h"
#include "filelist/file_list.h"
#include "paths/dir_stack.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {
namespace {

constexpr int kMakeColumn = 3;
constexpr int kMakeRow = 6;
constexpr int kQuestionRow = 8;
constexpr int kDeleteColumnOffset = -3;    // from the list window's right edge
constexpr int kNotEmptyColumnOffset = -8;
constexpr int kEmptyOfferColumnOffset = -9;
constexpr const char* kPickerMakes = "/M/1 ";
constexpr const char* kPickerRemoves = "/R/1 ";
constexpr const char* kTreeRemover = "ZAPTREE.EXE";
// A blank before the options: the launcher takes the program name up to the first blank.
constexpr const char* kTreeRemoverOptions = " /R/H ";
constexpr uint8_t kEveryEntry =
    sys::attr::kHidden | sys::attr::kSystem | sys::attr::kDirectory | sys::attr::kReadOnly;

int ScreenCols(Program& p) { return p.toolkit.Cols(); }

void ShowDeleting(Program& p, ui::PopupWindow& popup, const std::string& name) {
  const int width = std::min<int>(static_cast<int>(name.size()) + 23, ScreenCols(p) - 2);
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kDeleteColumnOffset, kQuestionRow, width,
                2, "");
  ui::HiWrite(p, "| Deleting Directory: " + name);
}

bool Ask(Program& p, int column, int width, const std::string& title, const std::string& text) {
  width = std::min(width, ScreenCols(p) - 2);
  column = std::clamp(column, 1, std::max(1, ScreenCols(p) - width));
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, column, kQuestionRow, width, 2, title);
  const uint8_t answer = ui::AskYesNo(p, text);
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  return answer == 'Y';
}

void DropFromDirStack(Program& p, const std::string& path) {
  paths::DirStackRemove(p, paths::DirStackFind(p, path));
}

// The full DOS path of a name in the current directory.
std::string FullOf(Program& p, const std::string& name) {
  std::string full = name;
  paths::FullPath(p, full);
  return full;
}

// The host path of a DOS path whose last part may not exist yet, quoted for a child's command
// line; empty when it has no host form.
std::string QuotedHostPath(Program& p, const std::string& path) {
  const std::string full = FullOf(p, path);
  const std::size_t cut = full.find_last_of('\\');
  if (cut == std::string::npos || cut + 1 >= full.size()) return {};
  std::string hostParent;
  if (p.system.HostPathOf(full.substr(0, cut + 1), hostParent) != sys::dos::kOk) return {};
  if (hostParent.empty() || hostParent.back() != '/') hostParent += '/';
  // As typed: the full form is upper-cased, and the host keeps the case of a new name.
  std::string leaf = path.substr(path.find_last_of("\\:") + 1);
  std::string hostLeaf;
  if (paths::DirExists(p, full) && p.system.HostPathOf(full, hostLeaf) == sys::dos::kOk) {
    leaf = hostLeaf.substr(hostLeaf.find_last_of('/') + 1);
  }
  return exec::ShellQuote(hostParent + leaf);
}

// Tells the directory picker, when there is one, what became of a directory (its host path
// taken while it still existed).
bool TellPicker(Program& p, const char* verb, const std::string& quotedHost) {
  return !quotedHost.empty() && exec::RunFernwalk(p, verb + quotedHost);
}

// The picker first, then the tree-removal utility, and without either the program itself.
void RemoveFullDirectory(Program& p, const std::string& name, ui::PopupWindow& popup) {
  const std::string host = QuotedHostPath(p, name);
  if (TellPicker(p, kPickerRemoves, host)) return;
  // Braces would be template fields on the utility's command line.
  if (!host.empty() && host.find_first_of("{}") == std::string::npos &&
      !exec::FindProgram(p, kTreeRemover).empty()) {
    // The run gives up the screen and builds it again: the popup must be gone before.
    ui::CloseWindow(p, popup);
    ui::UseMainQuadruple(p);
    exec::RunCommand(p, std::string(kTreeRemover) + kTreeRemoverOptions + host);
    return;
  }
  std::string failed;
  const bool reportFree = p.state.dos.ReportCode == 0;
  const sys::DosCode code = p.system.RemoveTree(name, failed);
  calls::RecordCall(p, fn::kRemoveDir, code);
  // The removal stopped at this entry: the report names it.
  if (code != sys::dos::kOk && reportFree && p.state.dos.QuietDepth == 0) {
    std::replace(failed.begin(), failed.end(), '/', '\\');
    p.state.dos.reportEntry = failed;
  }
}

void RecordRefusal(Program& p, uint8_t function) {
  if (p.state.dos.ReportCode == 0) p.state.dos.ReportFunction = function;
  calls::RecordResult(p, sys::dos::kAccessDenied);
}

}  // namespace

bool IsEmptyDirectory(Program& p, const std::string& path) {
  std::string spec = path;
  paths::AddBackslash(spec);
  spec += "*.*";
  if (spec.size() > kMaxPathLength) return false;
  sys::FindData found;
  sys::DosCode code = p.system.FindFirst(spec, kEveryEntry, found);
  for (; code == sys::dos::kOk; code = p.system.FindNext(found)) {
    if (found.name != "." && found.name != "..") return false;
  }
  return code == sys::dos::kNoMoreFiles || code == sys::dos::kFileNotFound;
}

void MakeDirectoryCommand(Program& p) {
  const int cols = ScreenCols(p);
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, kMakeColumn, kMakeRow, cols - 6, 3, "");
  ui::HiWriteLn(p, "| Make Directory: ");
  ui::HiWrite(p, "| ");
  // Host names keep their case, so lower case can be typed here.
  p.state.keys.upcase = false;
  std::string name = ui::EditLine(p, "", static_cast<uint8_t>(cols - 9), kMaxPathLength);
  p.state.keys.upcase = true;
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  if (!p.state.keys.NotAborted || name.empty()) return;

  ui::OpenPopup(p, popup, kMakeColumn, kMakeRow,
                std::min<int>(static_cast<int>(name.size()) + 23, cols - 4), 2, "");
  ui::HiWrite(p, "| Creating Directory: " + name);
  if (!TellPicker(p, kPickerMakes, QuotedHostPath(p, name))) calls::MakeDir(p, name);
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);

  if (!paths::DirExists(p, name)) {
    RecordRefusal(p, fn::kMakeDir);
    return;
  }
  std::string canonical = FullOf(p, name);
  paths::TrueName(p, canonical);
  paths::DirStackPush(p, canonical);
  paths::DirStackPush(p, p.state.CurrentPath);
  filelist::RefreshList(p, true);
  // The list holds the directory's 8.3 alias, whatever was typed.
  const std::string alias = canonical.substr(canonical.rfind('\\') + 1);
  p.state.list.pointer = static_cast<int16_t>(
      std::clamp<int>(filelist::FindByName(p, alias), 1, std::max<int>(1, p.state.list.count)));
}

void RemoveDirectoryCommand(Program& p) {
  auto& list = p.state.list;
  const std::string name = list.entries[list.pointer].name.str();
  const int length = static_cast<int>(name.size());
  const int edge = p.state.core.listRightEdge;
  if (!Ask(p, edge + kDeleteColumnOffset, length + 19, "", "| Delete " + name)) return;

  const std::string full = FullOf(p, name);
  const std::string host = QuotedHostPath(p, name);
  bool removed = false;
  // Nothing is touched before the answers are in: a full directory is only looked at here.
  if (IsEmptyDirectory(p, name)) {
    calls::QuietSection quiet(p);
    calls::DeletePath(p, name);
    removed = !p.state.dos.Failed;
  }
  if (removed) {
    filelist::RemoveEntry(p, list.pointer);
    ui::PopupWindow popup = nullptr;
    ShowDeleting(p, popup, name);
    TellPicker(p, kPickerRemoves, host);
    ui::CloseWindow(p, popup);
    ui::UseMainQuadruple(p);
  } else if (Ask(p, edge + kNotEmptyColumnOffset, length + 37, "",
                 "| " + name + " not Empty! Delete anyway")) {
    ui::PopupWindow popup = nullptr;
    ShowDeleting(p, popup, name);
    RemoveFullDirectory(p, name, popup);
    ui::CloseWindow(p, popup);
    ui::UseMainQuadruple(p);
    removed = !paths::DirExists(p, name);
    // What was removed before a failure is gone: the list shows what is left.
    filelist::RefreshList(p, true);
    core::RequestRedraw(p, core::kRedrawDisk);
  }
  if (removed) {
    DropFromDirStack(p, full);
  } else {
    RecordRefusal(p, fn::kRemoveDir);
  }
}

void OfferEmptyDirectoryDelete(Program& p, std::string path) {
  if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
  if (!IsEmptyDirectory(p, path)) return;
  const int length = static_cast<int>(path.size());
  const int column = std::min(p.state.core.listRightEdge + kEmptyOfferColumnOffset,
                              ScreenCols(p) - (length + 19));
  if (!Ask(p, column, length + 19, "Directory is Empty", "| Delete " + path)) return;
  ui::PopupWindow popup = nullptr;
  ShowDeleting(p, popup, path);
  const std::string host = QuotedHostPath(p, path);
  calls::DeletePath(p, path);
  if (!p.state.dos.Failed) {
    TellPicker(p, kPickerRemoves, host);
    DropFromDirStack(p, path);
  }
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
}

}  // namespace fileops
