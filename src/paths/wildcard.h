// The program's own wildcard matching of list names against masks. It differs on purpose from the
// system's directory search: "?" is exactly one character, and "*" may stand for the empty run.
#pragma once

#include <string>
#include <string_view>

struct Program;

namespace paths {

bool MatchPart(const std::string& namePart, std::string maskPart);
// Masks separated by blanks; the name matches when any one of them does.
bool MatchMasks(const std::string& name, std::string masks);
// The same for an entry with a host name of its own (UTF-8; empty: none): it matches when its
// alias does or its host name does, split at its last dot, of any length, letter case ignored.
bool MatchMasks(const std::string& name, std::string_view host, std::string masks);
// The name matches the mask at the end of spec, and the current directory lies under the
// directory spec names (anywhere when it names none).
bool MatchesSpec(Program& p, const std::string& name, const std::string& spec);
bool MatchesSpec(Program& p, const std::string& name, std::string_view host,
                 const std::string& spec);

}  // namespace paths
