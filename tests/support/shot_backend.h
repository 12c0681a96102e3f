// A headless back end that keeps the screen as it was shown at each key read, so that a test
// can look at what a dialog showed while it waited for its answer.
#pragma once

#include <vector>

#include "support/headless_backend.h"

namespace testing_support {

struct ShotBackend : tk::HeadlessBackend {
  ShotBackend() : tk::HeadlessBackend(80, 25) {}
  void Present(const tk::Screen& screen, int col, int row, bool visible) override {
    shown = screen;
    tk::HeadlessBackend::Present(screen, col, row, visible);
  }
  sys::KeyPair ReadKey() override {
    shots.push_back(shown);
    return tk::HeadlessBackend::ReadKey();
  }
  tk::Screen shown;
  std::vector<tk::Screen> shots;
};

}  // namespace testing_support
