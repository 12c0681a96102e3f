// The drive map: drive letters over host directories, each with its current directory, and the
// resolution of a DOS path onto the host through the alias table. Every service that takes a
// path shares the one map, so that a directory changed or a name made by one is seen by all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "base/dos.h"
#include "posix/aliases.h"

namespace sys {

class DriveMap {
 public:
  struct Environment {
    std::map<std::string, std::string> vars;
    std::string cwd;
  };
  // The real environment and working directory of the process.
  static Environment FromProcess();


 protected:
  // Empty until Start: the class that composes the services sharing the map starts it, in its
  // constructor's body, where a class derived from it in turn cannot leave it out.
  DriveMap() = default;
  // The drives BV9_DRIVE_A..Z name (C: is "/" unless named), starting in the one whose root
  // holds env.cwd most closely.
  void Start(Environment env);
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;
  ~DriveMap() = default;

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
  // Moves the process into the current drive's current directory, where children start.
  void FollowCurrentDirectory();
  // The user's shell, from SHELL.
  std::string ShellPath() const;

  // The DOS attributes of host entries: from the mode, a leading dot and user.DOSATTRIB.
  bool XattrsSupported(const std::string& hostDir, dev_t dev);
  uint8_t AttributesOf(const std::string& hostPath, const std::string& hostName,
                       const struct stat& st, bool xattrs);
  DosCode AttributesAt(const Located& loc, uint8_t& attributes);
  DosCode ChangeAttributes(const Located& loc, uint8_t attributes);
  bool IsReadOnly(const std::string& hostPath);

  Environment env_;
  Drive drives_[26];
  int current_ = 2;
  AliasTable aliases_;
  std::string cwdHost_;         // the host directory the process is in, "" when unknown

 private:
  std::map<dev_t, bool> xattrByDevice_;
  // Directory parts of paths already resolved: the typed text -> host names below the root.
  struct DirCacheEntry {
    std::vector<std::string> comps;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  static constexpr size_t kDirCacheSize = 64;
  std::map<std::string, DirCacheEntry> dirCache_;
  // Locate's steps: the drive and the components a path names, the directories on its way
  // taken from the cache, the directory put there, and the length check.
  DosCode SplitDosPath(const std::string& path, int& drive, std::vector<std::string>& comps,
                       std::vector<std::string>& parts);
  size_t ResumeFromCache(int drive, const std::vector<std::string>& parts,
                         std::vector<std::string>& comps, std::string& dirKey);
  void RememberDirectory(const std::string& dirKey, int drive,
                         const std::vector<std::string>& comps);
  // Whether the DOS form of a located path keeps to the length limit.
  bool DosFormFits(const Located& loc, const std::string& typedLast);

 protected:
  // The directory a lookup has just found unchanged, so that its stat serves the alias table too.
  struct CheckedDir {
    std::string host;
    struct stat st {};
  } checkedDir_;
};

}  // namespace sys
