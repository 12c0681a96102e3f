// --help and --version as any command answers them: on standard output, without a terminal.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

struct Answer {
  std::string out;
  int status = -1;
};

// The program in a pipe with no terminal at all: no TERM, standard input from /dev/null.
Answer RunWithoutTerminal(const std::string& argument) {
  const std::string command = "env -i PATH=/usr/bin:/bin '" + ProgramPath() + "' " + argument +
                              " </dev/null 2>&1";
  Answer a;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return a;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) a.out.append(buf, n);
  a.status = ::pclose(pipe);
  return a;
}

TEST(InformationOptions, HelpAndVersionAnswerWithoutATerminal) {
  const Answer version = RunWithoutTerminal("--version");
  ASSERT_TRUE(WIFEXITED(version.status));
  EXPECT_EQ(WEXITSTATUS(version.status), 0);
  EXPECT_EQ(version.out, "bv9 (Borvane) " BV9_PROJECT_VERSION "\n");

  const Answer help = RunWithoutTerminal("'C:\\' --help");
  ASSERT_TRUE(WIFEXITED(help.status));
  EXPECT_EQ(WEXITSTATUS(help.status), 0);
  EXPECT_EQ(help.out.rfind("Usage: bv9 ", 0), 0u) << help.out;
  for (const char* named : {"BV9_DRIVE_C", "BV9_PRN", "BV9_CHOOSEDIR", "--version", "/L"}) {
    EXPECT_TRUE(Contains(help.out, named)) << named;
  }
}

TEST(InformationOptions, WithoutThemThereIsNoTerminalToRunIn) {
  const Answer run = RunWithoutTerminal("");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(WEXITSTATUS(run.status), 0) << run.out;
}

}  // namespace
}  // namespace e2e
