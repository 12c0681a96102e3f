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
// being replaced) is written into the program file ownHostPath. Empty on success, else the
// reason.
std::string TakeSettingsFrom(sys::System& system, const std::string& otherHostPath,
                             const std::string& ownHostPath);

}  // namespace config
