/*
 * Gives the host names of a directory their DOS 8.3 aliases and keeps both directions of the
 * pairing in one record per directory. Of finds a record and has Rescan read a directory met for
 * the first time; names from Rescan, With and AliasOf all pass through Add, which tries
 * ShortFormOf first and MakeAlias for what is left. Rescan only adds names, so an alias stays
 * taken after its file disappears. Refresh trusts the scanned time, which Made, Removed and
 * Renamed therefore move forward after a change.
 */
#include "core/system/aliases.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system/cp437.h"

namespace sys {
namespace {

// The accented lower-case letters of code page 437 and the capitals DOS gives them.
constexpr struct { uint8_t from, to; } kUpperHigh[] = {
    {129, 154}, {130, 69},  {131, 65},  {132, 142}, {133, 65},  {134, 143}, {135, 128},
    {136, 69},  {137, 69},  {138, 69},  {139, 73},  {140, 73},  {141, 73},  {145, 146},
    {147, 79},  {148, 153}, {149, 79},  {150, 85},  {151, 85},  {152, 89},  {160, 65},
    {161, 73},  {162, 79},  {163, 85},  {164, 165}};

bool AllowedInShortName(uint8_t ch) {
  if (ch >= 128) return true;
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return true;
  // strchr also finds the terminating NUL of the list, so a zero byte has to be excluded
  // separately.
  return std::strchr("$%'-_@~!(){}^#&`", ch) != nullptr && ch != 0;
}

// Mixes one byte at a time with wrapping 32-bit arithmetic, then folds the high half into the low
// one so that both halves affect the four hex digits MakeAlias uses.
uint16_t NameHash(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<uint16_t>(h ^ (h >> 16));
}

}  // namespace

uint8_t DosUpper(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  for (auto m : kUpperHigh) {
    if (m.from == ch) return m.to;
  }
  return ch;
}

std::string DosUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
  return out;
}

bool IsShortName(const std::string& name) {
  // The split is at the first dot, so a second dot lands in the extension and fails the character
  // test: A.B.C is refused although its extension B.C is only three characters long.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base + ext) {
    if (!AllowedInShortName(c)) return false;
  }
  return true;
}

std::string ShortFormOf(const std::string& hostName) {
  // A host name that loses characters on the way to code page 437 is not its own short form.
  std::string bytes = cp437::FromUtf8(hostName, '\0');
  if (bytes.find('\0') != std::string::npos) return "";
  std::string upper = DosUpper(bytes);
  return IsShortName(upper) ? upper : "";
}

std::string MakeAlias(const std::string& hostName,
                      const std::function<bool(const std::string&)>& taken) {
  std::string name = DosUpper(cp437::FromUtf8(hostName, '_'));
  // Leading dots go first, or .bashrc would be all extension; this way it becomes BASHRC~1. A name
  // made of dots alone becomes empty and ends up with the base "_".
  name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size()
                                                                  : name.find_first_not_of('.'));
  size_t lastDot = name.rfind('.');
  std::string rawBase = lastDot == std::string::npos ? name : name.substr(0, lastDot);
  std::string rawExt = lastDot == std::string::npos ? "" : name.substr(lastDot + 1);
  auto clean = [](const std::string& part) {
    std::string out;
    for (unsigned char c : part) {
      if (c == ' ' || c == '.') continue;
      out += AllowedInShortName(c) ? static_cast<char>(c) : '_';
    }
    return out;
  };
  std::string base = clean(rawBase);
  std::string ext = clean(rawExt).substr(0, 3);
  if (base.empty()) base = "_";
  std::string suffix = ext.empty() ? "" : "." + ext;

  for (int n = 1; n <= 4; ++n) {
    std::string tail = "~" + std::to_string(n);
    // The base gives way to the tail so that both fit in eight characters: "my.long name.text" has
    // the base MYLONGNAME and the extension TEX, and becomes MYLONG~1.TEX.
    std::string alias = base.substr(0, 8 - tail.size()) + tail + suffix;
    if (!taken(alias)) return alias;
  }
  // Past ~4 the hash of the long name keeps the numbers from piling up.
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", NameHash(hostName));
  for (int n = 1;; ++n) {
    std::string tail = "~" + std::to_string(n);
    // Keeps up to two characters of the base and gives the hash what remains: ~1 leaves two plus
    // four digits, ~10 one plus four, ~100 none plus four, and ~1000 only three digits.
    size_t keep = 8 - tail.size() >= 4 ? std::min<size_t>(2, 8 - tail.size() - 4) : 0;
    std::string alias = base.substr(0, keep) + std::string(hex).substr(0, 8 - tail.size() - keep) +
                        tail + suffix;
    if (!taken(alias)) return alias;
  }
}

AliasTable::Dir& AliasTable::Of(const std::string& hostDir) {
  auto it = dirs_.find(hostDir);
  if (it != dirs_.end()) return it->second;
  // The record is entered before the scan, so a directory that cannot be opened stays in the table
  // as an empty one and Of does not try it again.
  Dir& dir = dirs_[hostDir];
  Rescan(hostDir, dir);
  return dir;
}

