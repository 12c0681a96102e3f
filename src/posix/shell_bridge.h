// What passes between the program and the shell that started it: host paths on the command line,
// and the directory the shell function of contrib/bv9.sh changes to afterwards.
#pragma once

#include <string>

#include "platform/system.h"

namespace sys {

// A shell user types host paths ("/srv/data", "../notes/*.txt"); the program takes DOS paths in
// code page 437. A host path is given in its DOS form, anything else as typed.
std::string DosFormOfArgument(System& system, std::string arg);
// Whether a typed text (UTF-8) is plainly a host path: it starts as one ("/", "./", "../", "~/")
// or names a host entry from the working directory.
bool LooksLikeHostPath(const std::string& arg);
// The absolute host path a typed host path names ("~" is HOME); empty when there is none.
std::string AbsoluteHostPath(HostEnvironment& host, const std::string& arg);
// Writes the host form of currentPath to the file BV9_CHOOSEDIR names, if it names one; false
// (with the reason on standard error) when it cannot be written. Call it once the terminal is
// handed back.
bool WriteChosenDirectory(System& system, const std::string& currentPath);
// Quitting into a directory needs the shell function: without BV9_CHOOSEDIR, says on standard
// error how to load it (the terminal must be handed back first).
void HintShellFunction(System& system);

}  // namespace sys
