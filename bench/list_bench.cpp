// The start-up path's steps on a full list of 2,844 files, beside `ls -f` of the same directory
// in the same run: reading the directory, sorting it by name, re-sorting by extension, and
// drawing the whole main screen on the headless terminal. Run by hand: build the `benches`
// target, then run the binary (RUNS sets the number of timed runs, default 20).
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/program.h"
#include "base/redraw.h"
#include "base/settings.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "filelist/sorting.h"
#include "paths/dir_stack.h"
#include "posix/posix_system.h"
#include "ui/pointer_marker.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr int kFiles = 2844;

int Runs() {
  const char* runs = std::getenv("RUNS");
  return runs != nullptr ? std::max(1, std::atoi(runs)) : 20;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

int main() {
  char tmpl[] = "/tmp/bv9-list-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const std::string root = tmpl;
  for (int i = 0; i < kFiles; ++i) {
    // Shuffled, so that the sort has work to do; half need an alias.
    const int n = i * 37 % kFiles;
    const std::string name =
        i % 2 ? "file" + std::to_string(n) + ".t" : "Long file name " + std::to_string(n) + ".text";
    const int fd = ::open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
  }

  sys::PosixSystem system({{{"BV9_DRIVE_C", root}}, root});
  tk::HeadlessBackend backend{80, 25};
  tk::Toolkit toolkit(backend);
  config::Settings settings = config::DefaultSettings();
  Program p(settings, system, toolkit);
  paths::NoteCurrentDir(p);
  settings.FileMask.set("*.*");
  filelist::BuildMainScreen(p);

  std::vector<double> read, sort, resort, draw, ls;
  const std::string command = "ls -f '" + root + "'";
  for (int run = 0; run <= Runs(); ++run) {
    settings.Order = '1';
    const double r = Ms([&] { filelist::ReadDirectory(p); });
    const double s = Ms([&] { filelist::SortList(p); });
    settings.Order = '2';
    const double e = Ms([&] { filelist::SortList(p); });
    const double d = Ms([&] {
      core::RequestRedraw(p, core::kRedrawDisk);
      filelist::UpdateScreen(p);
      ui::DrawPointerMarker(p);
    });
    const double l = Ms([&] {
      if (FILE* f = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f) != nullptr) {
        }
        ::pclose(f);
      }
    });
    if (run == 0) continue;  // the first run warms the caches and the alias table
    read.push_back(r);
    sort.push_back(s);
    resort.push_back(e);
    draw.push_back(d);
    ls.push_back(l);
  }
  std::printf("%d files, median of %d runs (ms)\n", p.state.list.count, Runs());
  std::printf("read %.3f  sort by name %.3f  by extension %.3f  draw %.3f  | ls -f %.3f\n",
              Median(read), Median(sort), Median(resort), Median(draw), Median(ls));
  std::printf("read+sort+draw / ls -f: %.2f\n",
              (Median(read) + Median(sort) + Median(draw)) / Median(ls));
  ::nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
