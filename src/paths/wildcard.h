// The program's own wildcard matching of list names against masks. It differs on purpose from the
// system's directory search: "?" is exactly one character, and "*" may stand for the empty run.
#pragma once

#include <string>

struct Program;

namespace nav {

bool MatchPart(const std::string& namePart, std::string maskPart);
// Masks separated by blanks; the name matches when any one of them does.
bool MatchMasks(const std::string& name, std::string masks);
// The name matches the mask at the end of spec, and the current directory lies under the
// directory spec names (anywhere when it names none).
bool MatchesSpec(Program& p, const std::string& name, const std::string& spec);

}  // namespace nav
