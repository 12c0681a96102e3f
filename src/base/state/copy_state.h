// State of the file operations that outlives one call of the engine.
#pragma once

namespace fileops {

struct CopyState {
  // On while a marked-files copy or move runs: the overwrite question then offers "C".
  bool MultiFileRun = false;
};

}  // namespace fileops
