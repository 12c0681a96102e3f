// The system services: the program's only door to the operating system.
//
// The interface speaks DOS: drive letters, backslash paths, 8.3 names, packed stamps, attribute
// bytes and DOS error codes. One implementation maps it onto POSIX (posix_system.h); the program's
// parts never see a host path unless they hand one to a child or to the shell that started them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/dos.h"

namespace sys {

// Asked during a data copy with the bytes done and the total; false stops the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// One directory-search result and the state of the search that produced it.
struct FindData {
  uint8_t attr = 0;
  uint32_t stamp = 0;    // packed DOS date (high word) and time (low word)
  uint64_t size = 0;     // the host size; the file list clamps it to its 32-bit field
  std::string name;      // the 8.3 alias, upper case, with its dot ("README.TXT", ".", "..")
  std::string longName;  // the host name
  std::string hostName;  // the host name as the host holds it (UTF-8 as a rule), "" for "." and ".."
  // Set before FindFirst: leave the bits kept in the stored attribute (system, archive, and
  // hidden for a name without a leading dot) to ReadStoredBits, as reading them costs a call
  // per entry. Only for an attribute set that names hidden and system, so that those bits
  // decide nothing in the search itself.
  bool deferStoredBits = false;
  bool storedBitsPending = false;  // this result's stored bits are still to be read
  // Set before FindFirst: the reader takes at least this many results unless the search ends
  // first, so that the search may look that far ahead at once (0: not known).
  size_t wanted = 0;
  std::shared_ptr<void> search;    // owned by the implementation
};

// What a copy finds where it is to go (ExamineCopyTarget).
struct CopyTarget {
  bool exists = false;    // a file is there already
  bool isSource = false;  // the source itself, by whatever spelling
  uint32_t stamp = 0;     // of a plain file there; 0 for a hidden, system or missing one
  bool placedByRun = false;  // a copy or move since ForgetPlaced put it there
  bool isPrinter = false;    // the printer: it takes a copy, and a move to it keeps the source
};

struct DiskSpace {
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
};

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

// Who owns the terminal: a child gets it while it runs, the program takes it back afterwards.
class TerminalControl {
 public:
  virtual ~TerminalControl() = default;
  virtual void ReleaseTerminal() = 0;
  virtual void ReclaimTerminal() = 0;
  // Takes an Esc typed since the last key read, without waiting, so that a long wait can be
  // given up; any other key stays for later.
  virtual bool EscTyped() { return false; }
};

// One child run: a host program with its arguments, or a command line for the shell.
struct ChildRequest {
  std::string program;            // host path; empty: `command` runs through the shell
  std::vector<std::string> args;  // the arguments after the program's own name
  std::string command;
  // The child is told (in BV9_CHOOSEDIR) where to write the directory it ends in; a shell
  // command writes its final directory there itself.
  bool reportDirectory = false;
  // The caller has released the terminal and takes it back itself.
  bool terminalReleased = false;
};

struct ChildResult {
  int exitCode = 0;
  std::string finalDirectory;  // host path reported by the child, empty when none
};

class System {
 public:
  virtual ~System() = default;

  // Version.
  virtual uint8_t DosVersionMajor() = 0;

  // Drives and directories. Drive numbers: 0 = A, 1 = B, 2 = C ... for CurrentDrive/SelectDrive;
  // 0 = default, 1 = A, 2 = B ... where a DOS call takes a "drive number" (GetCurrentDirectory,
  // DiskFree).
  virtual int CurrentDrive() = 0;
  virtual DosCode SelectDrive(int drive) = 0;  // kInvalidDrive when it does not exist
  virtual bool DriveExists(int drive) = 0;
  // The current directory of a drive without drive and leading backslash ("WORK\SUB", "" at root).
  virtual DosCode GetCurrentDirectory(int driveNumber, std::string& dir) = 0;
  // Changes the current directory of the drive the path names (or of the current drive).
  // Does not select the drive. On failure nothing changes.
  virtual DosCode ChangeDirectory(const std::string& path) = 0;
  virtual DosCode MakeDirectory(const std::string& path) = 0;
  virtual DosCode RemoveDirectory(const std::string& path) = 0;
  // The canonical full name ("C:\WORK\README.TXT") in 8.3 form.
  virtual DosCode TrueName(const std::string& path, std::string& canonical) = 0;
  // The logical drive map: 0 when only one letter refers to the drive (always, here).
  virtual DosCode LogicalDriveMap(int driveNumber, int& mappedDrive) = 0;

  // Directory search with a DOS wildcard in the last component of spec.
  virtual DosCode FindFirst(const std::string& spec, uint8_t attributes, FindData& found) = 0;
  virtual DosCode FindNext(FindData& found) = 0;
  // Completes results that a deferred search of dir left pending: attrs[i], as the search gave
  // it for names[i], gets its stored bits. An entry that is gone keeps what it had.
  virtual void ReadStoredBits(const std::string& dir, const std::vector<std::string>& names,
                              std::vector<uint8_t>& attrs) = 0;

