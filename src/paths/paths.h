// Path utilities: upper-casing, separators, full paths, splitting entries, existence tests.
#pragma once

#include <cstdint>
#include <string>

// A declaration is enough, since the functions below take Program by reference, and it spares
// callers the include of base/program.h.
struct Program;

namespace paths {

void UpcaseStr(std::string& s);
char UpcaseChar(char c);
void BlankTrim(std::string& s);
void NextWord(std::string& word, std::string& s);
void CollapseBackslashes(std::string& s);
void AddBackslash(std::string& dir);
void StripBackslash(std::string& path);
void FullPath(Program& p, std::string& path);
void CheckDir(Program& p, std::string& path, uint8_t& code);
void SplitPathMask(Program& p, const std::string& spec, std::string& dir, std::string& mask,
                   uint8_t& code);
bool DirExists(Program& p, const std::string& path);
bool FileExists(Program& p, const std::string& name);
bool PlainFileExists(Program& p, const std::string& name);
bool IsPhantomDrive(Program& p, char letter);
void TrueName(Program& p, std::string& path);
std::string NetServerName(Program& p);
void NetPathName(Program& p, std::string& path);
void NetWareForm(Program& p, std::string& path);
// A path in at most `room` characters: as it is when it fits, else its drive and its end with
// the cut marked ("C:\...\DIR\NAME"), so that a popup's line never wraps.
std::string ShownPath(const std::string& path, int room);

}  // namespace paths
