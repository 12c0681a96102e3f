// The "Select Path" dialog every copy and move asks its target from.
#pragma once

#include <string>

struct Program;

namespace fileops {

// The target's full, canonical directory path; with a leading "+" a file to copy to (offered only
// while the single-file flag is on). NotAborted is false when there is no target: Esc, a refused
// or missing directory, or the current directory in any spelling (refused without a message).
// A chosen directory becomes the previous one on the directory stack.
std::string SelectTargetPath(Program& p, std::string prompt);

}  // namespace fileops
