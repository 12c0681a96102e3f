// The picker's model: the directory tree of one drive, read a directory at a time when it is
// opened, and the rows it shows (every open directory's subdirectories below it).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace fw {

class DirTree {
 public:
  struct Node {
    std::string alias;  // the 8.3 name the file manager shows
    std::string host;   // the host name
    int parent = -1;
    int depth = 0;
    bool read = false;  // its subdirectories have been read
    bool open = false;  // its subdirectories are among the rows
    int link = -1;      // a link to a directory: -1 not yet known
    std::vector<int> children;
  };

  // rootDos is the drive's root, such as "C:\" with its backslash.
  DirTree(sys::System& system, std::string rootDos);
  // Tells a directory that is a link to another (by its DOS path): opening by itself passes such
  // a one by, so that a link to an ancestor cannot open without end.
  void SetLinkTest(std::function<bool(const std::string&)> isLink) { isLink_ = std::move(isLink); }

  const Node& At(int node) const { return nodes_[node]; }
  // The rows shown, top to bottom, as node numbers; row 0 is the root.
  const std::vector<int>& Rows() const { return rows_; }
  int RowOf(int node) const;

  // Reads the node's subdirectories (once) and shows them below it.
  void Open(int node);
  void Close(int node);
  // Opens every directory on the way to a DOS path below the root, and the deepest one reached,
  // which it returns.
  int Reveal(const std::string& dosPath);
  // Opens every directory among rows [first, first + count) that is not yet open, and those
  // that come into that range by it: the rows of a tree shown fully expanded, read as shown.
  void OpenShown(int first, int count);
  // Opens the whole tree (the end of a fully expanded tree).
  void OpenAll();

  std::string DosPath(int node) const;  // "C:\USR\SHARE", "C:\" for the root
  // The next row from `from` on (wrapping) whose host name or alias starts with the prefix,
  // ignoring case; -1 when none does.
  int FindPrefix(int from, std::string_view prefix) const;

 private:
  void Read(int node);
  bool IsLink(int node);
  std::function<bool(const std::string&)> isLink_;
  sys::System& system_;
  std::vector<Node> nodes_;
  std::vector<int> rows_;
};

}  // namespace fw
