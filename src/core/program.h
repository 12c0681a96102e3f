// One running program: its settings, its state, and the two platform layers under it.
#pragma once

#include "config/settings.h"
#include "core/state.h"
#include "core/system/system.h"
#include "ui/toolkit/toolkit.h"

struct Program {
  Program(config::Settings& s, sys::System& sy, tk::Toolkit& t)
      : settings(s), system(sy), toolkit(t) {}
  config::Settings& settings;
  sys::System& system;
  tk::Toolkit& toolkit;
  State state;
};
