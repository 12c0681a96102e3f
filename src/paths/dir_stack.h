// The directory stack, the single change-of-directory operation, and the user's jumps.
#pragma once

#include <string>

struct Program;

namespace paths {

void DirStackPush(Program& p, const std::string& path);
int DirStackFind(Program& p, const std::string& path);
void DirStackRemove(Program& p, int index);
std::string DirStackEntry(const Program& p, int index);
int DirStackCount(const Program& p);

void NoteCurrentDir(Program& p);
void ChangeDir(Program& p, const std::string& path);

}  // namespace paths
