// A PosixSystem whose drive C: is a fresh temporary tree.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "posix/posix_system.h"
#include "support/temp_tree.h"

namespace testing_support {

class SystemTest : public ::testing::Test {
 protected:
  // A new system over the tree, started in tree.Path(startDir), with extra variables.
  sys::PosixSystem& Start(const std::string& startDir = "",
                          std::map<std::string, std::string> vars = {}) {
    vars.emplace("BV9_DRIVE_C", tree.root());
    system = std::make_unique<sys::PosixSystem>(
        sys::PosixSystem::Environment{vars, tree.Path(startDir)});
    return *system;
  }
  sys::PosixSystem& Sys() {
    if (!system) Start();
    return *system;
  }

  // Every name a search gives, in order.
  std::vector<std::string> Names(const std::string& spec, uint8_t attributes) {
    std::vector<std::string> names;
    sys::FindData found;
    for (auto code = Sys().FindFirst(spec, attributes, found); code == sys::dos::kOk;
         code = Sys().FindNext(found)) {
      names.push_back(found.name);
    }
    return names;
  }

  std::string AliasOf(const std::string& longName, const std::string& dir = "C:\\") {
    sys::FindData found;
    if (Sys().FindFirst(dir + "*.*", 0x16, found) != sys::dos::kOk) return "";
    do {
      if (found.longName == longName) return found.name;
    } while (Sys().FindNext(found) == sys::dos::kOk);
    return "";
  }

  TempTree tree;
  std::unique_ptr<sys::PosixSystem> system;
};

}  // namespace testing_support
