// Template expansion on any text, over a list whose names hold what sh would read: nothing
// crashes, and a name never reaches the command unquoted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/state.h"
#include "exec/templates.h"
#include "filelist/file_list.h"
#include "fuzz/fuzz_program.h"
#include "paths/dir_stack.h"

namespace {

void ReadOddNames(testing_support::TestProgram& tp) {
  static const bool read = [&tp] {
    for (const char* name : {"a;b.txt", "$(x).txt", "q'uote.txt", "sp ace.txt", "plain.txt"}) {
      tp.tree.File(std::string("WORK/") + name, "x");
    }
    tp.p.state.keys.upcase = true;
    tp.BuildMainScreen();
    paths::NoteCurrentDir(tp.p);
    filelist::RefreshList(tp.p, false);
    return true;
  }();
  (void)read;
}

// Which characters of a command sh reads literally: inside quotes or after a backslash.
std::vector<bool> LiteralCharacters(const std::string& command) {
  std::vector<bool> literal(command.size(), false);
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote == '\'') {
      literal[i] = c != '\'';
      if (c == '\'') quote = 0;
    } else if (quote == '"') {
      literal[i] = c != '"';
      if (c == '"') quote = 0;
    } else if (c == '\\' && i + 1 < command.size()) {
      literal[++i] = true;
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  return literal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400) return 0;
  auto& tp = fuzzing::SharedProgram();
  ReadOddNames(tp);
  Program& p = tp.p;
  // The pointed entry is one with a command separator in its name.
  for (int k = 1; k <= p.state.list.count; ++k) {
    if (p.state.list.entries[k].name.str().rfind("A_B", 0) == 0) p.state.list.pointer = k;
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  // Only a separator the template itself did not hold can have come from a name.
  const bool typedSeparator = text.find(';') != std::string::npos;
  exec::ExpandCommandTemplate(p, text);
  if (std::getenv("BV9_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "[%s]\n", text.c_str());
  if (!typedSeparator) {
    const std::vector<bool> literal = LiteralCharacters(text);
    for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
      fuzzing::Require(literal[at], "a name reached the command unquoted", text);
    }
  }
  p.state.keys.NotAborted = true;
  p.state.keys.PendingKey = core::kNoPendingKey;
  // Each text prompt is answered by the empty script's Esc; the back end counts those reads.
  tp.backend.exhaustedReads = 0;
  p.state.dos = {};
  return 0;
}
