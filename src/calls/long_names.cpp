/*
 * File operations that try the platform's long-name service first; attributes, delete and rename
 * can then fall back to the classic call. Names get backslashes before they are passed on.
 * Outcomes go only to LastDosError through Note, leaving Failed and the held report untouched, so
 * callers must read that field before another call replaces it.
 */
#include "calls/long_names.h"

#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace calls {

namespace {

constexpr uint16_t kStopsRename = sys::attr::kReadOnly | sys::attr::kHidden | sys::attr::kSystem;

std::string Backslashed(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

void Note(Program& p, sys::DosCode code) { p.state.dos.LastDosError = code; }

// One rename attempt: the long service, then the classic one unless the long one refused.
sys::DosCode TryRename(Program& p, const std::string& from, const std::string& to) {
  const sys::DosCode code = p.system.LfnRename(from, to);
  if (code == sys::dos::kOk || code == sys::dos::kAccessDenied) return code;
  return p.system.RenameFile(from, to);
}

}  // namespace

void SetFileAttrLfn(Program& p, const std::string& nameIn, uint16_t attributes) {
  const std::string name = Backslashed(nameIn);
  sys::DosCode code = p.system.LfnSetAttributes(name, attributes);
  // The classic call takes only eight attribute bits; higher ones are dropped.
  if (code != sys::dos::kOk) code = p.system.SetAttributes(name, static_cast<uint8_t>(attributes));
  Note(p, code);
}

uint16_t GetFileAttrLfn(Program& p, const std::string& nameIn) {
  const std::string name = Backslashed(nameIn);
  uint16_t attributes = 0;
  const sys::DosCode code = p.system.LfnGetAttributes(name, attributes);
  if (code != sys::dos::kOk) {
    uint8_t classic = 0;
    // If both services fail the result stays 0, the same as a file with no attributes set.
    if (p.system.GetAttributes(name, classic) == sys::dos::kOk) attributes = classic;
  }
  Note(p, code);
  return attributes;
}

void DeleteFileLfn(Program& p, const std::string& nameIn) {
  const std::string name = Backslashed(nameIn);
  sys::DosCode code = p.system.LfnDelete(name);
  // Each service gets a second try after a denial, with the attributes cleared in between, so a
  // read-only file can still be deleted.
  if (code == sys::dos::kAccessDenied) {
    p.system.LfnSetAttributes(name, 0);
    code = p.system.LfnDelete(name);
  }
  if (code != sys::dos::kOk) {
    code = p.system.DeleteFile(name);
    if (code == sys::dos::kAccessDenied) {
      SetFileAttrLfn(p, name, 0);
      code = p.system.DeleteFile(name);
    }
  }
  Note(p, code);
}

void RenameFileLfn(Program& p, const std::string& oldIn, const std::string& newIn) {
  const std::string oldName = Backslashed(oldIn), newName = Backslashed(newIn);
  sys::DosCode code = TryRename(p, oldName, newName);
  Note(p, code);
  if (code != sys::dos::kAccessDenied) return;
  const uint16_t saved = GetFileAttrLfn(p, oldName);
  // None of the blocking bits is set, so clearing attributes cannot help. The denial is noted
  // again because GetFileAttrLfn has just overwritten LastDosError.
  if ((saved & kStopsRename) == 0) {
    Note(p, code);
    return;
  }
  SetFileAttrLfn(p, oldName, 0);
  code = TryRename(p, oldName, newName);
  // The attributes go back on whichever name the file has now.
  SetFileAttrLfn(p, code == sys::dos::kOk ? newName : oldName, saved);
  // Noted last, since restoring the attributes recorded its own code over the rename's.
  Note(p, code);
}

std::string LongPathName(Program& p, const std::string& pathIn) {
  const std::string path = Backslashed(pathIn);
  std::string longPath;
  const sys::DosCode code = p.system.LfnLongPathName(path, longPath);
  Note(p, code);
  // On failure the caller still gets a usable path, the backslashed input; only LastDosError tells
  // the two cases apart.
  return code == sys::dos::kOk ? longPath : path;
}

}  // namespace calls
