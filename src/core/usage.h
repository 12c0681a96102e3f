// The answers to --help and --version: given before the terminal is touched, so that they work
// in a pipe or a script as any command's do.
#pragma once

namespace core {

// Prints the usage or the version when an argument asks for it; true when it did.
bool AnswerInformationOptions(int argc, char** argv);

}  // namespace core
