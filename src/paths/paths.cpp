#include "paths/paths.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/limits.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace paths {

namespace {


// Code page 437 letters 128..165 that have a capital (or an unaccented one); the others stay.
struct UpperPair {
  uint8_t from, to;
};
constexpr std::array<UpperPair, 25> kUpper437Changes{{
    {129, 154}, {130, 69},  {131, 65},  {132, 142}, {133, 65},  {134, 143}, {135, 128},
    {136, 69},  {137, 69},  {138, 69},  {139, 73},  {140, 73},  {141, 73},  {145, 146},
    {147, 79},  {148, 153}, {149, 79},  {150, 85},  {151, 85},  {152, 89},  {160, 65},
    {161, 73},  {162, 79},  {163, 85},  {164, 165},
}};

// Starts with each code from 128 to 165 mapped to itself and then applies the pairs, so a letter
// without a pair stays. It is evaluated at compile time, where an index outside the 38 entries
// would not compile.
constexpr std::array<uint8_t, 38> MakeUpper437() {
  std::array<uint8_t, 38> table{};
  for (int i = 0; i < 38; ++i) table[i] = static_cast<uint8_t>(128 + i);
  for (const UpperPair& pair : kUpper437Changes) table[pair.from - 128] = pair.to;
  return table;
}
constexpr std::array<uint8_t, 38> kUpper437 = MakeUpper437();

bool HasDriveLetter(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

int DriveIndex(char letter) {
  return static_cast<unsigned char>(UpcaseChar(letter)) - 'A';
}

// The current directory of a drive as a full path ("C:\WORK", "C:\"); driveIndex 0 = A.
std::string CurrentDirOf(Program& p, int driveIndex) {
  std::string dir;
  std::string result{static_cast<char>('A' + driveIndex), ':', '\\'};
  // If the call fails, the result is the root of the drive.
  if (p.system.GetCurrentDirectory(driveIndex + 1, dir) == 0) result += dir;
  return result;
}

// Full-path expansion of a local path: drive, current directory, "." and ".." resolved.
std::string ExpandPath(Program& p, const std::string& path) {
  int drive;
  std::string rest;
  if (HasDriveLetter(path)) {
    drive = DriveIndex(path[0]);
    rest = path.substr(2);
  } else {
    drive = p.system.CurrentDrive();
    rest = path;
  }
  std::string joined{static_cast<char>('A' + drive), ':'};
  // A path such as "D:SUB" is relative to the current directory of D, not to that of the current
  // drive.
  if (rest.empty() || rest[0] != '\\') {
    joined += '\\';
    std::string dir;
    if (p.system.GetCurrentDirectory(drive + 1, dir) == 0 && !dir.empty()) {
      joined += dir;
      joined += '\\';
    }
  }
  joined += rest;

  std::string out;
  auto endsWith = [&out](std::string_view tail) {
    return out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
  };
  // Goes one step past the end, so that a last "." or ".." is resolved like one followed by a
  // backslash. "C:\WORK\..\TP" reaches "C:\WORK\..", shrinks to "C:\WORK" and then "C:", and ends
  // as "C:\TP".
  for (std::size_t i = 0; i <= joined.size(); ++i) {
    const bool atEnd = i == joined.size();
    if (atEnd || joined[i] == '\\') {
      if (endsWith("\\.")) {
        out.resize(out.size() - 2);
      } else if (endsWith("\\..")) {
        out.resize(out.size() - 3);
        // The root has no parent: "C:\.." is cut to "C:" and goes no further.
        if (!out.empty() && out.back() != ':') {
          const std::size_t slash = out.rfind('\\');
          out.resize(slash == std::string::npos ? 0 : slash);
        }
      }
      if (atEnd) break;
    }
    char c = joined[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += c;
  }
  if (!out.empty() && out.back() == ':') out += '\\';
  return out;
}

// The 1-based position of the first colon, 0 when there is none.
std::size_t FirstColon(const std::string& s) {
  const std::size_t at = s.find(':');
  return at == std::string::npos ? 0 : at + 1;
}

void ReplaceAll(std::string& s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
}

// Changes to a drive and directory the way a DOS "change directory" with a drive letter does.
void ChangeToFull(Program& p, const std::string& full) {
  if (HasDriveLetter(full)) p.system.SelectDrive(DriveIndex(full[0]));
  p.system.ChangeDirectory(full);
}

}  // namespace

char UpcaseChar(char c) {
  // A plain char may be negative above 127 and would miss the table. As unsigned, 129 gives index
  // 1, which holds 154.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  if (u >= 128 && u <= 165) return static_cast<char>(kUpper437[u - 128]);
  return c;
}

void UpcaseStr(std::string& s) {
  for (char& c : s) c = UpcaseChar(c);
}

// Codes 0 to 32 count as blank. The unsigned comparison keeps codes from 128 up from being trimmed
// as negative values. Text of blanks only becomes empty.
void BlankTrim(std::string& s) {
  std::size_t first = 0;
  while (first < s.size() && static_cast<unsigned char>(s[first]) <= 32) ++first;
  std::size_t last = s.size();
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
  s = s.substr(first, last - first);
}

void NextWord(std::string& word, std::string& s) {
  BlankTrim(s);
  const std::size_t space = s.find(' ');
  if (space == std::string::npos) {
    word = s;
    s.clear();
  } else {
    word = s.substr(0, space);
    s.erase(0, space + 1);
  }
  BlankTrim(s);
  if (word.size() > kMaxTextLength) word.resize(kMaxTextLength);
  UpcaseStr(word);
}

void CollapseBackslashes(std::string& s) {
  BlankTrim(s);
  // Remembers a network prefix, since the loop reduces each run to one backslash: "\\SRV\\X"
  // becomes "\SRV\X" and then gets its second one back.
  const bool leadingPair = s.size() > 2 && s[0] == '\\' && s[1] == '\\';
  for (std::size_t at = s.find("\\\\"); at != std::string::npos; at = s.find("\\\\")) {
    s.erase(at, 1);
  }
  if (leadingPair) s.insert(0, 1, '\\');
}

void AddBackslash(std::string& dir) {
  if (dir.empty()) {
    dir = ".";
    return;
  }
  // After "D:" a backslash would turn the drive's current directory into its root. A path that
  // already ends in one gets a second, which the collapse removes.
  if (dir.back() != ':') dir += '\\';
  CollapseBackslashes(dir);
}

void StripBackslash(std::string& path) {
  CollapseBackslashes(path);
  // "C:\" keeps its backslash, because "C:" alone would mean the current directory of that drive.
  if (path.size() > 2 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
}

void FullPath(Program& p, std::string& path) {
  if (path.empty()) path = ".";
  StripBackslash(path);
  if (path.size() == 2 && path[1] == ':') path += '.';
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    NetPathName(p, path);
    return;
  }
  if (FirstColon(path) >= 3) {
    NetWareForm(p, path);
    return;
  }
  path = ExpandPath(p, path);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
}

// Leaves path in its full form, and code at 0 when the directory can be entered. The code is set
// before anything else because the exits for an empty path and for a drive that cannot be selected
// return it as it stands.
void CheckDir(Program& p, std::string& path, uint8_t& code) {
  code = sys::dos::kPathNotFound;
  FullPath(p, path);
  if (path.empty()) return;
  const int startDrive = p.system.CurrentDrive();
  const std::string startDir = CurrentDirOf(p, startDrive);
  if (HasDriveLetter(path)) {
    const int drive = DriveIndex(path[0]);
    if (p.system.SelectDrive(drive) != 0) return;
    // The directory it is in already (as at start-up): changing into it says all, and the
    // changes back would repeat it to the same end.
    if (drive == startDrive && path == startDir) {
      code = p.system.ChangeDirectory(path);
      return;
    }
    // A drive has a current directory of its own, so the probed drive is put back first and the
    // starting drive after it.
    const std::string driveDir = CurrentDirOf(p, drive);
    code = p.system.ChangeDirectory(path);
    p.system.ChangeDirectory(driveDir);
  } else {
    code = p.system.ChangeDirectory(path);
  }
  ChangeToFull(p, startDir);
}

// A spec that is itself a directory gets the mask "*.*". On path-not-found it is cut after the
// last backslash: "C:\WORK\*.TXT" gives "C:\WORK" and "*.TXT", and code then tells whether that
// directory can be entered. Other failures return with an empty mask.
void SplitPathMask(Program& p, const std::string& spec, std::string& dir, std::string& mask,
                   uint8_t& code) {
  mask.clear();
  std::string work = spec;
  FullPath(p, work);
  dir = work;
  CheckDir(p, dir, code);
  if (code == 0) {
    mask = "*.*";
    return;
  }
  if (code != sys::dos::kPathNotFound) return;
  const std::size_t slash = work.rfind('\\');
  const std::size_t p1 = slash == std::string::npos ? 0 : slash + 1;
  dir = work.substr(0, p1);
  FullPath(p, dir);
  mask = work.substr(p1);
  std::string probe = dir;
  CheckDir(p, probe, code);
}

bool DirExists(Program& p, const std::string& path) {
  std::string full = path;
  FullPath(p, full);
  // A network path has no drive to select; without a network client it cannot exist.
  if (!HasDriveLetter(full)) return false;
  const int startDrive = p.system.CurrentDrive();
  const std::string startDir = CurrentDirOf(p, startDrive);
  bool exists = false;
  const int drive = DriveIndex(full[0]);
  if (p.system.SelectDrive(drive) == 0) {
    const std::string driveDir = CurrentDirOf(p, drive);
    exists = p.system.ChangeDirectory(full) == 0;
    p.system.ChangeDirectory(driveDir);
  }
  ChangeToFull(p, startDir);
  return exists;
}

bool FileExists(Program& p, const std::string& name) {
  // Device names count as existing without a search and leave LastDosError as it was. Only their
  // upper-case spelling is recognised.
  if (name == "PRN" || name == "CON") return true;
  if (name.size() >= 4 && name.compare(0, 3, "LPT") == 0 && name[3] >= '1' && name[3] <= '9') {
    return true;
  }
  sys::DosCode code;
  if (name.size() > kMaxPathLength) {
    // Cutting the name could make it name another file.
    code = sys::dos::kPathNotFound;
  } else {
    sys::FindData found;
    code = p.system.FindFirst(name, sys::attr::kReadOnly | sys::attr::kHidden |
                                        sys::attr::kSystem, found);
  }
  p.state.dos.LastDosError = code;
  return code == 0;
}

bool PlainFileExists(Program& p, const std::string& name) {
  if (name.empty()) return false;
  // Tested before the attributes are read, so that a letter now standing for the other drive is
  // not accessed.
  if (name.size() > 3 && name[1] == ':' && IsPhantomDrive(p, name[0])) return false;
  uint8_t attributes = 0;
  if (p.system.GetAttributes(name, attributes) != 0) return false;
  return (attributes & (sys::attr::kDirectory | sys::attr::kVolume)) == 0;
}

// True for A or B when the drive is at present mapped to another letter. B is number 2, so a map
// of 1 makes it a phantom, while 2, or 0 for a drive with one letter, does not.
bool IsPhantomDrive(Program& p, char letter) {
  const int number = DriveIndex(letter) + 1;
  if (number != 1 && number != 2) return false;
  if (p.system.DosVersionMajor() < 3) return false;
  int mapped = 0;
  if (p.system.LogicalDriveMap(number, mapped) != 0) return false;
  return mapped != 0 && mapped != number;
}

// A failure empties the path, so callers test for an empty string and not for a code.
void TrueName(Program& p, std::string& path) {
  // A universal name needs a network client, and there is none here.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    path.clear();
    return;
  }
  std::string canonical;
  if (p.system.TrueName(path, canonical) != 0) {
    path.clear();
    return;
  }
  const std::size_t zero = canonical.find('\0');
  if (zero != std::string::npos) canonical.resize(zero);
  path = canonical;
}

// There is no NetWare client on this platform, so there is no default file server.
std::string NetServerName(Program&) { return {}; }

// A server form is rebuilt as a network name before TrueName sees it: "SRV/SYS:PUBLIC" becomes
// "\\SRV\SYS\PUBLIC". TrueName empties such names, so only local paths come back with text.
void NetPathName(Program& p, std::string& path) {
  BlankTrim(path);
  ReplaceAll(path, '/', '\\');
  const std::size_t colon = FirstColon(path);
  if (colon >= 3) {
    path[colon - 1] = '\\';
    if (path.substr(0, colon - 1).find('\\') == std::string::npos) {
      path.insert(0, NetServerName(p) + "\\");
    }
    CollapseBackslashes(path);
    path.insert(0, "\\\\");
  }
  if (path.empty()) path = ".";
  const bool driveRoot = path.size() == 3 && path[1] == ':' && path[2] == '\\';
  const bool bareDrive = path.size() == 2 && path[1] == ':';
  if (driveRoot || bareDrive || path == "\\") {
    path += '.';
  } else if (path.size() > 3 && path.back() == '\\') {
    path += '.';
  }
  TrueName(p, path);
  ReplaceAll(path, '/', '\\');
  ReplaceAll(path, static_cast<char>(170), '*');
  if (path.size() >= 4 && path.compare(1, 3, ":\\\\") == 0) path.erase(0, 2);
}

// Rewrites "\\SRV\SYS\PUBLIC" as "SRV/SYS:PUBLIC", and "\\SRV\SYS" as "SRV/SYS:". A path with a
// drive letter stays as NetPathName left it, and one with no backslash after the server becomes
// empty.
void NetWareForm(Program& p, std::string& path) {
  NetPathName(p, path);
  if (path.size() >= 2 && path[1] == ':') return;
  path.erase(0, std::min<std::size_t>(2, path.size()));
  const std::size_t server = path.find('\\');
  if (server == std::string::npos) {
    path.clear();
    return;
  }
  path[server] = '/';
  const std::size_t volume = path.find('\\', server + 1);
  if (volume == std::string::npos) {
    path += ':';
  } else {
    path[volume] = ':';
  }
}

std::string ShownPath(const std::string& path, int room) {
  constexpr std::string_view kCutMark = "...";
  const std::size_t keep = static_cast<std::size_t>(std::max(room, 0));
  if (path.size() <= keep) return path;
  const std::size_t tail = keep > 3 + kCutMark.size() ? keep - 3 - kCutMark.size() : 0;
  return path.substr(0, 3) + std::string(kCutMark) + path.substr(path.size() - tail);
}

}  // namespace paths
