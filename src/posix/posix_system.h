// The system services over POSIX: drive letters over host directories, 8.3 aliases over host
// names, DOS attributes over permissions and the user.DOSATTRIB extended attribute.
//
// Strings on the DOS side (paths, names) are code page 437; strings on the host side (HostPathOf,
// DosPathOfHost, the host-file services, the programs and arguments given to children) are the
// host's own bytes, so that a child always gets a name it can open.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/system.h"
#include "posix/aliases.h"
#include "posix/work_pool.h"

namespace sys {

struct PrinterChild;

class PosixSystem : public System {
 public:
  struct Environment {
    std::map<std::string, std::string> vars;
    std::string cwd;
  };
  // The real environment and working directory of the process.
  static Environment FromProcess();

  explicit PosixSystem(Environment env);
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  void SetTerminalControl(TerminalControl* terminal);
  void SetClock(std::function<int64_t()> unixSeconds);

  uint8_t DosVersionMajor() override;

  int CurrentDrive() override;
  DosCode SelectDrive(int drive) override;
  bool DriveExists(int drive) override;
  DosCode GetCurrentDirectory(int driveNumber, std::string& dir) override;
  DosCode ChangeDirectory(const std::string& path) override;
  DosCode MakeDirectory(const std::string& path) override;
  DosCode RemoveDirectory(const std::string& path) override;
  DosCode TrueName(const std::string& path, std::string& canonical) override;
  DosCode LogicalDriveMap(int driveNumber, int& mappedDrive) override;

  DosCode FindFirst(const std::string& spec, uint8_t attributes, FindData& found) override;
  DosCode FindNext(FindData& found) override;
  void ReadStoredBits(const std::string& dir, const std::vector<std::string>& names,
                      std::vector<uint8_t>& attrs) override;

  DosCode CreateFile(const std::string& path, uint8_t attributes, Handle& handle) override;
  DosCode CreateNewFile(const std::string& path, uint8_t attributes, Handle& handle) override;
  DosCode OpenFile(const std::string& path, uint8_t mode, Handle& handle) override;
  DosCode CloseFile(Handle handle) override;
  DosCode ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) override;
  DosCode WriteFile(Handle handle, const void* buffer, uint32_t count,
                    uint32_t& written) override;
  DosCode SeekFile(Handle handle, int64_t offset, SeekFrom from, int64_t& position) override;
  DosCode DuplicateHandle(Handle handle, Handle& duplicate) override;
  DosCode DeleteFile(const std::string& path) override;
  DosCode RenameFile(const std::string& from, const std::string& to) override;
  DosCode RenameCase(const std::string& path, const std::string& name) override;
  DosCode RemoveTree(const std::string& path, std::string& failed) override;
  DosCode GetAttributes(const std::string& path, uint8_t& attributes) override;
  DosCode SetAttributes(const std::string& path, uint8_t attributes) override;
  DosCode GetFileStamp(Handle handle, uint32_t& stamp) override;
  DosCode SetFileStamp(Handle handle, uint32_t stamp) override;
  DosCode SameFile(const std::string& a, const std::string& b, bool& same) override;
  DosCode SameAsOpenFile(Handle handle, const std::string& path, bool& same) override;
  DosCode LongNameOfOpenFile(Handle handle, std::string& longName) override;
  DosCode LongNameOf(const std::string& path, std::string& longName) override;

  DosCode ExamineCopyTarget(Handle source, const std::string& destination,
                            CopyTarget& target) override;
  DosCode ExamineMoveTarget(const std::string& source, const std::string& destination,
                            CopyTarget& target) override;
  void BeginCopyRun(const std::string& targetDir) override;
  void EndCopyRun() override;
  void ForgetPlaced() override;
  DosCode UnchangedSinceOpen(Handle handle, bool& unchanged) override;
  // Stages copies under hidden temporary names, as on file systems without unnamed files.
  void StageUnderNames(bool on) { stageUnderNames_ = on; }
  DosCode CreateStaged(const std::string& destination, Handle& handle) override;
  DosCode CommitStaged(Handle staged, const std::string& destination, uint8_t attributes,
                       bool flush) override;
  DosCode CopyData(Handle source, Handle target, const CopyProgress& progress) override;
  DosCode CopyHostMetadata(Handle source, Handle target) override;
  DosCode FlushFile(Handle handle) override;
  DosCode FlushDirectoryOf(const std::string& path) override;
  DosCode RenameReplacing(const std::string& from, const std::string& to) override;

