// Removing a tree of 10,000 files in 1,000 directories in-process (the D command's removal),
// beside `rm -r` on an identical copy, in the same run; several rounds, medians.
// Run by hand: build/bench/tree_removal_bench [scratch directory, default /tmp]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "posix/posix_system.h"

namespace {

constexpr int kDirs = 1000;
constexpr int kFilesPerDir = 10;
constexpr int kRounds = 7;

void MakeTree(const std::string& top) {
  ::mkdir(top.c_str(), 0755);
  for (int d = 0; d < kDirs; ++d) {
    // Ten levels of a hundred: nested as real trees are, not one flat directory.
    const std::string dir = top + "/g" + std::to_string(d / 100) + (d % 100 ? "/d" + std::to_string(d) : "");
    ::mkdir((top + "/g" + std::to_string(d / 100)).c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    for (int f = 0; f < kFilesPerDir; ++f) {
      std::ofstream(dir + "/file" + std::to_string(f) + ".txt") << "contents " << f;
    }
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scratch = std::string(argc > 1 ? argv[1] : "/tmp") + "/bv9-removal-bench";
  ::mkdir(scratch.c_str(), 0755);
  std::vector<double> ours, rm;
  for (int round = 0; round < kRounds; ++round) {
    MakeTree(scratch + "/mine");
    MakeTree(scratch + "/theirs");
    ::sync();
    sys::PosixSystem system(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", scratch}}, scratch});
    // Turn about: the first removal after the trees are made may pay for the other's writeback.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (round % 2 == 0)) {
        std::string failed;
        const auto start = std::chrono::steady_clock::now();
        const sys::DosCode code = system.RemoveTree("C:\\MINE", failed);
        ours.push_back(Seconds(start));
        if (code != 0) {
          std::fprintf(stderr, "RemoveTree failed with %d at %s\n", code, failed.c_str());
          return 1;
        }
      } else {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("rm -r '" + scratch + "/theirs'").c_str()) != 0) return 1;
        rm.push_back(Seconds(start));
      }
    }
  }
  ::rmdir(scratch.c_str());
  const double a = Median(ours), b = Median(rm);
  std::printf("%d files in %d directories, median of %d: in-process %.1f ms, rm -r %.1f ms, "
              "speed %.2fx rm -r\n",
              kDirs * kFilesPerDir, kDirs, kRounds, a * 1000, b * 1000, b / a);
  return 0;
}
