// 8.3 aliases for host names, handed out once per directory and kept for the whole run.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sys {

// DOS upper-casing of code page 437 text: a-z and the accented letters of 128-165.
uint8_t DosUpper(uint8_t ch);
std::string DosUpper(const std::string& text);
// Whether an upper-case code page 437 name is a valid 8.3 name as it stands.
bool IsShortName(const std::string& name);
// The short form a host name keeps when it is a valid 8.3 name, else "".
std::string ShortFormOf(const std::string& hostName);
// A VFAT-style alias (BASE~N.EXT) for a host name that is not taken.
std::string MakeAlias(const std::string& hostName,
                      const std::function<bool(const std::string&)>& taken);

class AliasTable {
 public:
  struct Dir {
    std::unordered_map<std::string, std::string> byHost;   // host name -> alias
    std::unordered_map<std::string, std::string> byAlias;  // alias -> host name
    std::unordered_map<std::string, std::string> byUpper;  // upper-cased host name -> host name
    struct timespec scanned {};                            // the directory's mtime when read
  };

  // The aliases of a host directory, read from the disk on first use.
  Dir& Of(const std::string& hostDir);
  // The aliases of a host directory whose names the caller has just read.
  Dir& With(const std::string& hostDir, std::vector<std::string> hostNames);
  // Reads the directory again when it changed since it was last read.
  void Refresh(const std::string& hostDir, Dir& dir);
  // Reads the directory again and gives the names that appeared since their aliases.
  void Rescan(const std::string& hostDir, Dir& dir);
  // Gives every name not yet known an alias; names that are valid 8.3 names go first, so that
  // they keep their own form.
  static void Add(Dir& dir, std::vector<std::string> hostNames);
  std::string AliasOf(const std::string& hostDir, const std::string& hostName);
  // Gives a name the program has just made its alias, and takes the directory's new mtime as
  // read, so that making many files does not read the directory again for each.
  void Made(const std::string& hostDir, const std::string& hostName);
  // The same after the program removed a name: its alias stays handed out.
  void Removed(const std::string& hostDir);
  // A file renamed inside one directory from a plain short name to a long name keeps its alias,
  // as a copy named short and then given its long name does.
  void Renamed(const std::string& hostDir, const std::string& oldHost, const std::string& newHost);

 private:
  std::unordered_map<std::string, Dir> dirs_;
};

}  // namespace sys
