// A fresh directory tree under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <ctime>
#include <string>

namespace testing_support {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }  // no trailing slash
  std::string Path(const std::string& rel) const;
  // Makes the file (and its parent directories) with the contents; mtime 0 leaves it at now.
  void File(const std::string& rel, const std::string& contents = "", time_t mtime = 0);
  void Dir(const std::string& rel);

 private:
  std::string root_;
};

}  // namespace testing_support
