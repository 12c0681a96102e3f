// Starting bv9 in a pseudo-terminal on a temporary drive C:, as a user would meet it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/temp_tree.h"

namespace e2e {

inline constexpr const char* kReady = "Path:";

struct Bv9Start {
  std::string cwd;  // relative to the drive's root
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string binary;  // empty: the built program
  int rows = 25;
};

// A copy of the program alone in a directory of its own, without the companions built beside it:
// what a user has who installed bv9 only. Made once per test run.
inline std::string LoneProgram() {
  static testing_support::TempTree home;
  const std::string copy = home.Path("bv9");
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(ProgramPath(), copy);
    ::chmod(copy.c_str(), 0755);
  }
  return copy;
}

// Starts the program and waits for the first complete main screen.
inline std::unique_ptr<Session> StartBv9(const testing_support::TempTree& drive,
                                         const Bv9Start& start = {}) {
  Options o;
  o.binary = start.binary.empty() ? ProgramPath() : start.binary;
  o.args = start.args;
  o.env = start.env;
  o.env["BV9_DRIVE_C"] = drive.root();
  o.env["BV9_WAIT_MARK"] = "1";
  o.cwd = drive.root() + (start.cwd.empty() ? "" : "/" + start.cwd);
  o.rows = start.rows;
  auto s = std::make_unique<Session>(o);
  EXPECT_TRUE(s->WaitFor(kReady)) << s->Screen();
  EXPECT_TRUE(s->WaitForKeyWait()) << s->Screen();
  return s;
}

// Sends keys and waits until the program has answered them and waits for the next key. A screen
// that polls for keys (the clock, a long copy) never blocks: read it with WaitFor instead.
inline void Type(Session& s, const std::string& keys) {
  s.Send(keys);
  s.WaitForKeyWait(2000);
}

inline bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Starts the program and opens its setup menu.
inline std::unique_ptr<Session> OpenSetup(const testing_support::TempTree& drive,
                                          const Bv9Start& start = {}) {
  auto s = StartBv9(drive, start);
  Type(*s, keys::kAltS);
  EXPECT_TRUE(s->WaitFor("Change BV9 Setup")) << s->Screen();
  return s;
}

// In the setup menu of the program file `start.binary`, turns the overwrite mode from its factory
// 2 to 3 and saves the settings into that file (S), then quits.
inline void SaveOverwriteMode3(const testing_support::TempTree& drive, const Bv9Start& start) {
  auto s = OpenSetup(drive, start);
  Type(*s, "o");
  ASSERT_TRUE(s->WaitFor("Overwrite Mode (1,2,3): 2")) << s->Screen();
  Type(*s, "3");
  s->WaitQuiet(600);
  s->Send("s");  // the saving popup shows for a second, and Type would wait it out
  EXPECT_TRUE(s->WaitFor("Saving Setup in")) << s->Screen();
  s->WaitQuiet(1500);
  Type(*s, keys::kEsc);
  Type(*s, keys::kAltX);
  int status = 0;
  EXPECT_TRUE(s->WaitExit(3000, status));
}

}  // namespace e2e
