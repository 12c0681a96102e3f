// The copy and move engine: one file of the current directory at a time. The file commands walk
// the files and show the progress popups; the engine copies, moves or deletes one entry, leaves
// its outcome in DosStatus, and asks its question and reports its progress through a
// CopyObserver, never to the screen itself (the dialogs are in copy_dialogs.h).
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace fileops {

// Deletes entry `index` of the list from disk (read-only, hidden and system cleared first) and,
// when that did not fail, removes it from the list and asks for a disk redraw.
void DeleteListEntry(Program& p, int index);


// Whoever runs the engine answers its question and sees how far a copy has come.
class CopyObserver {
 public:
  virtual ~CopyObserver() = default;
  // May a destination stamped `destinationStamp` be replaced by a source stamped `sourceStamp`?
  // `placedByRun`: this run put it there itself, from another source of the same name.
  virtual bool MayReplace(uint32_t sourceStamp, uint32_t destinationStamp, bool placedByRun) = 0;
  // One file's data are about to be copied.
  virtual void CopyStarts() = 0;
  // `done` of `total` bytes are copied; false stops the copy.
  virtual bool CopyGoesOn(uint64_t done, uint64_t total) = 0;
  // The data copy ended, whatever its outcome.
  virtual void CopyEnds() = 0;
};

// Copies `source` (a name in the current directory) to `destination` (a full path), giving the
// new file `attributes` and the source's stamp, host permissions and user extended attributes;
// a source with a long name arrives under it. The data go to a temporary file in the destination
// directory that replaces the destination only when every byte is written: any failure, a stop
// by the observer (the dialogs stop on Esc, so a large file stops within a second) or signal
// leaves an existing destination as it was and no partial file under a real name. A destination
// that is the source itself, by any spelling or link, is never touched: nothing happens and
// nothing is reported.
// Errors are recorded in DosStatus; a copy the observer stops leaves Failed set but reports
// nothing.
void CopyFile(Program& p, CopyObserver& observer, const std::string& source,
              const std::string& destination, uint8_t attributes);

// Moves list entry `index` to `destination` (a full path): a rename on the same file system,
// which replaces an existing destination in one step after the overwrite question; elsewhere a
// copy that is flushed to disk before the source is deleted, so a failed or stopped copy keeps
// the source, and so does one whose source changed meanwhile (reported as in use). On success
// the entry leaves the list (redraw level 3). False when nothing was moved: the destination is
// the entry itself, the observer declined, or a failure (reported).
bool MoveFile(Program& p, CopyObserver& observer, const std::string& destination, int index);

}  // namespace fileops
