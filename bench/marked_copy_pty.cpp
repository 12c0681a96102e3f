// Alt-C of 2,000 small files as a user runs it (bv9 in a pseudo-terminal, the marked files copied
// through the Select Path dialog with the progress popups on screen) beside `cp -p` of the same
// files in the same run, the two taking turns and alternating which goes first, each after a
// `sync`. The time runs from the Enter that accepts the target until bv9 waits for a key again
// with the pointer drawn (its wait mark); the source is in the page cache and the copies are not
// flushed, as with cp.
//
//   marked_copy_pty [work-dir] [path-to-bv9]    (defaults /var/tmp/bv9-marked-bench, the build's)
// Median of RUNS (default 5) timed runs after one warm-up.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

constexpr int kFiles = 2000;

int Runs() {
  const char* runs = std::getenv("RUNS");
  return runs != nullptr ? std::max(1, std::atoi(runs)) : 5;
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool PointerShown(const e2e::Session& s) {
  for (int row = 2; row <= 24; ++row) {
    if (s.Cell(3, row).ch == U'\u25BA') return true;
  }
  return false;
}

double TimeAltC(const std::string& binary, const std::string& work) {
  Shell("rm -rf '" + work + "/dst' && mkdir '" + work + "/dst'");
  e2e::Options o;
  o.binary = binary;
  o.env["BV9_DRIVE_C"] = work;
  o.env["BV9_WAIT_MARK"] = "1";
  o.cwd = work + "/src";
  e2e::Session s(o);
  if (!s.WaitForKeyWait(10000)) std::exit(1);
  s.Send(e2e::keys::kCtrlRight);
  if (!s.WaitForKeyWait()) std::exit(1);
  s.Send(e2e::keys::kAltC);
  if (!s.WaitForKeyWait() || !s.WaitFor("Select Path")) std::exit(1);
  s.Send("C:\\DST");
  if (!s.WaitForKeyWait()) std::exit(1);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  s.Send(e2e::keys::kEnter);
  if (!s.WaitForKeyWait(120000) || !PointerShown(s)) {
    std::fprintf(stderr, "the copy did not end:\n%s\n", s.Screen().c_str());
    std::exit(1);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.Send(e2e::keys::kAltX);
  int status = 0;
  s.WaitExit(5000, status);
  return seconds;
}

double TimeCp(const std::string& work) {
  Shell("rm -rf '" + work + "/cpdst' && mkdir '" + work + "/cpdst'");
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  Shell("cp -p '" + work + "/src/'* '" + work + "/cpdst/'");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "/var/tmp/bv9-marked-bench";
  const std::string binary = argc > 2 ? argv[2] : e2e::ProgramPath();
  Shell("rm -rf '" + work + "' && mkdir -p '" + work + "/src'");
  uint64_t bytes = 0;
  for (int i = 0; i < kFiles; ++i) {
    const int size = 200 + (i * 7919) % 16000;
    std::ofstream(work + "/src/f" + std::to_string(10000 + i) + ".dat", std::ios::binary)
        << std::string(static_cast<size_t>(size), static_cast<char>('a' + i % 26));
    bytes += static_cast<uint64_t>(size);
  }
  TimeAltC(binary, work);
  TimeCp(work);
  std::vector<double> ours, cp;
  for (int r = 0; r < Runs(); ++r) {
    if (r % 2 == 0) {
      ours.push_back(TimeAltC(binary, work));
      cp.push_back(TimeCp(work));
    } else {
      cp.push_back(TimeCp(work));
      ours.push_back(TimeAltC(binary, work));
    }
  }
  const double a = Median(ours), b = Median(cp);
  std::printf("%d small files (%.1f MB): Alt-C %.3f s, cp -p %.3f s, throughput %.2fx of cp -p\n",
              kFiles, bytes / 1e6, a, b, b / a);
  Shell("diff -r '" + work + "/src' '" + work + "/dst'");
  Shell("rm -rf '" + work + "'");
  return 0;
}
