// Tree removal: a directory and everything in it.
#pragma once

#include <string>

#include "base/dos.h"

namespace sys {

class TreeRemoval {
 public:
  virtual ~TreeRemoval() = default;

  // Removes a directory and everything in it. Links are removed as links, never followed; a
  // directory with another file system mounted on it is not entered. Stops at the first entry
  // that cannot be removed and names it in `failed` (relative, from the directory's own name).
  virtual DosCode RemoveTree(const std::string& path, std::string& failed) = 0;
};

}  // namespace sys
