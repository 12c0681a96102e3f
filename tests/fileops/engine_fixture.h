// The copy engine's test fixture, shared by the engine's tests and its dialogs' tests: drive C:
// on a fresh tree, the main screen, the list of its root, and the dialogs the file commands hand
// to the engine.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/program.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "fileops/copy_dialogs.h"
#include "paths/dir_stack.h"
#include "platform/system.h"
#include "posix/posix_system.h"
#include "support/host_files.h"
#include "support/shot_backend.h"
#include "support/temp_tree.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {

using testing_support::ChecksumOf;
using testing_support::ExfatImage;
using testing_support::FileChecksum;
using testing_support::HostExists;
using testing_support::HostNames;
using testing_support::HostStat;
using testing_support::PatternBytes;
using testing_support::SmallTmpfs;

constexpr time_t kOld = 1'000'000'000;  // 2001
constexpr time_t kNew = 1'300'000'000;  // 2011
constexpr time_t kFar = 2'524'608'000;  // 2050: its packed stamp has the top bit set
constexpr uint32_t kStamp2025 = 0x5A210000, kStamp2050 = 0x8C210000;

// Time moves on by a step at every look at the keyboard, as it does during a real copy.
struct TickingBackend : testing_support::ShotBackend {
  bool KeyAvailable() override {
    clockMs += tick;
    if (onKeyLook) std::exchange(onKeyLook, nullptr)();
    return ShotBackend::KeyAvailable();
  }
  void Present(const tk::Screen& screen, int col, int row, bool visible) override {
    ShotBackend::Present(screen, col, row, visible);
    presented.push_back(screen);
  }
  uint64_t tick = 0;
  std::vector<tk::Screen> presented;
  std::function<void()> onKeyLook;  // runs once, at the next look at the keyboard
};

// The system services with one step made to fail, as a disk or a file system can.
struct FaultySystem : sys::PosixSystem {
  using sys::PosixSystem::PosixSystem;
  sys::DosCode CopyData(sys::Handle source, sys::Handle target,
                        const sys::CopyProgress& progress) override {
    return dataFault != 0 ? dataFault : sys::PosixSystem::CopyData(source, target, progress);
  }
  sys::DosCode CommitStaged(sys::Handle staged, const std::string& destination,
                            uint8_t attributes, bool flush) override {
    if (commitFault == 0) {
      return sys::PosixSystem::CommitStaged(staged, destination, attributes, flush);
    }
    CloseFile(staged);
    return commitFault;
  }
  sys::DosCode dataFault = 0, commitFault = 0;
};

// Drive C: on a fresh tree, the main screen, the list of its root read in name order; drive D:
// optionally on a file system of its own.
struct EngineTest : ::testing::Test {
  testing_support::TempTree tree;
  std::unique_ptr<SmallTmpfs> other;
  std::unique_ptr<ExfatImage> exfat;
  std::unique_ptr<FaultySystem> system;
  TickingBackend backend;
  tk::Toolkit toolkit{backend};
  config::Settings settings = config::DefaultSettings();
  std::unique_ptr<Program> program;
  std::unique_ptr<CopyDialogs> dialogs;  // as the file commands run the engine

  void SetUp() override {
    tree.Dir("dst");
    settings.Order = '1';
  }
  // Drive D: on a tmpfs of `bytes`; false (after a message) where mounting is refused.
  bool MountOther(std::size_t bytes) {
    other = std::make_unique<SmallTmpfs>(tree.root() + "-d", bytes);
    if (!other->ok()) std::fprintf(stderr, "skipped: %s\n", other->why().c_str());
    return other->ok();
  }
  // Drive D: on exFAT, which folds case; false (after a message) where it cannot be mounted.
  bool MountExfat() {
    exfat = std::make_unique<ExfatImage>(tree.root() + "-x", 8 << 20);
    if (!exfat->ok()) std::fprintf(stderr, "skipped: %s\n", exfat->why().c_str());
    return exfat->ok();
  }
  Program& Start() {
    std::map<std::string, std::string> vars{{"BV9_DRIVE_C", tree.root()},
                                            {"BV9_PRN", tree.root() + "-printed"}};
    if (other) vars.emplace("BV9_DRIVE_D", other->path());
    if (exfat) vars.emplace("BV9_DRIVE_D", exfat->path());
    system = std::make_unique<FaultySystem>(sys::PosixSystem::Environment{vars, tree.root()});
    system->SetTerminalControl(&backend);
    program = std::make_unique<Program>(settings, *system, toolkit);
    Program& p = *program;
    dialogs = std::make_unique<CopyDialogs>(p);
    p.state.keys.upcase = true;
    paths::NoteCurrentDir(p);
    filelist::BuildMainScreen(p);
    filelist::RefreshList(p, false);
    return p;
  }
  ~EngineTest() override {
    dialogs.reset();
    program.reset();
    system.reset();
    ::unlink((tree.root() + "-printed").c_str());
    if (other) {
      other.reset();
      ::rmdir((tree.root() + "-d").c_str());
    }
    exfat.reset();
  }
  Program& P() { return *program; }
  CopyDialogs& Dialogs() { return *dialogs; }
  int IndexOf(const std::string& name) {
    for (int i = 1; i <= P().state.list.count; ++i) {
      if (P().state.list.entries[i].name.str() == name) return i;
    }
    return 0;
  }
  std::string Screen(const tk::Screen& s) {
    std::string text;
    for (int row = 1; row <= s.rows; ++row) text += backend.RowText(s, row) + "\n";
    return text;
  }
  std::string LastQuestion() { return backend.shots.empty() ? "" : Screen(backend.shots.back()); }
  void Keys(const std::string& keys) { backend.PushChars(keys); }
  const DosStatus& Dos() { return P().state.dos; }
};

}  // namespace fileops
