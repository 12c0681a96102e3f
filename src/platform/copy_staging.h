// Whole-file copies: a copy is staged beside its destination and put in place in one step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/dos.h"

namespace sys {

// Asked during a data copy with the bytes done and the total; false stops the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// What a copy finds where it is to go (ExamineCopyTarget).
struct CopyTarget {
  bool exists = false;    // a file is there already
  bool isSource = false;  // the source itself, by whatever spelling
  uint32_t stamp = 0;     // of a plain file there; 0 for a hidden, system or missing one
  bool placedByRun = false;  // a copy or move since ForgetPlaced put it there
  bool isPrinter = false;    // the printer: it takes a copy, and a move to it keeps the source
};

class CopyStaging {
 public:
  virtual ~CopyStaging() = default;

  // A staged file is a new file for `destination`, made in the destination's
  // directory, readable and writable by its owner only and under no name anyone takes for the
  // destination (unnamed where the file system allows, else a hidden temporary name). It takes
  // the destination's place only through CommitStaged; closing it without a commit removes it,
  // so no failure, stop or kill leaves a partial file under a real name.
  virtual DosCode CreateStaged(const std::string& destination, Handle& handle) = 0;
  // What a copy of the open file `source` written as `destination` finds there, under the name
  // CommitStaged will give it: written as the source's own alias, the copy takes the source's
  // host name (its long name, also one the code page cannot hold); any other name stays as
  // written. isSource also when the written name itself is the source by another spelling.
  // kPathNotFound when the directory is missing.
  virtual DosCode ExamineCopyTarget(Handle source, const std::string& destination,
                                    CopyTarget& target) = 0;
  // The same for a move of the file at `source` (RenameReplacing names it the same way).
  virtual DosCode ExamineMoveTarget(const std::string& source, const std::string& destination,
                                    CopyTarget& target) = 0;
  // A run of copies into one directory from the current one (a marked copy): the two are looked
  // up once and held until EndCopyRun, and the copy services reach the files named in them
  // through those. Without a run, or for other paths, each call looks its path up itself.
  virtual void BeginCopyRun(const std::string& targetDir) { (void)targetDir; }
  virtual void EndCopyRun() {}
  // Starts afresh the record of the files that commits put in place (CopyTarget::placedByRun).
  virtual void ForgetPlaced() = 0;
  // Whether the open file still has the size, modification and change time it had when opened.
  virtual DosCode UnchangedSinceOpen(Handle handle, bool& unchanged) = 0;
  // Puts a staged file in place, replacing an existing file of that name in one step, with the
  // DOS attributes given (read-only, hidden, system, archive), and closes it (on a failure too,
  // which removes it). With `flush` the
  // data and the directory entry are on disk before it returns. The name is the destination's
  // last component as written: an existing entry found by its alias keeps its host name, one that
  // differs only in case takes the written case; one written as the alias of the source the data
  // came from (CopyData) takes the source's host name, as ExamineCopyTarget says. kAccessDenied
  // for a directory in the way, and for a file made under a name that was free when examined:
  // that one stays.
  virtual DosCode CommitStaged(Handle staged, const std::string& destination, uint8_t attributes,
                               bool flush) = 0;
  // Copies all of source, from its start to the end of its data (past the size its stat gave,
  // as a kernel file's reads 0), to the end of target: through the kernel's copy
  // offload where the two file systems allow it, else by reads and writes of a large buffer;
  // the holes of a sparse source stay holes. `progress` is asked after every chunk of a few MiB.
  // A full disk is kDiskFull.
  virtual DosCode CopyData(Handle source, Handle target, const CopyProgress& progress) = 0;
  // Gives target the host metadata of source: permission bits (execute, group and other; the
  // owner when the program may set it), the user extended attributes, and the access and
  // modification times to the nanosecond. Times go last, so set them after the final write.
  virtual DosCode CopyHostMetadata(Handle source, Handle target) = 0;
  // Flushes a file's data to disk; and the entries of the directory that holds `path`.
  virtual DosCode FlushFile(Handle handle) = 0;
  virtual DosCode FlushDirectoryOf(const std::string& path) = 0;
  // Renames or moves within one file system, replacing an existing file at `to` in one step (the
  // caller has asked). kNotSameDevice across drives or host file systems; kAccessDenied when `to`
  // is a directory or the source is read-only; kOk and nothing done for the same entry. A file
  // moved to another directory under its own alias keeps its host name, and replaces only a file
  // of that name, never another that has the same alias there.
  virtual DosCode RenameReplacing(const std::string& from, const std::string& to) = 0;

  // Whether an open file and a path name the same host file (device and inode), whatever the
  // path's spelling: kFileNotFound when the path names nothing.
  virtual DosCode SameAsOpenFile(Handle handle, const std::string& path, bool& same) = 0;
  // The host name an open file was opened by, as its long name; kFileNotFound when the name
  // has characters the code page cannot hold.
  virtual DosCode LongNameOfOpenFile(Handle handle, std::string& longName) = 0;
  // The same for a path's last component.
  virtual DosCode LongNameOf(const std::string& path, std::string& longName) = 0;
};

}  // namespace sys
