/*
 * Stubs for long-name file calls: the setters, delete and rename do nothing, attributes read as 0,
 * and a path comes back unchanged.
 */
#include "fileops/long_names.h"

#include "core/program.h"

namespace fileops {

void SetFileAttrLfn(Program&, const std::string&, uint16_t) {}
uint16_t GetFileAttrLfn(Program&, const std::string&) { return 0; }
void DeleteFileLfn(Program&, const std::string&) {}
void RenameFileLfn(Program&, const std::string&, const std::string&) {}
std::string LongPathName(Program&, const std::string& path) { return path; }

}  // namespace fileops
