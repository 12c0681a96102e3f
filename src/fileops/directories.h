// Making and removing directories in tree mode, and the offer to remove an empty one left behind.
#pragma once

#include <string>

struct Program;

namespace fileops {

void MakeDirectoryCommand(Program& p);
void RemoveDirectoryCommand(Program& p);
void OfferEmptyDirectoryDelete(Program& p, std::string path);
// Whether a directory holds nothing but "." and ".."; false when it cannot be read.
bool IsEmptyDirectory(Program& p, const std::string& path);

}  // namespace fileops
