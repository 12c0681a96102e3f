// Disk figures of a volume and the "Disk Info" popup.
#pragma once

#include <string>

struct Program;

namespace paths {

void GetDiskFigures(Program& p, std::string path);
void DiskInfo(Program& p);

}  // namespace paths