  DosCode LfnDelete(const std::string& name) override;
  DosCode LfnGetAttributes(const std::string& name, uint16_t& attributes) override;
  DosCode LfnSetAttributes(const std::string& name, uint16_t attributes) override;
  DosCode LfnRename(const std::string& from, const std::string& to) override;
  DosCode LfnLongPathName(const std::string& path, std::string& longPath) override;
  DosCode RenameHostName(const std::string& path, const std::string& hostName,
                         std::string& alias) override;

  DosCode DiskFree(int driveNumber, DiskSpace& space) override;
  DateTime Now() override;
  uint32_t LargestFreeBlock() override;

  std::string GetEnv(const std::string& name) override;

  DosCode HostPathOf(const std::string& path, std::string& hostPath) override;
  DosCode DosPathOfHost(const std::string& hostPath, std::string& path) override;
  DosCode DosPathOfTyped(const std::string& typed, std::string& path) override;
  std::string ProgramHostPath() override;
  DosCode ReplaceHostFile(const std::string& hostPath, const std::string& contents) override;
  DosCode ReadHostFile(const std::string& hostPath, std::string& contents) override;
  DosCode CreatePrivateHostFile(const std::string& hostDir, const std::string& stem,
                                const std::string& suffix, const std::string& contents,
                                std::string& hostPath) override;
  DosCode MakePrivateHostDirectory(const std::string& parent, std::string& made) override;
  bool HostDirectoryWritable(const std::string& hostDir) override;
  DosCode RemoveHostEntry(const std::string& hostPath) override;


  DosCode RunProgram(const std::string& program, const std::vector<std::string>& args,
                     int& exitCode) override;
  DosCode RunShell(const std::string& command, int& exitCode) override;
  DosCode RunChild(const ChildRequest& request, ChildResult& result) override;
  std::string LocateFile(const std::string& name, bool program, bool currentFirst) override;

 private:
  struct Drive {
    bool exists = false;
    std::string root;               // host directory, no trailing slash ("" for "/")
    std::vector<std::string> cwd;   // host names below the root
  };
  // A DOS path resolved onto the host.
  struct Located {
    int drive = 0;
    std::vector<std::string> parent;  // host names of the containing directory below the root
    std::string name;                 // host name of the last component; "" for the root itself
    bool isRoot = false;
    bool exists = false;
    bool gone = false;                // named by an alias whose file no longer exists
  };
  enum class Device : uint8_t { kNone, kPrinter, kConsole, kNull };
  struct OpenFileEntry;
  struct Search;
  bool LookAhead(Search& search);
  // Copies: the directories of a run, and where one copy lands (posix_copy.cpp).
  struct CopyRun;
  struct CopyPlace;
  DosCode PlaceCopy(const std::string& destination, const std::string& sourceHost,
                    const std::string& sourceAlias, CopyPlace& place);
  bool OpenInRun(const std::string& path, int flags, Handle& handle, DosCode& code);
  DosCode ExamineTarget(dev_t dev, ino_t ino, const std::string& sourceHost,
                        const std::string& sourceDir, const std::string& destination,
                        CopyTarget& target, std::shared_ptr<CopyPlace>* examined);
  // The commit of a staged file: where it goes, how it takes the name, what the tables learn.
  DosCode PutStagedInPlace(OpenFileEntry& entry, const std::string& destination,
                           uint8_t attributes, bool flush);
  DosCode PlaceStagedAgain(const OpenFileEntry& entry, const std::string& destination,
                           std::shared_ptr<CopyPlace>& place);
  struct StagedLink;
  void NotePlaced(const CopyPlace& place, const std::string& target);

