// The long-name services: each tries the long-name call and falls back to the classic one. The
// outcome is left in LastDosError only; nothing is held for the error report. Forward slashes in
// names are taken as backslashes.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace calls {

void SetFileAttrLfn(Program& p, const std::string& name, uint16_t attributes);
uint16_t GetFileAttrLfn(Program& p, const std::string& name);
// Deletes a file, clearing a read-only attribute when that is what stops it.
void DeleteFileLfn(Program& p, const std::string& name);
// Renames, clearing read-only, hidden and system for the attempt when they stop it; the cleared
// attributes are always put back, on the new name after a success, on the old after a failure.
void RenameFileLfn(Program& p, const std::string& oldName, const std::string& newName);
// The long form of a path (host names for every part), or the path unchanged when there is none.
std::string LongPathName(Program& p, const std::string& path);

}  // namespace calls
