// All program-wide state. Reset with `state = State{}` at every start-up; the settings live apart.
#pragma once

#include <string>

#include "base/state/target_state.h"
#include "core/core_state.h"
#include "exec/exec_state.h"
#include "filelist/file_list_state.h"
#include "fileops/dos_status.h"
#include "fileops/fileops_state.h"
#include "nav/nav_state.h"
#include "ui/ui_state.h"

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
