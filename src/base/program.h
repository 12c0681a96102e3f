// One running program: its settings, its state, and the two platform layers under it.
#pragma once

#include <string>

#include "base/settings.h"
#include "base/state.h"

namespace sys {
class System;
}
namespace tk {
class Toolkit;
}

// The environment variable whose value is appended to the command line: the program file's name.
inline constexpr const char* kEnvironmentVariable = "BV9";
inline constexpr int kExitVersionTooOld = 1;
inline constexpr int kExitChosenDirectoryUnwritten = 3;
inline constexpr const char* kVersionTooOldMessage = "BV9 Requires DOS 3.0 or Later to Run.";

struct Program {
  Program(config::Settings& s, sys::System& sy, tk::Toolkit& t)
      : settings(s), system(sy), toolkit(t) {}
  config::Settings& settings;
  sys::System& system;
  tk::Toolkit& toolkit;
  State state;
  // What survives a restart besides the settings.
  std::string arguments;  // the command-line text after the program name
  int exitCode = 0;
};
