// All program-wide state. Reset with `state = State{}` at every start-up; the settings live apart.
// base/ is the vocabulary every layer shares, so it sits below them all; its records keep the
// namespace of the part that owns them (core, filelist, fileops, nav, ui, exec, config, sys),
// not base's own, so that `fileops::DosStatus` reads where it belongs.
#pragma once

#include <string>

#include "base/state/copy_state.h"
#include "base/state/core_state.h"
#include "base/state/dos_status.h"
#include "base/state/exec_state.h"
#include "base/state/file_list_state.h"
#include "base/state/nav_state.h"
#include "base/state/target_state.h"
#include "base/state/ui_state.h"

struct State {
  core::CoreState core;
  core::KeyState keys;
  filelist::FileList list;
  filelist::ListView view;
  std::string CurrentPath;
  fileops::DosStatus dos;
  fileops::CopyState copy;
  fileops::TargetState target;
  nav::DirStack dirStack;
  nav::DiskFigures disk;
  ui::UiState ui;
  exec::ExecState exec;
};