  // Files.
  virtual DosCode CreateFile(const std::string& path, uint8_t attributes, Handle& handle) = 0;
  virtual DosCode CreateNewFile(const std::string& path, uint8_t attributes, Handle& handle) = 0;
  virtual DosCode OpenFile(const std::string& path, uint8_t mode, Handle& handle) = 0;
  virtual DosCode CloseFile(Handle handle) = 0;
  virtual DosCode ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) = 0;
  virtual DosCode WriteFile(Handle handle, const void* buffer, uint32_t count,
                            uint32_t& written) = 0;
  virtual DosCode SeekFile(Handle handle, int64_t offset, SeekFrom from, int64_t& position) = 0;
  virtual DosCode DuplicateHandle(Handle handle, Handle& duplicate) = 0;
  virtual DosCode DeleteFile(const std::string& path) = 0;
  // Renames or moves within one drive; kNotSameDevice across drives or host file systems.
  virtual DosCode RenameFile(const std::string& from, const std::string& to) = 0;
  // Removes a directory and everything in it. Links are removed as links, never followed; a
  // directory with another file system mounted on it is not entered. Stops at the first entry
  // that cannot be removed and names it in `failed` (relative, from the directory's own name).
  virtual DosCode RemoveTree(const std::string& path, std::string& failed) = 0;
  // Gives an entry's host name the case of `name` when the two differ in case only.
  virtual DosCode RenameCase(const std::string& path, const std::string& name) = 0;
  virtual DosCode GetAttributes(const std::string& path, uint8_t& attributes) = 0;
  virtual DosCode SetAttributes(const std::string& path, uint8_t attributes) = 0;
  virtual DosCode GetFileStamp(Handle handle, uint32_t& stamp) = 0;
  virtual DosCode SetFileStamp(Handle handle, uint32_t stamp) = 0;
  // Whether two paths name the same host file (device and inode), whatever their spelling.
  virtual DosCode SameFile(const std::string& a, const std::string& b, bool& same) = 0;
  // The same for an open file and a path: kFileNotFound when the path names nothing.
  virtual DosCode SameAsOpenFile(Handle handle, const std::string& path, bool& same) = 0;
  // The host name an open file was opened by, as its long name; kFileNotFound when the name
  // has characters the code page cannot hold.
  virtual DosCode LongNameOfOpenFile(Handle handle, std::string& longName) = 0;
  // The same for a path's last component.
  virtual DosCode LongNameOf(const std::string& path, std::string& longName) = 0;

  // Whole-file copies. A staged file is a new file for `destination`, made in the destination's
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

  // Long names. The long name of an entry is its host name.
  virtual DosCode LfnDelete(const std::string& name) = 0;
  virtual DosCode LfnGetAttributes(const std::string& name, uint16_t& attributes) = 0;
  virtual DosCode LfnSetAttributes(const std::string& name, uint16_t attributes) = 0;
  virtual DosCode LfnRename(const std::string& from, const std::string& to) = 0;
  virtual DosCode LfnLongPathName(const std::string& path, std::string& longPath) = 0;
  // Gives an entry another host name in its own directory (UTF-8 bytes, any but '/' and NUL, at
  // most 255), never replacing another entry: kAccessDenied when another entry has the name,
  // also in other case only, or when it cannot be a name. `alias` is the entry's alias after.
  virtual DosCode RenameHostName(const std::string& path, const std::string& hostName,
                                 std::string& alias) = 0;

  // Space, clock, memory.
  virtual DosCode DiskFree(int driveNumber, DiskSpace& space) = 0;
  virtual DateTime Now() = 0;
  virtual uint32_t LargestFreeBlock() = 0;

  // Environment: PATH and COMSPEC in DOS form, anything else as the host has it.
  virtual std::string GetEnv(const std::string& name) = 0;

  // Host bridges, for what leaves the program: children, the shell, the program file.
  virtual DosCode HostPathOf(const std::string& path, std::string& hostPath) = 0;
  virtual DosCode DosPathOfHost(const std::string& hostPath, std::string& path) = 0;
  // A path typed in host form ("/usr/share", "~/work", "../notes/*.txt"; code page 437 as the
  // program holds it) in its DOS form; a last part that does not exist (a mask, a name to make)
  // keeps its case. kFileNotFound when the text is not in host form (a DOS path), kInvalidDrive
  // when it lies outside every drive, kPathNotFound when its directory is missing or too deep.
  virtual DosCode DosPathOfTyped(const std::string& typed, std::string& path) = 0;
  virtual std::string ProgramHostPath() = 0;
  // Atomically replaces a host file's contents, keeping its permissions.
  virtual DosCode ReplaceHostFile(const std::string& hostPath, const std::string& contents) = 0;
  virtual DosCode ReadHostFile(const std::string& hostPath, std::string& contents) = 0;
  // A new file of a fresh name (stem, a unique part, then suffix) in a host directory, made
  // exclusively and readable only by the user, holding contents; its path comes back in hostPath.
  virtual DosCode CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
                                        const std::string& suffix, const std::string& contents,
                                        std::string& hostPath) = 0;
  // A new directory that only this user may enter, inside the host directory `parent`, for the
  // files a child writes for the program (named there, so never a name another user planted).
  virtual DosCode MakePrivateHostDirectory(const std::string& parent, std::string& made) = 0;
  // Whether the program may create files in the host directory.
  virtual bool HostDirectoryWritable(const std::string& hostDir) = 0;
  // Removes a host file, or an empty host directory.
  virtual DosCode RemoveHostEntry(const std::string& hostPath) = 0;

  // Children: the program is given the terminal back when they end. The result is 0 or the DOS
  // code of a failure to start (kFileNotFound for an unknown program); exitCode is the child's.
  virtual DosCode RunProgram(const std::string& program, const std::vector<std::string>& args,
                             int& exitCode) = 0;
  virtual DosCode RunShell(const std::string& command, int& exitCode) = 0;
  virtual DosCode RunChild(const ChildRequest& request, ChildResult& result) = 0;
  // The host path of a file found the way a program is: a name with a drive or a directory as
  // it stands, else in the current directory, then each directory of PATH, then the program's
  // own directory. `program` asks for an executable, and a DOS program name answers to the host
  // one ("FW.EXE" is found as "fw"). Empty when nothing is found.
  virtual std::string LocateFile(const std::string& name, bool program, bool currentFirst) = 0;
};

}  // namespace sys
