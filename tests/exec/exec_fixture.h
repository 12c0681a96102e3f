// A program on a temporary drive C: with its list read, for the template and launcher tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "paths/dir_stack.h"
#include "support/test_program.h"

namespace exec {

struct ExecFixture : ::testing::Test {
  testing_support::TestProgram t;
  Program& p = t.p;

  void SetUp() override {
    t.settings.Order = '1';
    t.settings.ReverseOrder = 0;
    p.state.keys.upcase = true;
    p.state.keys.NotAborted = true;
  }
  // Reads the list of the directory C:\<dir> (host names as given) in name order.
  void Read(const std::string& dosDir = "C:\\") {
    t.BuildMainScreen();
    paths::ChangeDir(p, dosDir);
    filelist::RefreshList(p, false);
  }
  // Puts the pointer on the entry whose host name is given.
  void Point(const std::string& hostName) {
    for (int i = 1; i <= p.state.list.count; ++i) {
      std::string dir = p.state.CurrentPath;
      if (dir.back() != '\\') dir += '\\';
      std::string host;
      ASSERT_EQ(t.system.HostPathOf(dir + p.state.list.entries[i].name.str(), host), 0);
      if (host.substr(host.find_last_of('/') + 1) == hostName) {
        p.state.list.pointer = static_cast<int16_t>(i);
        return;
      }
    }
    FAIL() << hostName << " is not in the list";
  }
  void Mark(const std::string& hostName) {
    Point(hostName);
    filelist::MarkEntry(p, p.state.list.pointer);
  }
  std::string Slurp(const std::string& rel) const {
    std::ifstream in(t.tree.Path(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace exec
