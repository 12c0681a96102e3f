#include "fileops/copy_engine.h"

#include "core/program.h"

namespace fileops {

void DeleteListEntry(Program&, int) {}
uint32_t FindFirstStamp(Program&, const std::string&) { return 0; }
bool OverwriteWarning(Program&, uint32_t, uint32_t) { return false; }
void CopyFile(Program&, const std::string&, const std::string&, uint8_t) {}
bool MoveFile(Program&, const std::string&, int) { return false; }
bool SpaceCheck(Program&, const std::string&, const std::string&, int64_t) { return true; }

}  // namespace fileops
