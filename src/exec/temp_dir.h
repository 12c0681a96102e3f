// The working temporary directory, where the files handed to children go when the listed
// directory cannot take them.
#pragma once

#include <string>

struct Program;

namespace exec {

// The host path of the setup's temporary path when one is set, else $TMPDIR, else /tmp.
std::string WorkingTempHostDir(Program& p);

}  // namespace exec
