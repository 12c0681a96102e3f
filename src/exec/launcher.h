// The launcher: every program the user starts goes through RunCommand, which expands the
// template, finds the program, hands the terminal to the child and rebuilds the screen and the
// list afterwards.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace exec {

// The host path of the file the name stands for: a program on PATH, then in the directory bv9 is
// installed in (a DOS program name such as "FW.EXE" also finds the host program "fw"); any other
// file in the current directory first. Empty when there is none. Quote it with ShellQuote to put
// it in a command.
std::string FindProgram(Program& p, const std::string& name);

// Runs one command template (empty: the line runner, or a shell when it is not found).
void RunCommand(Program& p, std::string commandTemplate);

// Runs the directory picker with the given arguments (host text, quoted by the caller); false
// when no picker is found, and then nothing ran. The picker reports the directory it ends in
// through BV9_CHOOSEDIR, and the program moves there.
bool RunFernwalk(Program& p, const std::string& args);

// The list signature: the entry count plus the sum of all name bytes.
uint32_t ListSignature(const Program& p);

// The commands of the keys.
void DosCommand(Program& p);     // F4
void PatchCommand(Program& p);   // P
void PickerCommand(Program& p);  // F9
void MenuCommand(Program& p);    // F10

}  // namespace exec
