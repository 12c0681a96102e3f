// The function-key file on any bytes: the table stays within its slots and lengths, and the
// built-in run rule for programs still comes first.
#include <cstdint>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "base/state.h"
#include "exec/fkey_table.h"
#include "fuzz/fuzz_program.h"
#include "paths/dir_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& tp = fuzzing::SharedProgram();
  Program& p = tp.p;
  // Rules are looked up for an entry of the listed directory, as the program only ever does;
  // with no directory listed, no mask could hold in it.
  static const bool listed = (paths::NoteCurrentDir(p), true);
  (void)listed;
  tp.settings = config::DefaultSettings();
  {
    std::ofstream out(tp.tree.Path("WORK/BV9.SET"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  exec::LoadFKeyTable(p);
  const exec::FKeyTable& table = p.state.exec.fkeys;
  fuzzing::Require(table.slots.size() == exec::kSlotCount + 1, "the slots grew");
  fuzzing::Require(table.poolUsed <= exec::kPoolBytes, "the pool overflowed");
  fuzzing::Require(table.nextRule <= exec::kSlotCount + 1, "a rule past the last slot");
  for (int slot = 1; slot <= exec::kSlotCount; ++slot) {
    fuzzing::Require(table.slots[slot].size() <= 80, "a text longer than 80", table.slots[slot]);
  }
  const std::string run = exec::FindRule(p, "A.EXE", "RUN");
  fuzzing::Require(run.find("{File Wait}") != std::string::npos, "the built-in rule lost", run);
  p.state.dos = {};
  return 0;
}
