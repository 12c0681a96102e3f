// A field inside quotes the template writer opened still reaches sh as the name itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "exec/exec_fixture.h"
#include "exec/templates.h"

namespace exec {
namespace {

// What sh prints for the command, which prints each of its words as "[word]".
std::string RunSh(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[256];
  while (pipe != nullptr && std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  if (pipe != nullptr) ::pclose(pipe);
  return out;
}

using TemplateQuoting = ExecFixture;

TEST_F(TemplateQuoting, AFieldInsideTheTemplatesOwnQuotesStaysOneWord) {
  t.tree.File("a;b 'c'.txt", "x");
  t.tree.File("$(touch X)", "x");
  Read();
  struct Case {
    const char* pointed;
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"a;b 'c'.txt", "printf '[%s]\\n' {File}", "[a;b 'c'.txt]\n"},
      {"a;b 'c'.txt", "printf '[%s]\\n' '{File}'", "[a;b 'c'.txt]\n"},
      {"a;b 'c'.txt", "printf '[%s]\\n' \"{File}\"", "[a;b 'c'.txt]\n"},
      {"a;b 'c'.txt", "printf '[%s]\\n' 'x{Name}y'", "[xa;b 'c'y]\n"},
      {"a;b 'c'.txt", "printf '[%s]\\n' \\{File}", "[a;b 'c'.txt]\n"},
      // An escaped quote does not end the quotes it stands in.
      {"$(touch X)", "printf '[%s]\\n' \"x\\\"{File}\"", "[x\"$(touch X)]\n"},
  };
  for (const Case& c : cases) {
    Point(c.pointed);
    std::string text = c.text;
    ExpandCommandTemplate(p, text);
    EXPECT_EQ(RunSh("cd '" + t.tree.root() + "' && " + text), c.printed) << c.text << " -> " << text;
    EXPECT_NE(::access(t.tree.Path("X").c_str(), F_OK), 0) << c.text << " -> " << text;
  }
}

}  // namespace
}  // namespace exec
