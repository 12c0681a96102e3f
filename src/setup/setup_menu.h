// "Change BV9 Setup" (Alt-S): the settings changed one key at a time, the colours chosen from a
// palette, the setup text file and the program file written, BV9.SET edited.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Program;

namespace setup {

void SetupMenu(Program& p);
void SetColorsMenu(Program& p);
void ChooseColor(Program& p, uint8_t& colour);
// Offers the other state of the flag; "Y" turns it over.
void AskToggle(Program& p, std::string_view name, uint8_t& flag);
void AskNumber(Program& p, std::string_view name, uint8_t& value);
void AskProgramName(Program& p, std::string_view prompt, std::string& text);
void OverwriteModeMenu(Program& p);

}  // namespace setup
