// Command templates: fields between braces stand for the pointed file, the marked files, the
// current directory, typed text and run flags. Everything a field inserts is in host form (the
// host name, the host directory) and quoted for sh, so that no name can become command text.
#pragma once

#include <string>
#include <string_view>

struct Program;

namespace exec {

inline constexpr const char* kListFileName = "BV9.TMP";
inline constexpr const char* kLineRunner = "VELKOR.EXE";

// The text as one sh word: unchanged when it holds nothing sh would read, else single-quoted.
std::string ShellQuote(std::string_view text);
// Whether sh would read the text exactly as blank-separated plain words.
bool IsPlainWords(std::string_view text);

// Replaces the template by the command line it expands to and sets the run flags. A cancelled
// TEXT prompt leaves NotAborted false. BV9.TMP is written when the template asks for it.
void ExpandCommandTemplate(Program& p, std::string& text);

// Removes the list file the last expansion wrote, wherever it was made.
void DeleteListFile(Program& p);

// The names BV9.TMP holds for the current list, one line each (host names).
std::string ListFileText(Program& p);

}  // namespace exec
