// 8.3 aliases for host names, handed out once per directory and kept for the whole run.
#pragma once

#include <sys/stat.h>

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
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
    // Room for this many more names, so that a batch of them costs one growth of the indexes.
    void Reserve(size_t more);
    void Rename(uint32_t i, std::string_view newHost);
    struct timespec scanned {};  // the directory's mtime when this pass began
    off_t resumeAt = 0;          // where this pass goes on, in the file system's own offsets
    bool complete = false;       // this pass has read every name
    uint8_t restarts = 0;        // passes begun again since the last complete one

   private:
    friend class AliasTable;
    // The same with the key's hash already known, so that a name is hashed once.
    uint32_t FindHostHashed(std::string_view host, uint32_t hash) const;
    uint32_t FindAliasHashed(std::string_view alias, uint32_t hash) const;
    uint32_t InsertHashed(std::string_view host, std::string_view alias, uint32_t hostHash,
                          uint32_t aliasHash);
    struct Entry {
      uint32_t hostAt;
      uint16_t hostLen;
      uint8_t aliasLen;
      char alias[12];
    };
    void Rehash(std::vector<uint32_t>& index, int which, size_t atLeast = 0);
    void Place(std::vector<uint32_t>& index, int which, uint32_t i);
    static void PlaceHashed(std::vector<uint32_t>& index, uint32_t i, uint32_t hash);
    std::string arena_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> byHost_, byAlias_, byUpper_;
  };

  // A directory's record, read from the disk only as far as a caller needs.
  Dir& Of(const std::string& hostDir) { return dirs_[hostDir]; }
  // Reads the directory's next names and gives the new ones their aliases; a directory that
  // changed since its pass began is read again from its start. fd, when open, is the
  // directory's own descriptor to read with. False when every name was already read.
  bool ReadMore(const std::string& hostDir, Dir& dir, int fd = -1);
  // A read of names apart from giving them their aliases, so that another thread can read the
  // next names while the caller gives the last ones theirs. It carries the pass it belongs to.
  struct Chunk {
    std::unique_ptr<char[]> buf;
    long n = -1;
    struct timespec scanned {};
    off_t resumeAt = 0;
    uint8_t restarts = 0;
  };
  // The pass of a directory where its next read begins.
  static void PassOf(const Dir& dir, Chunk& chunk);
  // The pass where the read after `done` begins.
  static void PassAfter(const Chunk& done, Chunk& next);
  // Reads the next names of the pass the chunk holds, from the directory open as fd.
  static void ReadChunk(int fd, Chunk& chunk);
  // How many names a read holds, at most as many as it adds.
  static size_t NamesIn(const Chunk& chunk);
  // Gives the names of a read that began at the directory's pass; false at its end.
  bool TakeChunk(Dir& dir, Chunk& chunk);
  // Starts a new pass over a directory read to its end that changed since.
  // `known`: the directory's stat, taken just now by the caller.
  void Refresh(const std::string& hostDir, Dir& dir, const struct stat* known = nullptr);
  // The entry of a host name, reading on until it is seen or the directory ends.
  uint32_t Find(const std::string& hostDir, Dir& dir, std::string_view host);
  // Gives every name not yet known an alias, in the order given: a valid 8.3 name keeps its
  // own form unless an earlier name holds it already, as the second of two such names VFAT
  // would store gets a generated alias.
  static void Add(Dir& dir, const std::vector<std::string_view>& hostNames);
  static void Add(Dir& dir, const std::vector<std::string>& hostNames);
  static void AddOne(Dir& dir, std::string_view host);
  std::string AliasOf(const std::string& hostDir, const std::string& hostName);
  // Gives a name the program has just made its alias, and takes the directory's new mtime as
  // read, so that making many files does not read the directory again for each.
  void Made(const std::string& hostDir, const std::string& hostName);
  // The same after the program removed a name: its alias stays handed out.
  void Removed(const std::string& hostDir);
  // A file renamed inside one directory from a plain short name to a long name keeps its alias,
  // as a copy named short and then given its long name does.
  void Renamed(const std::string& hostDir, const std::string& oldHost, const std::string& newHost);
  // Only the case of a host name changed: the entry keeps its alias.
  void CaseChanged(const std::string& hostDir, const std::string& oldHost,
                   const std::string& newHost);

 private:
  // After the program's own change: the directory's new mtime counts as read when every name
  // is known; a pass still under way starts again instead, since the file system's offsets
  // may have moved.
  void TakeAsRead(const std::string& hostDir, Dir& dir);
  std::unordered_map<std::string, Dir> dirs_;
  Chunk chunk_;
};

// Names taken from the file system so far, for tests of how far a read went.
uint64_t NamesRead();

}  // namespace sys
