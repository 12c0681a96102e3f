// Reads a directory of 2,844 files through Find First / Find Next and compares the time with
// `ls -f` of the same directory. Run by hand: build the `benches` target, then run the binary.
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "posix/posix_system.h"

namespace {

constexpr int kFiles = 2844;
constexpr int kRuns = 20;

using Clock = std::chrono::steady_clock;

// Takes the vector by value, so the sort leaves the caller's run order alone. The list must not be
// empty. For an even count the upper of the two middle values is returned: with 20 runs that is
// index 10, not an average.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The nftw callback for the clean-up. The walk is depth-first, so a directory is reached after its
// contents and `remove` finds it empty. A nonzero result ends the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

int main() {
  char tmpl[] = "/tmp/bv9-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  std::string root = tmpl;
  std::string dir = root + "/many";
  ::mkdir(dir.c_str(), 0777);
  for (int i = 0; i < kFiles; ++i) {
    // Half plain 8.3 names, half long names that need an alias.
    char name[64];
    if (i % 2 == 0) std::snprintf(name, sizeof name, "F%05d.TXT", i);
    else std::snprintf(name, sizeof name, "Long file name %05d.document", i);
    int fd = ::open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    // A file that could not be created is passed over, and shows up only as a lower entry count in
    // the report.
    if (fd >= 0) ::close(fd);
  }

  sys::PosixSystem system({{{"BV9_DRIVE_C", root}}, root});
  std::vector<double> findTimes, lsTimes;
  size_t found = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    sys::FindData data;
    size_t count = 0;
    // 0x16 is hidden (0x02) + system (0x04) + directory (0x10). The loop ends on any code but kOk,
    // an error as well as the normal end of the directory.
    for (auto code = system.FindFirst("C:\\MANY\\*.*", 0x16, data); code == sys::dos::kOk;
         code = system.FindNext(data)) {
      ++count;
    }
    findTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    found = count;
  }
  // `-f` turns sorting off, so the listing's time is not spent on ordering names. It also lists
  // `.` and `..`, so a full directory gives 2,846 lines.
  std::string command = "ls -f '" + dir + "'";
  size_t lsLines = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    FILE* p = ::popen(command.c_str(), "r");
    // Without a pipe there may be no timings at all; the check before the report keeps Median from
    // getting an empty list.
    if (p == nullptr) break;
    char line[512];
    size_t lines = 0;
    while (std::fgets(line, sizeof line, p) != nullptr) ++lines;
    ::pclose(p);
    // Taken after `pclose`, which waits for the child, so each figure includes starting the shell
    // and `ls`.
    lsTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    lsLines = lines;
  }
  std::printf("Find First/Next: %zu entries, median %.3f ms over %d runs\n", found,
              Median(findTimes), kRuns);
  if (!lsTimes.empty()) {
    std::printf("ls -f:           %zu entries, median %.3f ms over %d runs\n", lsLines,
                Median(lsTimes), kRuns);
    // Above 1 means Find First/Next took longer than `ls`.
    std::printf("ratio:           %.2f\n", Median(findTimes) / Median(lsTimes));
  }
  ::chdir("/");
  ::nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
