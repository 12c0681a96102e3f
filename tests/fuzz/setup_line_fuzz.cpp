// ParseSetupLine on any bytes: a line it refuses changes nothing, and what it accepts survives
// being written to the setup file and read back.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/settings.h"
#include "config/setup_file.h"
#include "fuzz/fuzz_program.h"

namespace {

void Reset(testing_support::TestProgram& tp) {
  tp.settings = config::DefaultSettings();
  tk::Toolkit& t = tp.toolkit;
  t.explode = false;
  t.shadow = true;
  t.sound = false;
  t.snow = false;
  t.explodeDelay = tp.settings.ExplodeDelay;
  tp.p.state.ui.live = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& tp = fuzzing::SharedProgram();
  Program& p = tp.p;
  Reset(tp);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const config::Settings before = tp.settings;
  const bool applied = config::ParseSetupLine(p, input);
  if (!applied) {
    fuzzing::Require(std::memcmp(&before, &tp.settings, config::kInstallAreaSize) == 0,
                     "a refused line changed the settings");
    fuzzing::Require(p.toolkit.explodeDelay == before.ExplodeDelay,
                     "a refused line changed the delay");
  }
  fuzzing::Require(p.toolkit.explodeDelay == tp.settings.ExplodeDelay,
                   "the live delay differs from the stored one");

  // Written and read again by a program that starts from the defaults: the same block. An empty
  // text setting is written as a bare keyword, which reads as no keyword.
  const std::string text = config::SetupFileText(p);
  const config::Settings result = tp.settings;
  const bool emptyText = result.Editor.length == 0 || result.View.length == 0 ||
                         result.Patch.length == 0;
  Reset(tp);
  config::ForEachTextLine(text, [&](std::string_view line) { config::ParseSetupLine(p, line); });
  if (!emptyText) {
    fuzzing::Require(std::memcmp(&result, &tp.settings, config::kInstallAreaSize) == 0,
                     "the written file reads back as other settings", text);
  }

  // The input as a whole file.
  Reset(tp);
  config::ForEachTextLine(input, [&](std::string_view line) {
    fuzzing::Require(line.size() <= config::kMaxSetupLine, "an over-long line was given");
    config::ParseSetupLine(p, line);
  });
  return 0;
}
