// Copy throughput beside cp in the same run: one 1 GB file ext4 -> ext4 and ext4 -> tmpfs, and
// 2,000 small files beside `cp -p`. The engine copies the way the file commands call it: one
// CopyFile per file from the current directory inside one copy run, on the headless screen.
//
//   copy_bench [work-dir-on-ext4] [tmpfs-dir] [large|small]
//   (defaults /var/tmp/bv9-copy-bench, /dev/shm, both)
// Median of RUNS (default 5) timed runs after one warm-up; the source is in the page cache and
// nothing is flushed, as with cp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/program.h"
#include "base/settings.h"
#include "fileops/copy_dialogs.h"
#include "fileops/copy_engine.h"
#include "paths/dir_stack.h"
#include "posix/posix_system.h"
#include "support/headless_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

int Runs() {
  const char* runs = std::getenv("RUNS");
  return runs != nullptr ? std::max(1, std::atoi(runs)) : 5;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Timed runs of two copies taking turns, so that both see the same load on the machine;
// `prepare` (untimed) before each. The medians, ours first.
std::pair<double, double> MediansOf(const std::function<void()>& prepare,
                                    const std::function<void()>& ours,
                                    const std::function<void()>& anchor) {
  std::vector<double> a, b;
  for (int i = 0; i <= Runs(); ++i) {
    // Alternate which goes first, and flush what the last one wrote before each: the second of
    // two copies in a row otherwise pays for the first one's writeback.
    double t = 0, u = 0;
    if (i % 2 == 0) {
      prepare(), ::sync(), t = Seconds(ours);
      prepare(), ::sync(), u = Seconds(anchor);
    } else {
      prepare(), ::sync(), u = Seconds(anchor);
      prepare(), ::sync(), t = Seconds(ours);
    }
    if (i == 0) continue;  // the first runs warm the caches
    a.push_back(t);
    b.push_back(u);
  }
  return {Median(a), Median(b)};
}

// The program on drive C: = `root`, started in `from`.
struct Engine {
  Engine(const std::string& root, const std::string& from)
      : system(sys::PosixSystem::Environment{{{"BV9_DRIVE_C", root}}, from}),
        toolkit(backend),
        settings(config::DefaultSettings()),
        p(settings, system, toolkit),
        dialogs(p) {
    settings.Overwrite = '1';
    paths::NoteCurrentDir(p);
  }
  sys::PosixSystem system;
  tk::HeadlessBackend backend{80, 25};
  tk::Toolkit toolkit;
  config::Settings settings;
  Program p;
  fileops::CopyDialogs dialogs;  // as the file commands run the engine
};

void Report(const char* what, double bytes, double ours, double cp, const char* anchor) {
  std::printf("%-28s bv9 %7.3f s %8.1f MB/s | %-6s %7.3f s %8.1f MB/s | ratio %.2fx\n", what,
              ours, bytes / ours / 1e6, anchor, cp, bytes / cp / 1e6, cp / ours);
}

void LargeFile(const std::string& work, const std::string& target, const char* label) {
  const std::string src = work + "/src", dst = target + "/bv9-copy-bench-dst";
  Shell("mkdir -p " + Quote(src) + " " + Quote(dst));
  const std::string big = src + "/big.bin";
  struct stat st {};
  if (::stat(big.c_str(), &st) != 0 || st.st_size != (1LL << 30)) {
    Shell("head -c 1073741824 /dev/urandom > " + Quote(big));
  }
  Shell("cat " + Quote(big) + " > /dev/null");
  // The copy keeps the source's host name; cp's goes under the short one.
  const std::string out = dst + "/BIG.BIN", ours = dst + "/big.bin";
  auto clear = [&] {
    ::unlink(out.c_str());
    ::unlink(ours.c_str());
  };
  // Drive C: is the root, so every directory on the host is on it.
  Engine engine("/", src);
  std::string dosDst;
  engine.system.DosPathOfHost(dst, dosDst);
  const auto [bv9, cp] = MediansOf(
      clear,
      [&] {
        fileops::CopyFile(engine.p, engine.dialogs, "BIG.BIN", dosDst + "\\BIG.BIN", 0x20);
        if (engine.p.state.dos.Failed) std::fprintf(stderr, "copy failed\n");
      },
      [&] { Shell("cp " + Quote(big) + " " + Quote(out)); });
  Report(label, 1 << 30, bv9, cp, "cp");
  clear();
  ::rmdir(dst.c_str());
}

void SmallFiles(const std::string& work) {
  const std::string src = work + "/small", dst = work + "/small-dst";
  Shell("mkdir -p " + Quote(src));
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    names.push_back(name);
    const std::string path = src + "/" + name;
    if (::access(path.c_str(), F_OK) != 0) {
      std::ofstream(path) << std::string(static_cast<std::size_t>(100 + (i * 37) % 8000), 'x');
    }
  }
  Shell("cat " + Quote(src) + "/* > /dev/null");
  auto clear = [&] { Shell("rm -rf " + Quote(dst) + " && mkdir " + Quote(dst)); };
  Engine engine("/", src);
  std::string dosDst;
  clear();
  engine.system.DosPathOfHost(dst, dosDst);
  double bytes = 0;
  for (const auto& n : names) {
    struct stat st {};
    ::stat((src + "/" + n).c_str(), &st);
    bytes += static_cast<double>(st.st_size);
  }
  const auto [ours, cp] = MediansOf(
      clear,
      [&] {
        // As a marked copy runs it: the two directories looked up once.
        engine.system.BeginCopyRun(dosDst + "\\");
        for (const auto& n : names) {
          fileops::CopyFile(engine.p, engine.dialogs, n, dosDst + "\\" + n, 0x20);
        }
        engine.system.EndCopyRun();
      },
      [&] { Shell("cp -p " + Quote(src) + "/* " + Quote(dst) + "/"); });
  Report("2,000 small files", bytes, ours, cp, "cp -p");
  Shell("rm -rf " + Quote(dst));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "/var/tmp/bv9-copy-bench";
  const std::string tmpfs = argc > 2 ? argv[2] : "/dev/shm";
  const std::string only = argc > 3 ? argv[3] : "";
  Shell("mkdir -p " + Quote(work));
  if (only.empty() || only == "large") {
    LargeFile(work, work, "1 GB ext4 -> ext4");
    LargeFile(work, tmpfs, "1 GB ext4 -> tmpfs");
  }
  if (only.empty() || only == "small") SmallFiles(work);
  return 0;
}
