// The questions a copy or move asks the user and the percentage of a long copy: the screen side
// of the copy engine, which the file commands hand to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fileops/copy_engine.h"

struct Program;

namespace fileops {

// Writes the held name of a marked copy's name list (CopyState) into the current window.
void ShowHeldName(Program& p);

// Asks, as the Overwrite setting says, whether an existing destination may be replaced.
// destinationStamp 0 means there is no destination. Offers "C" (overwrite all) while
// MultiFileRun is on; answering C sets Overwrite to "1", which the run's caller restores.
// Esc as the answer also clears NotAborted, so a marked run stops at its next CheckAbort.
bool OverwriteWarning(Program& p, uint32_t sourceStamp, uint32_t destinationStamp);
// The question itself, whatever the setting (the same keys and answer).
bool AskOverwrite(Program& p, uint32_t sourceStamp, uint32_t destinationStamp);

// Warns when `k` kilobytes may not fit on the destination's drive ("Copy" or "Move" as verb).
// True when the user chose to stop. Without a drive letter the free space last read is used.
bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k);

class CopyMeter;

// The engine's observer on the screen: the overwrite question as the setting says, Esc looked for
// during a copy, and a copy running longer than about half a second showing its percentage on
// the frame of the current window (the progress popup), without touching the popup's text.
class CopyDialogs final : public CopyObserver {
 public:
  explicit CopyDialogs(Program& p);
  ~CopyDialogs() override;
  CopyDialogs(const CopyDialogs&) = delete;
  CopyDialogs& operator=(const CopyDialogs&) = delete;

  bool MayReplace(uint32_t sourceStamp, uint32_t destinationStamp, bool placedByRun) override;
  void CopyStarts() override;
  bool CopyGoesOn(uint64_t done, uint64_t total) override;
  void CopyEnds() override;

 private:
  Program& p_;
  std::unique_ptr<CopyMeter> meter_;  // while a file's data are copied
};

}  // namespace fileops
