// The working temporary directory: where the program's own temporary files go when the listed
// directory cannot take them.
#pragma once

#include <string>

struct Program;

namespace exec {

// Its host path: the setup's temporary path, else $TMPDIR, else /tmp.
std::string WorkingTempHostDir(Program& p);

}  // namespace exec
