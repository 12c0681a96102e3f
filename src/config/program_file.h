// Writing the settings into the program file, and applying them at start-up.
#pragma once

struct Program;

namespace config {

void SaveSetupToProgramFile(Program& p);
// Switches, video mode, colour flag and live colours from the settings (start-up steps).
void ApplySettings(Program& p);

}  // namespace config
