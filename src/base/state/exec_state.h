// What the program keeps for running programs: the run flags of one expansion, the launch
// flags, and the function-key and autorun table read from BV9.SET.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exec {

// Slots of the table: 1-10 Alt, 11-20 Ctrl, 21-30 Shift templates; 31-60 their labels;
// 61-150 the rules in the order they were added.
inline constexpr int kFKeyCount = 30;
inline constexpr int kFirstLabelSlot = 31;
inline constexpr int kFirstRuleSlot = 61;
inline constexpr int kSlotCount = 150;
inline constexpr int kPoolBytes = 5000;

struct FKeyTable {
  std::vector<std::string> slots = std::vector<std::string>(kSlotCount + 1);  // [0] unused
  std::vector<bool> used = std::vector<bool>(kSlotCount + 1);
  int poolUsed = 1;  // storage starts at the pool's second byte
  int nextRule = kFirstRuleSlot;

  const std::string& Text(int slot) const {
    static const std::string kEmpty;
    return slot >= 1 && slot <= kSlotCount ? slots[slot] : kEmpty;
  }
};

// Set by one expansion, read by the launcher in the same command.
struct RunFlags {
  bool Wait = false;
  bool ChgSub = false;
  bool NoCls = false;
  bool Res = false;
  bool listFile = false;
};

struct ExecState {
  RunFlags flags;
  bool deleteListFile = false;  // BV9.TMP was written for this command
  std::string listFileHost;     // its host path when made in the temporary directory, else empty
  bool menuCall = false;        // the command is user-configured: the menu-system branch may run
  bool listFileFailed = false;  // BV9.TMP could not be written: nothing may run
  FKeyTable fkeys;
};

}  // namespace exec
