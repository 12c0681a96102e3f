// A and Alt-A: the attribute form and its masks applied to the pointed or the marked files.
#pragma once

#include <cstdint>
#include <string_view>

struct Program;

namespace fileops {

struct AttributeMasks {
  uint8_t clear = 0;
  uint8_t set = 0;
  bool empty() const { return clear == 0 && set == 0; }
};

// The form's answer, one column each for hidden, system, read-only and archive.
AttributeMasks MasksFromAnswer(const std::string_view answer);
AttributeMasks AskAttributeChange(Program& p);
void SetEntryAttributes(Program& p, int index, uint8_t clearMask, uint8_t setMask);
void AttributeCommand(Program& p);
void AttributeMarkedCommand(Program& p);

}  // namespace fileops
