// Y: the current list compared by name and date with the files of another directory, then the
// chosen part of the list marked, unmarked or removed from the list.
#pragma once

#include <cstdint>
#include <string>

#include "base/key_codes.h"

struct Program;

namespace selection {

// Comparison flag bytes of a list entry: a selection takes the entries that share a bit with it.
namespace compare_flag {
inline constexpr uint8_t kNoMatch = 1;    // bit 0
inline constexpr uint8_t kSame = 198;     // bits 1, 2, 6, 7
inline constexpr uint8_t kOlder = 170;    // bits 1, 3, 5, 7
inline constexpr uint8_t kNewer = 90;     // bits 1, 3, 4, 6
}  // namespace compare_flag

struct CompareCounts {
  int otherFiles = 0;
  int otherNotMatching = 0;
  int same = 0;
  int older = 0;
  int newer = 0;
  int thisNotMatching = 0;
};

// The name index's bucket: bytes of the length-counted name, each weighted by 2^(i mod 4).
uint16_t CompareBucket(const std::string& name);
// The selection byte after one of the keys A to I; other keys leave it.
uint8_t ApplySelectionKey(uint8_t selection, core::KeyCode key);
// What the status line says of a non-empty selection: the names of its parts and ": " count.
std::string SelectionText(uint8_t selection, const CompareCounts& counts);

void CompareDirectories(Program& p);

}  // namespace selection
