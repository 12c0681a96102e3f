// Writing the settings into the program file, and applying them at start-up.
#pragma once

#include <string>

struct Program;
namespace sys {
class System;
}

namespace config {

void SaveSetupToProgramFile(Program& p);
// Switches, video mode, colour flag and live colours from the settings (start-up steps).
void ApplySettings(Program& p);
// An upgrade keeps the settings: the settings block saved in another program file (the copy
// being replaced) is written into this program's own file. Empty on success, else the reason.
std::string TakeSettingsFrom(sys::System& system, const std::string& otherHostPath);

}  // namespace config
