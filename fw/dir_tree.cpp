/*
 * Holds one drive's directories as a flat vector of nodes and, beside it, the node numbers now on
 * show, top to bottom. Nodes are only appended, so a node number stays valid for the tree's life,
 * while a row number shifts when something above it opens or closes. Opening reads a directory at
 * most once through the DOS-style search and splices rows in; closing takes rows out but keeps
 * what was read.
 */
#include "fw/dir_tree.h"

#include <algorithm>
#include <cctype>

#include "base/dos.h"

namespace fw {
namespace {

constexpr uint8_t kSearchAttributes = sys::attr::kDirectory | sys::attr::kHidden | sys::attr::kSystem;

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

}  // namespace

DirTree::DirTree(sys::System& system, std::string rootDos) : system_(system) {
  Node root;
  root.alias = std::move(rootDos);
  root.host = root.alias;
  nodes_.push_back(std::move(root));
  rows_.push_back(0);
}

// Walks up from the node, putting each ancestor in front: SHARE, then USR\SHARE. The root's alias
// already ends in a backslash, so it is joined without another: C:\USR\SHARE.
std::string DirTree::DosPath(int node) const {
  if (node == 0) return nodes_[0].alias;
  std::string path = nodes_[node].alias;
  for (int up = nodes_[node].parent; up > 0; up = nodes_[up].parent) {
    path = nodes_[up].alias + "\\" + path;
  }
  return nodes_[0].alias + path;
}

void DirTree::Read(int node) {
  if (nodes_[node].read) return;
  // Set before the search, so a directory that cannot be read just has no children and is not
  // tried again.
  nodes_[node].read = true;
  std::string spec = DosPath(node);
  if (spec.back() != '\\') spec += '\\';
  spec += "*.*";
  std::vector<Node> found;
  sys::FindData data;
  // Hidden and system bits of the stored attribute decide nothing here; reading them costs a
  // call per entry.
  data.deferStoredBits = true;
  for (sys::DosCode code = system_.FindFirst(spec, kSearchAttributes, data); code == sys::dos::kOk;
       code = system_.FindNext(data)) {
    if ((data.attr & sys::attr::kDirectory) == 0 || data.name == "." || data.name == "..") continue;
    Node child;
    child.alias = data.name;
    child.host = data.longName.empty() ? data.name : data.longName;
    child.parent = node;
    child.depth = nodes_[node].depth + 1;
    found.push_back(std::move(child));
  }
  std::sort(found.begin(), found.end(),
            [](const Node& a, const Node& b) { return LessIgnoringCase(a.host, b.host); });
  // push_back may move every node, so the parent is reached by index each time. The child's number
  // is the vector's size before it is added.
  for (Node& child : found) {
    nodes_[node].children.push_back(static_cast<int>(nodes_.size()));
    nodes_.push_back(std::move(child));
  }
}

bool DirTree::IsLink(int node) {
  if (nodes_[node].link < 0) nodes_[node].link = node != 0 && isLink_ && isLink_(DosPath(node));
  return nodes_[node].link == 1;
}

int DirTree::RowOf(int node) const {
  const auto it = std::find(rows_.begin(), rows_.end(), node);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void DirTree::Open(int node) {
  Read(node);
  if (nodes_[node].open) return;
  nodes_[node].open = true;
  const int row = RowOf(node);
  // Under a closed ancestor only the flag changes; the rows come when that ancestor opens.
  if (row < 0) return;
  // The subtree as it was left: a directory closed with open ones below shows them again.
  std::vector<int> shown;
  // Pushed in reverse, so that the stack gives the children back in sorted order, each followed by
  // its own open subtree.
  std::vector<int> pending(nodes_[node].children.rbegin(), nodes_[node].children.rend());
  while (!pending.empty()) {
    const int next = pending.back();
    pending.pop_back();
    shown.push_back(next);
    if (nodes_[next].open) {
      pending.insert(pending.end(), nodes_[next].children.rbegin(), nodes_[next].children.rend());
    }
  }
  rows_.insert(rows_.begin() + row + 1, shown.begin(), shown.end());
}

void DirTree::Close(int node) {
  if (!nodes_[node].open) return;
  nodes_[node].open = false;
  const int row = RowOf(node);
  if (row < 0) return;
  const int depth = nodes_[node].depth;
  // A subtree's rows are contiguous and deeper than its top: closing the first of depths 1, 2, 3,
  // 2, 1 erases the middle three. Their open flags stay, for Open to use.
  auto end = rows_.begin() + row + 1;
  while (end != rows_.end() && nodes_[*end].depth > depth) ++end;
  rows_.erase(rows_.begin() + row + 1, end);
}

int DirTree::Reveal(const std::string& dosPath) {
  const std::string& root = nodes_[0].alias;
  std::string rest = dosPath.size() > root.size() ? dosPath.substr(root.size()) : "";
  int node = 0;
  while (!rest.empty()) {
    const size_t cut = rest.find('\\');
    const std::string part = rest.substr(0, cut);
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    if (part.empty()) continue;
    Open(node);
    int next = -1;
    for (int child : nodes_[node].children) {
      if (nodes_[child].alias == part) next = child;
    }
    if (next < 0) break;
    node = next;
  }
  // Where the user is, what lies below is what is likeliest to be wanted.
  Open(node);
  return node;
}

void DirTree::OpenShown(int first, int count) {
  // The row count is read afresh because Open inserts rows right below the current one, and those
  // that land inside the range are then opened in their turn.
  for (int row = std::max(first, 0); row < first + count && row < static_cast<int>(rows_.size());
       ++row) {
    if (!IsLink(rows_[row])) Open(rows_[row]);
  }
}

void DirTree::OpenAll() {
  std::vector<int> pending = {0};
  rows_.clear();
  while (!pending.empty()) {
    const int node = pending.back();
    pending.pop_back();
    rows_.push_back(node);
    // A closed link is listed but not entered; one already open is walked like any other
    // directory.
    if (!nodes_[node].open && IsLink(node)) continue;
    Read(node);
    nodes_[node].open = true;
    pending.insert(pending.end(), nodes_[node].children.rbegin(), nodes_[node].children.rend());
  }
}

int DirTree::FindPrefix(int from, std::string_view prefix) const {
  const int count = static_cast<int>(rows_.size());
  if (prefix.empty() || count == 0) return -1;
  for (int i = 0; i < count; ++i) {
    // Brings any start into range: -1 of 5 rows gives 4, and 7 gives 2. The start row itself is
    // tried first.
    const int row = ((from % count) + count + i) % count;
    const Node& n = nodes_[rows_[row]];
    if (StartsIgnoringCase(n.host, prefix) || StartsIgnoringCase(n.alias, prefix)) return row;
  }
  return -1;
}

}  // namespace fw
