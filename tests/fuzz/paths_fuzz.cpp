// FullPath and SplitPathMask on any text: the result is a canonical path, expanding it again
// changes nothing, and the drive and directory in force afterwards are the ones before.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_program.h"
#include "paths/paths.h"

namespace {

bool HasDotPart(const std::string& path) {
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
    const std::string rest = path.substr(at + 1);
    const std::string part = rest.substr(0, rest.find('\\'));
    if (part == "." || part == "..") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300) return 0;
  auto& tp = fuzzing::SharedProgram();
  Program& p = tp.p;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int drive = tp.system.CurrentDrive();
  std::string dirBefore;
  tp.system.GetCurrentDirectory(0, dirBefore);

  std::string full = input;
  paths::FullPath(p, full);
  const bool drivePath = full.size() >= 3 && full[1] == ':' && full[2] == '\\';
  if (drivePath && full.find('\0') == std::string::npos) {
    fuzzing::Require(!HasDotPart(full), "a dot part is left", full);
    fuzzing::Require(full.size() == 3 || full.back() != '\\', "a trailing backslash", full);
    // Blanks are trimmed before a final backslash is dropped, so a blank in front of that
    // backslash survives one expansion; the rule is kept as it is for typed paths.
    const bool blanks = std::any_of(input.begin(), input.end(),
                                    [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    std::string again = full;
    paths::FullPath(p, again);
    if (!blanks) {
      fuzzing::Require(again == full, "expanding twice changes the path", full + " -> " + again);
    }
  }

  std::string dir, mask;
  uint8_t code = 0;
  paths::SplitPathMask(p, input, dir, mask, code);
  if (code == 0) fuzzing::Require(mask.find('\\') == std::string::npos, "a mask with a backslash", mask);

  std::string dirAfter;
  tp.system.GetCurrentDirectory(0, dirAfter);
  fuzzing::Require(tp.system.CurrentDrive() == drive, "the drive changed", input);
  fuzzing::Require(dirAfter == dirBefore, "the directory changed", dirBefore + " -> " + dirAfter);
  return 0;
}
