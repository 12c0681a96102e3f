#include "exec/temp_files.h"

#include "base/program.h"
#include "platform/system.h"

namespace exec {

std::string WorkingTempHostDir(Program& p) {
  // "." is what an empty temporary path leaves; here it would name the very directory that could
  // not be written.
  const std::string& temp = p.state.core.WorkingTempDir;
  if (!temp.empty() && temp != ".") {
    if (temp[0] == '/') return temp;
    std::string host;
    if (p.system.HostPathOf(temp, host) == sys::dos::kOk && !host.empty()) return host;
  }
  const std::string tmpdir = p.system.GetEnv("TMPDIR");
  if (!tmpdir.empty() && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

}  // namespace exec
