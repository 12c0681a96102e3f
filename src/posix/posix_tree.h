// Tree removal over POSIX.
#pragma once

#include <string>

#include "platform/tree_removal.h"
#include "posix/drive_map.h"

namespace sys {

class PosixTreeRemoval : public virtual TreeRemoval, protected virtual DriveMap {
 public:
  DosCode RemoveTree(const std::string& path, std::string& failed) override;
};

}  // namespace sys
