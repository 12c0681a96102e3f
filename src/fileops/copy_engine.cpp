#include "fileops/copy_engine.h"

#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "paths/paths.h"
#include "platform/system.h"

namespace fileops {

namespace {

constexpr uint8_t kSourceMode = sys::open_mode::kRead | sys::open_mode::kDenyWrite;
constexpr uint8_t kStopCode = 255;  // a failure with no code, never held for the report

std::string LastPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string Upper(std::string s) {
  paths::UpcaseStr(s);
  return s;
}

enum class Destination : uint8_t { kMissing, kExists, kSource };

// What `destination` is to the source: missing, another file, or the source itself by its text
// or by the host's identity (any alias, case, "." or "..", hard link, symlinked or bind-mounted
// directory). Missing counts only once the source is known to exist.
Destination Identify(Program& p, const std::string& source, const std::string& destination) {
  std::string inCurrent = p.state.CurrentPath;
  paths::AddBackslash(inCurrent);
  inCurrent += source;
  if (destination == source || destination == inCurrent) return Destination::kSource;
  bool same = false;
  switch (p.system.SameFile(source, destination, same)) {
    case sys::dos::kOk: return same ? Destination::kSource : Destination::kExists;
    case sys::dos::kFileNotFound: return Destination::kMissing;
    default: return Destination::kExists;
  }
}

// The destination a file keeps its long name under: the same directory with the source's host
// name, when the destination takes the source's own name. A copy to another name keeps that.
std::string LongDestination(const std::string& longName, const std::string& source,
                            const std::string& destination) {
  if (longName.empty() || longName == source) return destination;
  if (Upper(LastPart(destination)) != Upper(source)) return destination;
  return DirPart(destination) + longName;
}

// The source's long name, empty when it has none the program can write back.
std::string LongNameOf(Program& p, const std::string& source) {
  std::string longName;
  const sys::DosCode code = p.system.LongNameOf(source, longName);
  p.state.dos.LastDosError = code;
  return code == sys::dos::kOk ? longName : std::string();
}

enum class Replace : uint8_t { kAsk, kAgreed };

// Whether the copy may go on over the destination it found: asked only when one is there and
// the caller has not agreed already.
bool MayGoOver(Program& p, CopyObserver& observer, sys::Handle in, const sys::CopyTarget& found,
               Replace replace) {
  if (replace == Replace::kAgreed || !found.exists) return true;
  // Only the question needs the source's stamp.
  uint32_t stamp = 0;
  calls::RecordCall(p, fn::kFileStamp, p.system.GetFileStamp(in, stamp));
  return !p.state.dos.Failed && observer.MayReplace(stamp, found.stamp, found.placedByRun);
}

// Why the data did not all arrive, by what failed; a stop is recorded but not reported.
void RecordDataFailure(Program& p, sys::DosCode code) {
  if (code == sys::dos::kStopped) {
    // The user stopped it: nothing to report, but a move must not delete its source.
    calls::QuietSection quiet(p);
    calls::RecordResult(p, kStopCode);
  } else if (code == sys::dos::kDiskFull) {
    calls::RecordCall(p, fn::kWrite, code::kDiskFull);
  } else {
    calls::RecordCall(p, code == sys::dos::kReadFault || code == sys::dos::kAccessDenied ? fn::kRead
                                                                                 : fn::kWrite,
               code);
  }
}

// Puts the staged copy `out` in the destination's place. `durable`: data and directory entry are
// on disk first, and a source changed since it was opened fails the copy.
void CommitCopy(Program& p, sys::Handle in, sys::Handle out, const std::string& target,
                uint8_t attributes, bool durable) {
  // Metadata the destination's file system cannot keep does not fail the copy.
  (void)p.system.CopyHostMetadata(in, out);
  const sys::DosCode code = p.system.CommitStaged(out, target, attributes, durable);
  if (code == sys::dos::kDiskFull) {
    calls::RecordCall(p, fn::kWrite, code::kDiskFull);
  } else {
    calls::RecordCall(p, fn::kClose, code);
  }
  if (!durable || p.state.dos.Failed) return;
  // A source written to during the copy is not the file copied: the move keeps it.
  bool unchanged = false;
  const sys::DosCode check = p.system.UnchangedSinceOpen(in, unchanged);
  if (check != sys::dos::kOk || !unchanged) {
    calls::RecordCall(p, fn::kDelete, check != sys::dos::kOk ? check : sys::dos::kSharingViolation);
  }
}

// The data of the open source `in` go to a staged file that replaces `target` only once all of
// them arrived.
void CopyStaged(Program& p, CopyObserver& observer, sys::Handle in, const std::string& target,
                uint8_t attributes, bool durable) {
  sys::Handle out = 0;
  calls::RecordCall(p, fn::kCreate, p.system.CreateStaged(target, out));
  if (p.state.dos.Failed) return;

  observer.CopyStarts();
  const sys::DosCode code = p.system.CopyData(
      in, out, [&](uint64_t done, uint64_t total) { return observer.CopyGoesOn(done, total); });
  observer.CopyEnds();
  if (code == sys::dos::kOk) {
    CommitCopy(p, in, out, target, attributes, durable);
  } else {
    p.system.CloseFile(out);  // removes the staged file
    RecordDataFailure(p, code);
  }
  core::RequestRedraw(p, core::kRedrawDisk);
}

// The copy itself. `durable`: data and directory entry are on disk before it returns, as a move
// needs before it deletes the source, and a source changed since it was opened fails it.
void CopyOne(Program& p, CopyObserver& observer, const std::string& source,
             const std::string& destinationIn, uint8_t attributes, Replace replace, bool durable) {
  std::string destination = destinationIn;
  paths::CollapseBackslashes(destination);
  if (source.size() > kMaxPathLength || destination.size() > kMaxPathLength) {
    calls::RecordCall(p, fn::kOpen, sys::dos::kPathNotFound);
    return;
  }
  std::string inCurrent = p.state.CurrentPath;
  paths::AddBackslash(inCurrent);
  if (destination == source || destination == inCurrent + source) return;

  // Reading the source does it no harm, and its handle answers the questions below without
  // looking it up again.
  const sys::Handle in = calls::OpenFile(p, source, kSourceMode);
  if (p.state.dos.Failed) return;
  // The system services apply the long-name step: written as the source's own name, the copy
  // takes the source's host name, also one the code page cannot hold.
  sys::CopyTarget found;
  if (p.system.ExamineCopyTarget(in, destination, found) != sys::dos::kOk) found = {};
  if (!found.isSource && MayGoOver(p, observer, in, found, replace)) {
    CopyStaged(p, observer, in, destination, attributes, durable);
  }
  p.system.CloseFile(in);
}

}  // namespace

void DeleteListEntry(Program& p, int index) {
  calls::DeletePath(p, p.state.list.entries[static_cast<std::size_t>(index)].name.str());
  if (p.state.dos.Failed) return;
  filelist::RemoveEntry(p, index);
  core::RequestRedraw(p, core::kRedrawDisk);
}

void CopyFile(Program& p, CopyObserver& observer, const std::string& source,
              const std::string& destination, uint8_t attributes) {
  CopyOne(p, observer, source, destination, attributes, Replace::kAsk, false);
}

bool MoveFile(Program& p, CopyObserver& observer, const std::string& destinationIn, int index) {
  std::string destination = destinationIn;
  paths::CollapseBackslashes(destination);
  const filelist::FileEntry entry = p.state.list.entries[static_cast<std::size_t>(index)];
  const std::string name = entry.name.str();
  if (destination.size() > kMaxPathLength) {
    calls::RecordCall(p, fn::kRename, sys::dos::kPathNotFound);
    return false;
  }
  // Checked before any rename or copy: a bind mount makes the rename fail as across devices.
  Destination found = Identify(p, name, destination);
  if (found == Destination::kSource) return false;
  std::string target = LongDestination(LongNameOf(p, name), name, destination);
  // A name the code page cannot hold stays the alias here; the system services then look for the
  // source's host name, not for whatever else has that alias there.
  sys::CopyTarget there;
  if (p.system.ExamineMoveTarget(name, target, there) != sys::dos::kOk) there = {};
  if (there.isSource) return false;

  if (there.exists && !observer.MayReplace(entry.stamp, there.stamp, there.placedByRun)) {
    return false;
  }

  sys::DosCode code;
  {
    // The rename replaces an existing destination in one step, so it is never deleted first.
    calls::QuietSection quiet(p);
    code = p.system.RenameReplacing(name, target);
    if (code == sys::dos::kPathNotFound && target != destination) {
      target = destination;
      code = p.system.RenameReplacing(name, target);
    }
    uint8_t attributes = 0;
    if (code == sys::dos::kAccessDenied && p.system.GetAttributes(name, attributes) == 0 &&
        (attributes & sys::attr::kReadOnly) != 0 &&
        p.system.SetAttributes(name, attributes & ~sys::attr::kReadOnly) == 0) {
      // A read-only file moves as it is: cleared for the rename, set again where it ends up.
      code = p.system.RenameReplacing(name, target);
      p.system.SetAttributes(code == sys::dos::kOk ? target : name, attributes);
    }
    calls::RecordCall(p, fn::kRename, code);
  }
  if (code == sys::dos::kOk) {
    filelist::RemoveEntry(p, index);
    core::RequestRedraw(p, core::kRedrawDisk);
    return true;
  }

  // Another drive or file system: copy to disk for good, and only then delete the source.
  CopyOne(p, observer, name, target, entry.attr, Replace::kAgreed, true);
  // Printed, not moved: the printer keeps nothing, so the source stays.
  if (p.state.dos.Failed || there.isPrinter) return false;
  DeleteListEntry(p, index);
  return !p.state.dos.Failed;
}

}  // namespace fileops
