// A field inside quotes the template writer opened still reaches sh as the name itself.
#include <gtest/gtest.h>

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
  Read();
  Point("a;b 'c'.txt");
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"printf '[%s]\\n' {File}", "[a;b 'c'.txt]\n"},
      {"printf '[%s]\\n' '{File}'", "[a;b 'c'.txt]\n"},
      {"printf '[%s]\\n' \"{File}\"", "[a;b 'c'.txt]\n"},
      {"printf '[%s]\\n' 'x{Name}y'", "[xa;b 'c'y]\n"},
      {"printf '[%s]\\n' \\{File}", "[a;b 'c'.txt]\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ExpandCommandTemplate(p, text);
    EXPECT_EQ(RunSh(text), c.printed) << c.text << " -> " << text;
  }
}

}  // namespace
}  // namespace exec
