// 8.3 aliases for host names, handed out once per directory and kept for the whole run.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
  // One directory's names. Host names share one arena and aliases sit in fixed slots, found
  // through open-addressed indexes: a directory of many thousand names stays a few dozen bytes
  // per name.
  class Dir {
   public:
    static constexpr uint32_t kNone = UINT32_MAX;
    size_t size() const { return entries_.size(); }
    std::string_view Host(uint32_t i) const {
      return {arena_.data() + entries_[i].hostAt, entries_[i].hostLen};
    }
    std::string_view Alias(uint32_t i) const { return {entries_[i].alias, entries_[i].aliasLen}; }
    uint32_t FindHost(std::string_view host) const;
    uint32_t FindAlias(std::string_view alias) const;
    // The first name given whose upper-cased form this is; the index is built on first use.
    uint32_t FindUpper(std::string_view upper);
    // The alias of a host name, "" when it has none.
    std::string AliasOfHost(std::string_view host) const;
    uint32_t Insert(std::string_view host, std::string_view alias);
    // Room for more names at once, so that a large directory is not copied as it grows.
    void Reserve(size_t names, size_t hostBytes);
    void Rename(uint32_t i, std::string_view newHost);
    struct timespec scanned {};  // the directory's mtime when read

   private:
    struct Entry {
      uint32_t hostAt;
      uint16_t hostLen;
      uint8_t aliasLen;
      char alias[12];
    };
    void Rehash(std::vector<uint32_t>& index, int which, size_t atLeast = 0);
    void Place(std::vector<uint32_t>& index, int which, uint32_t i);
    std::string arena_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> byHost_, byAlias_, byUpper_;
  };

  // The aliases of a host directory, read from the disk on first use.
  Dir& Of(const std::string& hostDir);
  // The directory's record, empty when it has never been read.
  Dir& Slot(const std::string& hostDir) { return dirs_[hostDir]; }
  // Reads the directory again when it changed since it was last read.
  void Refresh(const std::string& hostDir, Dir& dir);
  // Reads the directory again and gives the names that appeared since their aliases.
  void Rescan(const std::string& hostDir, Dir& dir);
  // Gives every name not yet known an alias; names that are valid 8.3 names go first, so that
  // they keep their own form.
  static void Add(Dir& dir, std::vector<std::string_view> hostNames);
  static void Add(Dir& dir, const std::vector<std::string>& hostNames);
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

// Reads the names of an open directory (without "." and "..") into one arena, each ended by a
// NUL, in the order the file system gives them; false when it cannot be read.
bool ReadNames(int dirFd, std::string& arena, std::vector<uint32_t>& starts);

}  // namespace sys
