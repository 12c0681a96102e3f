// State of the file operations that outlives one call of the engine.
#pragma once

#include <string>

namespace fileops {

struct CopyState {
  // On while a marked-files copy or move runs: the overwrite question then offers "C".
  bool MultiFileRun = false;
  // The line of a marked copy's name list not written yet: names of quick copies are written
  // only every few dozen milliseconds, and one held back shows before anything asks about it.
  std::string heldName;
  bool nameShown = false;  // the current file's name is on the list
};

}  // namespace fileops