// Takes names the caller has already read from the disk and leaves scanned alone, so a later
// Refresh still compares with the last real scan.
AliasTable::Dir& AliasTable::With(const std::string& hostDir, std::vector<std::string> hostNames) {
  Dir& dir = dirs_[hostDir];
  std::erase_if(hostNames, [&dir](const std::string& name) { return dir.byHost.count(name) != 0; });
  Add(dir, std::move(hostNames));
  return dir;
}

void AliasTable::Refresh(const std::string& hostDir, Dir& dir) {
  struct stat st;
  if (::stat(hostDir.empty() ? "/" : hostDir.c_str(), &st) != 0) return;
  if (st.st_mtim.tv_sec == dir.scanned.tv_sec && st.st_mtim.tv_nsec == dir.scanned.tv_nsec) return;
  Rescan(hostDir, dir);
}

void AliasTable::Rescan(const std::string& hostDir, Dir& dir) {
  const char* path = hostDir.empty() ? "/" : hostDir.c_str();
  struct stat st;
  // The time is taken before the names are read: a file created during the reading gives the
  // directory a later time, and the next Refresh reads it again.
  if (::stat(path, &st) == 0) dir.scanned = st.st_mtim;
  DIR* d = ::opendir(path);
  if (d == nullptr) return;
  std::vector<std::string> fresh;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!dir.byHost.count(e->d_name)) fresh.emplace_back(e->d_name);
  }
  ::closedir(d);
  Add(dir, std::move(fresh));
}

void AliasTable::Add(Dir& dir, std::vector<std::string> hostNames) {
  if (hostNames.empty()) return;
  // Sorting makes the aliases of a batch independent of the order in which the file system lists
  // it.
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> rest;
  for (auto& host : hostNames) {
    if (dir.byHost.count(host)) continue;
    std::string form = ShortFormOf(host);
    dir.byUpper.emplace(DosUpper(cp437::FromUtf8(host)), host);
    // With Makefile and makefile in one batch, the first in byte order gets MAKEFILE; the second
    // finds it taken and waits for the second pass, which gives it MAKEFI~1.
    if (!form.empty() && !dir.byAlias.count(form)) {
      dir.byHost[host] = form;
      dir.byAlias[form] = host;
    } else {
      rest.push_back(host);
    }
  }
  auto taken = [&dir](const std::string& alias) { return dir.byAlias.count(alias) != 0; };
  for (auto& host : rest) {
    std::string alias = MakeAlias(host, taken);
    dir.byHost[host] = alias;
    dir.byAlias[alias] = host;
  }
}

std::string AliasTable::AliasOf(const std::string& hostDir, const std::string& hostName) {
  Dir& dir = Of(hostDir);
  auto it = dir.byHost.find(hostName);
  if (it != dir.byHost.end()) return it->second;
  // A name the last scan did not see gets its alias here, without reading the directory again.
  Add(dir, {hostName});
  return dir.byHost[hostName];
}

void AliasTable::Made(const std::string& hostDir, const std::string& hostName) {
  Dir& dir = Of(hostDir);
  AliasOf(hostDir, hostName);
  struct stat st;
  if (::stat(hostDir.empty() ? "/" : hostDir.c_str(), &st) == 0) dir.scanned = st.st_mtim;
}

void AliasTable::Removed(const std::string& hostDir) {
  // Looks the record up without Of, so that a removal does not cause a first scan of a directory
  // nobody has asked about.
  auto it = dirs_.find(hostDir);
  struct stat st;
  if (it != dirs_.end() && ::stat(hostDir.empty() ? "/" : hostDir.c_str(), &st) == 0) {
    it->second.scanned = st.st_mtim;
  }
}

void AliasTable::Renamed(const std::string& hostDir, const std::string& oldHost,
                         const std::string& newHost) {
  Dir& dir = Of(hostDir);
  if (dir.byHost.count(newHost)) return;
  auto old = dir.byHost.find(oldHost);
  // The alias moves only from a name that was its own short form to one that has none: COPY.TMP
  // renamed to "long name.txt" stays COPY.TMP, while renamed to notes.txt it becomes NOTES.TXT.
  bool keep = old != dir.byHost.end() && ShortFormOf(oldHost) == old->second &&
              ShortFormOf(newHost).empty();
  if (!keep) {
    Made(hostDir, newHost);
    return;
  }
  // Copied out first, because erasing the entry invalidates the iterator.
  std::string alias = old->second;
  dir.byHost.erase(old);
  dir.byUpper.emplace(DosUpper(cp437::FromUtf8(newHost)), newHost);
  dir.byHost[newHost] = alias;
  dir.byAlias[alias] = newHost;
  struct stat st;
  if (::stat(hostDir.empty() ? "/" : hostDir.c_str(), &st) == 0) dir.scanned = st.st_mtim;
}

}  // namespace sys
