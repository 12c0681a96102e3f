// The directory stack and the one operation through which the program changes directory.
#include "paths/dir_stack.h"

#include <cstring>

#include "base/limits.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace paths {

namespace {

// Entry numbers run from 1 (top, newest) to this; 0 stands for "no entry".
constexpr int kMaxEntries = 10;
// Offsets are stored as single bytes, so the pool must not outgrow what a uint8_t can address.
constexpr int kPoolBytes = 255;

// Push and find both compare this form, so spellings that FullPath maps to one path share one
// entry.
std::string Normalised(Program& p, const std::string& path) {
  std::string full = path.substr(0, kMaxPathLength);
  FullPath(p, full);
  return full;
}

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// Selects the path's drive (if it names one) and changes to the rest. A bare "D:" only selects.
sys::DosCode ChangeDriveAndDirectory(Program& p, const std::string& path) {
  if (HasDrive(path)) {
    const int drive = static_cast<unsigned char>(UpcaseChar(path[0])) - 'A';
    // "1:" gives 49 - 65 = -16 and is refused here, before any drive is selected.
    if (drive < 0 || drive > 25) return sys::dos::kInvalidDrive;
    const sys::DosCode code = p.system.SelectDrive(drive);
    if (code != sys::dos::kOk) return code;
    if (path.size() == 2) return sys::dos::kOk;
  }
  // A failure here leaves the newly selected drive current, which is why ChangeDir has to go back.
  return p.system.ChangeDirectory(path);
}

}  // namespace

void DirStackPush(Program& p, const std::string& path) {
  const std::string entry = Normalised(p, path);
  // A form longer than a stored path cannot name a directory the program can reach again.
  if (entry.size() > kMaxPathLength) return;
  nav::DirStack& s = p.state.dirStack;
  const int n = static_cast<int>(entry.size()) + 1;

  // Removing the duplicate first moves a known path to the top and frees its room, so a full stack
  // loses no other entry.
  DirStackRemove(p, DirStackFind(p, entry));
  if (s.count == kMaxEntries) DirStackRemove(p, kMaxEntries);
  while (s.count > 0 && s.used + n > kPoolBytes) DirStackRemove(p, s.count);

  // Entries lie packed from the top one down, each a length byte followed by its text: "C:\TP6"
  // takes 7 bytes.
  std::memmove(s.pool.data() + n, s.pool.data(), s.used);
  s.pool[0] = static_cast<uint8_t>(entry.size());
  std::memcpy(s.pool.data() + 1, entry.data(), entry.size());
  s.used = static_cast<uint16_t>(s.used + n);
  // Runs from the last entry down, since each step overwrites the next offset: 0, 7 with n = 4
  // becomes 0, 4, 11.
  for (int i = s.count; i >= 1; --i) s.offset[i + 1] = static_cast<uint8_t>(s.offset[i] + n);
  s.offset[1] = 0;
  ++s.count;
}

int DirStackFind(Program& p, const std::string& path) {
  const std::string entry = Normalised(p, path);
  int found = 0;
  for (int i = 1; i <= p.state.dirStack.count; ++i) {
    if (DirStackEntry(p, i) == entry) found = i;
  }
  return found;
}

void DirStackRemove(Program& p, int index) {
  nav::DirStack& s = p.state.dirStack;
  // DirStackFind's 0 for "not found" ends here, so callers can pass its result unchecked.
  if (index < 1 || index > s.count) return;
  const int start = s.offset[index];
  const int n = s.pool[start] + 1;
  std::memmove(s.pool.data() + start, s.pool.data() + start + n, s.used - start - n);
  std::memset(s.pool.data() + s.used - n, 0, n);
  s.used = static_cast<uint16_t>(s.used - n);
  // Later entries move up one number and n bytes: removing the first of 0, 7, 11 leaves 0, 4.
  for (int i = index; i < s.count; ++i) s.offset[i] = static_cast<uint8_t>(s.offset[i + 1] - n);
  s.offset[s.count] = 0;
  --s.count;
}

std::string DirStackEntry(const Program& p, int index) {
  const nav::DirStack& s = p.state.dirStack;
  if (index < 1 || index > s.count) return {};
  const int start = s.offset[index];
  return std::string(reinterpret_cast<const char*>(s.pool.data()) + start + 1, s.pool[start]);
}

int DirStackCount(const Program& p) { return p.state.dirStack.count; }

void NoteCurrentDir(Program& p) {
  std::string dir;
  // If the query fails, the drive's root is noted instead.
  if (p.system.GetCurrentDirectory(0, dir) != sys::dos::kOk) dir.clear();
  std::string path;
  path += static_cast<char>('A' + p.system.CurrentDrive());
  path += ":\\";
  path += dir;
  p.state.CurrentPath = path.substr(0, kMaxPathLength);
  if (!p.state.view.treeModeActive) DirStackPush(p, p.state.CurrentPath);
}

void ChangeDir(Program& p, const std::string& path) {
  const std::string target = path.substr(0, kMaxPathLength);
  // A copy, because NoteCurrentDir overwrites CurrentPath before the way back needs it.
  const std::string old = p.state.CurrentPath;
  const sys::DosCode code = ChangeDriveAndDirectory(p, target);
  calls::RecordCall(p, fileops::fn::kChangeDir, code);
  NoteCurrentDir(p);
  if (code == sys::dos::kOk) return;
  // A directory that can't be entered is no longer offered as a choice.
  DirStackRemove(p, DirStackFind(p, target));
  // The way back must not replace the failure the caller is about to test.
  if (!old.empty()) ChangeDriveAndDirectory(p, old);
  NoteCurrentDir(p);
}

}  // namespace paths
