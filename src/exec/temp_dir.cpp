#include "exec/temp_dir.h"

#include "base/program.h"
#include "platform/system.h"

namespace exec {

namespace {
constexpr const char* kCurrentDirectory = ".";
constexpr const char* kSystemTemp = "/tmp";
}  // namespace

std::string WorkingTempHostDir(Program& p) {
  const std::string setting = p.state.core.WorkingTempDir;
  if (!setting.empty() && setting != kCurrentDirectory) {
    if (setting[0] == '/') return setting;
    std::string host;
    if (p.system.HostPathOf(setting, host) == sys::dos::kOk) return host;
  }
  // TMPDIR as the host has it: GetEnv gives PATH and COMSPEC alone in DOS form.
  const std::string tmpdir = p.system.GetEnv("TMPDIR");
  if (!tmpdir.empty() && tmpdir[0] == '/') return tmpdir;
  return kSystemTemp;
}

}  // namespace exec
