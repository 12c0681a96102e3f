// A whole program on a temporary drive tree with the headless screen: the fixture most tests use.
#pragma once

#include <string>

#include "base/program.h"
#include "base/settings.h"
#include "filelist/list_view.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "ui/toolkit/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace testing_support {

// Drive C: is a fresh temporary directory; the process starts in its root unless told otherwise.
struct TestProgram {
  explicit TestProgram(const std::string& startDir = "", int rows = 25)
      : tree(),
        system(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", tree.root()}},
                                             tree.root() + startDir}),
        backend(80, rows),
        toolkit(backend),
        settings(config::DefaultSettings()),
        p(settings, system, toolkit) {
    system.SetTerminalControl(&backend);
  }

  // The main screen on all the rows the headless terminal has, in the root of drive C:.
  void BuildMainScreen() {
    if (toolkit.Rows() != backend.hostRows) {
      toolkit.SetMode(tk::video::kColour80 | tk::video::kFontVariant);
    }
    p.state.CurrentPath = "C:\\";
    filelist::BuildMainScreen(p);
  }

  // The text of one screen row, characters as code page 437 bytes.
  std::string Row(int row) const { return backend.RowText(toolkit.screen(), row); }
  uint8_t AttrAt(int col, int row) const { return toolkit.screen().at(col, row).attr; }

  TempTree tree;
  sys::PosixSystem system;
  tk::HeadlessBackend backend;
  tk::Toolkit toolkit;
  config::Settings settings;
  Program p;
};

}  // namespace testing_support
