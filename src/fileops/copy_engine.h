// The copy and move engine: one file of the current directory at a time, the overwrite question
// and the free-space warning. The file commands walk the files and show the progress popups; the
// engine copies, moves or deletes one entry and leaves its outcome in DosStatus.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace fileops {

// The Overwrite setting's modes.
namespace overwrite {
inline constexpr char kNever = '1';   // never ask
inline constexpr char kNewer = '2';   // ask when the existing destination is newer
inline constexpr char kAlways = '3';  // ask whenever the destination exists
}  // namespace overwrite

// Deletes entry `index` of the list from disk (read-only, hidden and system cleared first) and,
// when that did not fail, removes it from the list and asks for a disk redraw.
void DeleteListEntry(Program& p, int index);

// The packed stamp of the first plain file matching `path` (no hidden, system or directory
// entries), 0 when none. Sets only LastDosError.
uint32_t FindFirstStamp(Program& p, const std::string& path);

// Writes the held name of a marked copy's name list (CopyState) into the current window.
void ShowHeldName(Program& p);

// Asks, as the Overwrite setting says, whether an existing destination may be replaced.
// destinationStamp 0 means there is no destination. Offers "C" (overwrite all) while
// MultiFileRun is on; answering C sets Overwrite to "1", which the run's caller restores.
// Esc as the answer also clears NotAborted, so a marked run stops at its next CheckAbort.
bool OverwriteWarning(Program& p, uint32_t sourceStamp, uint32_t destinationStamp);
// The question itself, whatever the setting (the same keys and answer).
bool AskOverwrite(Program& p, uint32_t sourceStamp, uint32_t destinationStamp);

// Copies `source` (a name in the current directory) to `destination` (a full path), giving the
// new file `attributes` and the source's stamp, host permissions and user extended attributes;
// a source with a long name arrives under it. The data go to a temporary file in the destination
// directory that replaces the destination only when every byte is written: any failure, Esc
// (polled during the copy, so a large file stops within a second) or signal leaves an existing
// destination as it was and no partial file under a real name. A destination that is the source
// itself, by any spelling or link, is never touched: nothing happens and nothing is reported.
// Errors are recorded in DosStatus; Esc leaves Failed set but reports nothing.
// A copy running longer than about half a second shows its percentage on the frame of the
// current window (the progress popup), without touching the popup's text.
void CopyFile(Program& p, const std::string& source, const std::string& destination,
              uint8_t attributes);

// Moves list entry `index` to `destination` (a full path): a rename on the same file system,
// which replaces an existing destination in one step after the overwrite question; elsewhere a
// copy that is flushed to disk before the source is deleted, so a failed or stopped copy keeps
// the source, and so does one whose source changed meanwhile (reported as in use). On success
// the entry leaves the list (redraw level 3). False when nothing was moved: the destination is
// the entry itself, the user declined, or a failure (reported).
bool MoveFile(Program& p, const std::string& destination, int index);

// Warns when `k` kilobytes may not fit on the destination's drive ("Copy" or "Move" as verb).
// True when the user chose to stop. Without a drive letter the free space last read is used.
bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k);

}  // namespace fileops
