// One program on a small temporary drive tree, made once per fuzzing process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_program.h"

namespace fuzzing {

inline testing_support::TestProgram& SharedProgram() {
  // Destroyed at exit, which removes the tree. The process's working directory moves into it, so
  // run the fuzzers with absolute corpus and artifact paths.
  static testing_support::TestProgram program;
  static const bool made = [] {
    program.tree.File("WORK/README.TXT", "text");
    program.tree.File("WORK/SUB/A.PAS", "begin end.");
    program.tree.File("My Documents/long name.txt", "x");
    program.tree.Dir("EMPTY");
    program.system.ChangeDirectory("C:\\WORK");
    return true;
  }();
  (void)made;
  return program;
}

// Fails the run with a crash that libFuzzer records as a finding.
inline void Require(bool condition, const char* what, const std::string& detail = {}) {
  if (condition) return;
  std::string shown;
  for (unsigned char c : detail) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    shown += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  std::fprintf(stderr, "violated: %s [%s]\n", what, shown.c_str());
  std::abort();
}

}  // namespace fuzzing
