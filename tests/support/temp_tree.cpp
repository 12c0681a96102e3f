/*
 * Builds a private directory under /tmp and takes it down again in two walks: the first makes the
 * directories writable, the second deletes from the leaves upwards. Both walks use FTW_PHYS, so a
 * symbolic link is handled as a link and its target is left alone. File and Dir create missing
 * directories through MakeParents.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

void MakeParents(const std::string& path) {
  // Starting at 1 skips the root slash: /tmp/a/b makes /tmp and /tmp/a but not b. For a directory
  // that exists, mkdir just fails and the loop goes on.
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    ::mkdir(path.substr(0, pos).c_str(), 0777);
  }
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  // A test may leave read-only entries behind; removal only needs the directory writable.
  ::remove(path);
  return 0;
}

int MakeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
  return 0;
}

}  // namespace

TempTree::TempTree() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/bv9-test-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
}

TempTree::~TempTree() {
  ::nftw(root_.c_str(), MakeWritable, 32, FTW_PHYS);
  ::nftw(root_.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

std::string TempTree::Path(const std::string& rel) const {
  if (rel.empty()) return root_;
  return rel[0] == '/' ? root_ + rel : root_ + "/" + rel;
}

void TempTree::File(const std::string& rel, const std::string& contents, time_t mtime) {
  std::string path = Path(rel);
  MakeParents(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
  if (mtime != 0) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

void TempTree::Dir(const std::string& rel) {
  std::string path = Path(rel);
  // The added slash turns the last component into a parent, so it is created too.
  MakeParents(path + "/");
}

}  // namespace testing_support
