// The answers to --help and --version: given before the terminal is touched, so that they work
// in a pipe or a script as any command's do.
#pragma once

namespace core {

// bv9 --take-settings OLD: this program file takes the settings saved in OLD (an install over
// an older copy runs it, so that the settings survive).
inline constexpr const char* kTakeSettingsOption = "--take-settings";

// Prints the usage or the version when an argument asks for it; true when it did.
bool AnswerInformationOptions(int argc, char** argv);

}  // namespace core