  // Resolves a DOS or long path; kInvalidDrive, kPathNotFound (a missing directory on the way,
  // a wildcard outside the last component, a DOS form over 80 characters) or kOk.
  DosCode Locate(const std::string& path, Located& out);
  // Locate for a service that needs the entry to exist: 2 when the last component is missing.
  DosCode LocateExisting(const std::string& path, Located& out);
  std::string HostDir(int drive, const std::vector<std::string>& comps) const;
  std::string HostPath(const Located& loc) const;
  std::string DosForm(int drive, const std::vector<std::string>& comps);
  // The host name of a typed component in a host directory: by alias, then by host name.
  enum class Lookup : uint8_t { kFound, kGone, kMissing };
  // byAlias false: by host name alone (in any case), for a name that is a host name.
  Lookup FindComponent(const std::string& hostDir, const std::string& typed, std::string& host,
                       bool byAlias = true);
  bool InCopyRun(const std::string& destination, const std::string& typed) const;
  // The parts of PlaceCopy (posix_copy.cpp): the run's own directory; written as its source's
  // own alias or host name, the source's long name (the spelling it is written by, empty where
  // no DOS spelling stands for it); the written spelling an existing entry of another case takes.
  Lookup PlaceInRun(const std::string& typed, CopyPlace& place, std::string& typedHost);
  std::string KeepLongName(CopyPlace& place, const std::string& typedHost);
  void NoteCaseName(CopyPlace& place, const std::string& written);
  bool XattrsSupported(const std::string& hostDir, dev_t dev);
  uint8_t AttributesOf(const std::string& hostPath, const std::string& hostName,
                       const struct stat& st, bool xattrs);
  DosCode AttributesAt(const Located& loc, uint8_t& attributes);
  DosCode ChangeAttributes(const Located& loc, uint8_t attributes);
  bool IsReadOnly(const std::string& hostPath);
  void FollowCurrentDirectory();

  DosCode OpenHost(const std::string& path, int flags, bool mustBeNew, uint8_t attributes,
                   Handle& handle);
  DosCode OpenDevice(Device device, bool forWrite, Handle& handle);
  Handle AddHandle(std::shared_ptr<OpenFileEntry> entry, DosCode& code);
  OpenFileEntry* EntryOf(Handle handle);

  std::string ShellPath() const;
  bool ResolveProgram(const std::string& program, std::string& hostPath);
  DosCode Spawn(const std::string& path, const std::vector<std::string>& argv, int& exitCode,
                const std::vector<std::string>& extraEnv = {}, bool terminalReleased = false);

  Environment env_;
  Drive drives_[26];
  int current_ = 2;
  AliasTable aliases_;
  std::string cwdHost_;         // the host directory the process is in, "" when unknown
  std::map<dev_t, bool> xattrByDevice_;
  // Directory parts of paths already resolved: the typed text -> host names below the root.
  struct DirCacheEntry {
    std::vector<std::string> comps;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  static constexpr size_t kDirCacheSize = 64;
  std::map<std::string, DirCacheEntry> dirCache_;
  // The directory a lookup has just found unchanged, so that its stat serves the alias table too.
  struct CheckedDir {
    std::string host;
    struct stat st {};
  } checkedDir_;
  std::shared_ptr<CopyRun> run_;
  std::shared_ptr<CopyPlace> examined_;  // the last ExamineCopyTarget, for the CreateStaged after it
  std::unordered_set<std::string> placed_;  // host paths the commits since ForgetPlaced made
  bool stageUnderNames_ = false;
  WorkPool pool_;  // last, so that its threads stop before what they read goes
  std::vector<std::shared_ptr<OpenFileEntry>> handles_;  // handle = index + kFirstHandle
  TerminalControl* terminal_ = nullptr;
  // Printer commands given up on while they ran; reaped once they end.
  std::vector<pid_t> abandonedPrinters_;
  void ReapAbandonedPrinters();
  DosCode AwaitPrinter(PrinterChild& printer);
  std::function<int64_t()> clock_;
};

}  // namespace sys
