// A whole program on a temporary drive tree with a headless screen: the fixture tests use. The
// back end and the system may be any of the tests' own (a back end that keeps its shots, a slow
// clock, a system whose n-th call fails), so no test puts a Program together by hand.
#pragma once

#include <map>
#include <string>
#include <type_traits>

#include "base/program.h"
#include "base/settings.h"
#include "filelist/list_view.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace testing_support {

template <class Backend>
Backend MakeBackend(int rows) {
  if constexpr (std::is_constructible_v<Backend, int, int>) {
    return Backend(80, rows);
  } else {
    return Backend();
  }
}

// Drive C: is a fresh temporary directory; the process starts in its root unless told otherwise.
template <class Backend = tk::HeadlessBackend, class System = sys::PosixSystem>
struct BasicTestProgram {
  explicit BasicTestProgram(const std::string& startDir = "", int rows = 25)
      : BasicTestProgram(sys::PosixSystem::Environment{{}, {}}, startDir, rows) {}

  // The variables of `env` (more drives, PATH ...) beside BV9_DRIVE_C; env.cwd, when given,
  // instead of the start directory in the tree.
  BasicTestProgram(sys::PosixSystem::Environment env, const std::string& startDir = "",
                   int rows = 25)
      : tree(),
        system(WithDriveC(std::move(env), tree, startDir)),
        backend(MakeBackend<Backend>(rows)),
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
  System system;
  Backend backend;
  tk::Toolkit toolkit;
  config::Settings settings;
  Program p;

 private:
  static sys::PosixSystem::Environment WithDriveC(sys::PosixSystem::Environment env,
                                                  const TempTree& tree,
                                                  const std::string& startDir) {
    env.vars.emplace("BV9_DRIVE_C", tree.root());
    if (env.cwd.empty()) env.cwd = tree.root() + startDir;
    return env;
  }
};

using TestProgram = BasicTestProgram<>;

}  // namespace testing_support
