#include "fileops/copy_engine.h"

#include <algorithm>
#include <string_view>

#include "base/answers.h"
#include "base/limits.h"
#include "base/program.h"
#include "base/redraw.h"
#include "calls/dos_call.h"
#include "filelist/file_list.h"
#include "paths/disk_info.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {

namespace {

constexpr uint8_t kPlainFiles = 0;
constexpr uint8_t kSourceMode = sys::open_mode::kRead | sys::open_mode::kDenyWrite;
constexpr uint8_t kStopCode = 255;  // a failure with no code, never held for the report

constexpr int kWarningColumn = 5;  // right of the list window's edge
constexpr int kWarningRow = 14;
constexpr int kWarningWidth = 35;
constexpr int kWarningHeight = 8;
constexpr std::string_view kWarningTitle = "Overwrite Warning";

constexpr int kSpaceColumn = -10;  // left of the list window's edge
constexpr int kSpaceRow = 8;
constexpr int kSpaceWidth = 36;
constexpr int kSpaceHeight = 5;

// A copy shows how far it is once it has run this long, and redraws no more often than this.
constexpr uint64_t kMeterAfterMs = 500;
constexpr uint64_t kMeterEveryMs = 100;

std::string LastPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string Upper(std::string s) {
  nav::UpcaseStr(s);
  return s;
}

enum class Destination : uint8_t { kMissing, kExists, kSource };

// What `destination` is to the source: missing, another file, or the source itself by its text
// or by the host's identity (any alias, case, "." or "..", hard link, symlinked or bind-mounted
// directory). Missing counts only once the source is known to exist.
Destination Identify(Program& p, const std::string& source, const std::string& destination) {
  std::string inCurrent = p.state.CurrentPath;
  nav::AddBackslash(inCurrent);
  inCurrent += source;
  if (destination == source || destination == inCurrent) return Destination::kSource;
  bool same = false;
  switch (p.system.SameFile(source, destination, same)) {
    case sys::dos::kOk: return same ? Destination::kSource : Destination::kExists;
    case sys::dos::kFileNotFound: return Destination::kMissing;
    default: return Destination::kExists;
  }
}

// The destination a file keeps its long name under: the same directory with the source's host
// name, when the destination takes the source's own name. A copy to another name keeps that.
std::string LongDestination(const std::string& longName, const std::string& source,
                            const std::string& destination) {
  if (longName.empty() || longName == source) return destination;
  if (Upper(LastPart(destination)) != Upper(source)) return destination;
  return DirPart(destination) + longName;
}

// The source's long name, empty when it has none the program can write back.
std::string LongNameOf(Program& p, const std::string& source) {
  std::string longName;
  const sys::DosCode code = p.system.LongNameOf(source, longName);
  p.state.dos.LastDosError = code;
  return code == sys::dos::kOk ? longName : std::string();
}

// The percentage of a long copy, on the bottom frame of the current window (the progress
// popup), so that the popup's own text stays as it is. The frame is put back afterwards.
class CopyMeter {
 public:
  explicit CopyMeter(Program& p) : p_(p), start_(p.toolkit.Milliseconds()) {}
  ~CopyMeter() { Erase(); }
  CopyMeter(const CopyMeter&) = delete;
  CopyMeter& operator=(const CopyMeter&) = delete;

  void Show(uint64_t done, uint64_t total) {
    if (total == 0) return;
    const uint64_t now = p_.toolkit.Milliseconds();
    if (now - start_ < kMeterAfterMs || (shownAt_ != 0 && now - shownAt_ < kMeterEveryMs)) return;
    const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (percent == percent_) return;
    ShowHeldName(p_);  // a long copy shows its name
    tk::Toolkit& t = p_.toolkit;
    tk::WindowHandle window = t.Current();
    if (window == nullptr) return;
    const std::string text = " " + std::to_string(percent) + "% ";
    const int row = t.WindowTop(window) + t.WindowHeight(window);
    const int col = t.WindowLeft(window) + t.WindowWidth(window) - static_cast<int>(text.size()) - 1;
    if (col < t.WindowLeft(window) || row > t.Rows()) return;
    if (saved_.empty()) {
      row_ = row;
      col_ = col;
      for (int i = 0; i < static_cast<int>(text.size()) + 1; ++i) {
        saved_.push_back(t.screen().at(col + i, row));
      }
    }
    // Right-aligned against the frame's corner, whatever the width of the figure.
    const int at = col_ + static_cast<int>(saved_.size()) - static_cast<int>(text.size());
    if (at < col_) return;
    for (int i = col_; i < at; ++i) {
      const tk::Cell& cell = saved_[static_cast<std::size_t>(i - col_)];
      t.FastWrite(std::string(1, static_cast<char>(cell.ch)), row_, i, cell.attr);
    }
    t.FastWrite(text, row_, at, saved_.front().attr);
    t.Flush(true);
    percent_ = percent;
    shownAt_ = now;
  }

 private:
  void Erase() {
    if (saved_.empty() || p_.toolkit.Current() == nullptr) return;
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      p_.toolkit.FastWrite(std::string(1, static_cast<char>(saved_[i].ch)), row_,
                           col_ + static_cast<int>(i), saved_[i].attr);
    }
  }

  Program& p_;
  uint64_t start_;
  uint64_t shownAt_ = 0;
  int percent_ = -1;
  int row_ = 0, col_ = 0;
  std::vector<tk::Cell> saved_;
};

enum class Replace : uint8_t { kAsk, kAgreed };

// The overwrite question for what a copy or move found. A file this run has put there itself is
// another source of the same name (two that differ only in case, where the destination folds
// case): its replacement is always asked, whatever the setting.
bool MayReplace(Program& p, uint32_t sourceStamp, const sys::CopyTarget& found) {
  if (found.placedByRun) return AskOverwrite(p, sourceStamp, found.stamp);
  return OverwriteWarning(p, sourceStamp, found.stamp);
}

// The copy itself. `durable`: data and directory entry are on disk before it returns, as a move
// needs before it deletes the source, and a source changed since it was opened fails it.
void CopyOne(Program& p, const std::string& sourceIn, const std::string& destinationIn,
             uint8_t attributes, Replace replace, bool durable) {
  const std::string& source = sourceIn;
  std::string destination = destinationIn;
  nav::CollapseBackslashes(destination);
  if (source.size() > kMaxPathLength || destination.size() > kMaxPathLength) {
    RecordCall(p, fn::kOpen, sys::dos::kPathNotFound);
    return;
  }
  std::string inCurrent = p.state.CurrentPath;
  nav::AddBackslash(inCurrent);
  if (destination == source || destination == inCurrent + source) return;

  // Reading the source does it no harm, and its handle answers the questions below without
  // looking it up again.
  const sys::Handle in = OpenFile(p, source, kSourceMode);
  if (p.state.dos.Failed) return;
  auto closeSource = [&] { p.system.CloseFile(in); };
  // The system services apply the long-name step: written as the source's own name, the copy
  // takes the source's host name, also one the code page cannot hold.
  sys::CopyTarget found;
  if (p.system.ExamineCopyTarget(in, destination, found) != sys::dos::kOk) found = {};
  if (found.isSource) return closeSource();
  if (replace == Replace::kAsk && found.exists) {
    // Only the question needs the source's stamp.
    uint32_t stamp = 0;
    RecordCall(p, fn::kFileStamp, p.system.GetFileStamp(in, stamp));
    if (p.state.dos.Failed || !MayReplace(p, stamp, found)) return closeSource();
  }

  const std::string& target = destination;
  sys::Handle out = 0;
  sys::DosCode code = p.system.CreateStaged(target, out);
  RecordCall(p, fn::kCreate, code);
  if (p.state.dos.Failed) return closeSource();

  {
    CopyMeter meter(p);
    code = p.system.CopyData(in, out, [&](uint64_t done, uint64_t total) {
      meter.Show(done, total);
      // A file done in one piece is left to the caller's check between files.
      return done >= total || !core::CheckAbort(p);
    });
  }
  if (code == sys::dos::kOk) {
    // Metadata the destination's file system cannot keep does not fail the copy.
    (void)p.system.CopyHostMetadata(in, out);
    code = p.system.CommitStaged(out, target, attributes, durable);
    if (code == sys::dos::kDiskFull) {
      RecordCall(p, fn::kWrite, code::kDiskFull);
    } else {
      RecordCall(p, fn::kClose, code);
    }
    if (durable && !p.state.dos.Failed) {
      // A source written to during the copy is not the file copied: the move keeps it.
      bool unchanged = false;
      code = p.system.UnchangedSinceOpen(in, unchanged);
      if (code != sys::dos::kOk || !unchanged) {
        RecordCall(p, fn::kDelete, code != sys::dos::kOk ? code : sys::dos::kSharingViolation);
      }
    }
  } else {
    p.system.CloseFile(out);  // removes the staged file
    if (code == sys::dos::kStopped) {
      // The user stopped it: nothing to report, but a move must not delete its source.
      QuietSection quiet(p);
      RecordResult(p, kStopCode);
    } else if (code == sys::dos::kDiskFull) {
      RecordCall(p, fn::kWrite, code::kDiskFull);
    } else {
      RecordCall(p, code == sys::dos::kReadFault || code == sys::dos::kAccessDenied ? fn::kRead
                                                                                   : fn::kWrite,
                 code);
    }
  }
  closeSource();
  core::RequestRedraw(p, core::kRedrawDisk);
}

}  // namespace

void DeleteListEntry(Program& p, int index) {
  DeletePath(p, p.state.list.entries[static_cast<std::size_t>(index)].name.str());
  if (p.state.dos.Failed) return;
  filelist::RemoveEntry(p, index);
  core::RequestRedraw(p, core::kRedrawDisk);
}

uint32_t FindFirstStamp(Program& p, const std::string& path) {
  sys::FindData found;
  const sys::DosCode code = p.system.FindFirst(path, kPlainFiles, found);
  p.state.dos.LastDosError = code;
  return code == sys::dos::kOk ? found.stamp : 0;
}

void ShowHeldName(Program& p) {
  CopyState& copy = p.state.copy;
  if (copy.heldName.empty()) return;
  ui::HiWrite(p, copy.heldName);
  copy.heldName.clear();
  copy.nameShown = true;
}

bool OverwriteWarning(Program& p, uint32_t sourceStamp, uint32_t destinationStamp) {
  const char mode = p.settings.Overwrite;
  // Packed stamps compare as unsigned: 2044 and later have the top bit set.
  if (mode == overwrite::kNever || destinationStamp == 0) return true;
  if (mode != overwrite::kAlways && sourceStamp >= destinationStamp) return true;
  return AskOverwrite(p, sourceStamp, destinationStamp);
}

bool AskOverwrite(Program& p, uint32_t sourceStamp, uint32_t destinationStamp) {
  const uint32_t s = sourceStamp, d = destinationStamp;
  ShowHeldName(p);  // the file asked about is on the list

  const bool multi = p.state.copy.MultiFileRun;
  const ui::Quadruple remembered = p.state.ui.currentQuad;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kWarningColumn, kWarningRow, kWarningWidth,
                kWarningHeight + (multi ? 1 : 0), kWarningTitle);
  p.toolkit.WriteLn();
  ui::HiWriteLn(p, " You are about to overwrite an");
  ui::HiWriteLn(p, " existing file! The source file");
  if (s == d) {
    ui::HiWriteLn(p, " has the|Same Date|as the");
    ui::HiWritePara(p, " destination file.");
  } else if (s > d) {
    ui::HiWriteLn(p, " is|Newer|than the destination");
    ui::HiWritePara(p, " file.");
  } else {
    ui::HiWriteLn(p, " is|Older|than the destination");
    ui::HiWritePara(p, " file.");
  }
  ui::HiWriteLn(p, "| A|- Don't OverWrite the File");
  ui::HiWrite(p, "| B|- OverWrite the File");
  if (multi) {
    p.toolkit.WriteLn();
    ui::HiWrite(p, "| C|- OverWrite all Files");
  }
  core::KeyCode key;
  std::optional<bool> overwrites;
  do {
    key = core::ReadCommandKey(p);
    overwrites = core::OverwriteAnswer(key);
  } while (!overwrites);
  ui::CloseWindow(p, popup);
  p.state.ui.currentQuad = remembered;
  if (multi && key == 'C') p.settings.Overwrite = overwrite::kNever;
  return *overwrites;
}

void CopyFile(Program& p, const std::string& source, const std::string& destination,
              uint8_t attributes) {
  CopyOne(p, source, destination, attributes, Replace::kAsk, false);
}

bool MoveFile(Program& p, const std::string& destinationIn, int index) {
  std::string destination = destinationIn;
  nav::CollapseBackslashes(destination);
  const filelist::FileEntry entry = p.state.list.entries[static_cast<std::size_t>(index)];
  const std::string name = entry.name.str();
  if (destination.size() > kMaxPathLength) {
    RecordCall(p, fn::kRename, sys::dos::kPathNotFound);
    return false;
  }
  // Checked before any rename or copy: a bind mount makes the rename fail as across devices.
  Destination found = Identify(p, name, destination);
  if (found == Destination::kSource) return false;
  std::string target = LongDestination(LongNameOf(p, name), name, destination);
  // A name the code page cannot hold stays the alias here; the system services then look for the
  // source's host name, not for whatever else has that alias there.
  sys::CopyTarget there;
  if (p.system.ExamineMoveTarget(name, target, there) != sys::dos::kOk) there = {};
  if (there.isSource) return false;

  if (there.exists && !MayReplace(p, entry.stamp, there)) return false;

  sys::DosCode code;
  {
    // The rename replaces an existing destination in one step, so it is never deleted first.
    QuietSection quiet(p);
    code = p.system.RenameReplacing(name, target);
    if (code == sys::dos::kPathNotFound && target != destination) {
      target = destination;
      code = p.system.RenameReplacing(name, target);
    }
    uint8_t attributes = 0;
    if (code == sys::dos::kAccessDenied && p.system.GetAttributes(name, attributes) == 0 &&
        (attributes & sys::attr::kReadOnly) != 0 &&
        p.system.SetAttributes(name, attributes & ~sys::attr::kReadOnly) == 0) {
      // A read-only file moves as it is: cleared for the rename, set again where it ends up.
      code = p.system.RenameReplacing(name, target);
      p.system.SetAttributes(code == sys::dos::kOk ? target : name, attributes);
    }
    RecordCall(p, fn::kRename, code);
  }
  if (code == sys::dos::kOk) {
    filelist::RemoveEntry(p, index);
    core::RequestRedraw(p, core::kRedrawDisk);
    return true;
  }

  // Another drive or file system: copy to disk for good, and only then delete the source.
  CopyOne(p, name, target, entry.attr, Replace::kAgreed, true);
  // Printed, not moved: the printer keeps nothing, so the source stays.
  if (p.state.dos.Failed || there.isPrinter) return false;
  DeleteListEntry(p, index);
  return !p.state.dos.Failed;
}

bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k) {
  const std::string shownVerb = verb.substr(0, kMaxPathLength);
  const std::string path = destination.substr(0, kMaxPathLength);
  if (path.size() >= 2 && path[1] == ':') nav::GetDiskFigures(p, path.substr(0, 2));
  const double freeK = p.state.disk.free / 1024.0;
  if (static_cast<double>(k) <= freeK) return false;

  const auto roundedFree = static_cast<int64_t>(freeK + 0.5);
  const std::string figures = " " + std::to_string(k) + "k Marked " +
                              std::to_string(roundedFree) + "k on Destination.";
  // Figures of many gigabytes widen the box rather than run over its frame.
  const int width = std::max<int>(kSpaceWidth, static_cast<int>(figures.size()) + 2);
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, p.state.core.listRightEdge + kSpaceColumn, kSpaceRow, width,
                kSpaceHeight, "");
  tk::Toolkit& t = p.toolkit;
  t.TextAttr = p.state.ui.live.subHi;
  t.Write(figures);
  t.WriteLn();
  t.WriteLn();
  t.Write(" You may not have Enough Room.");
  t.WriteLn();
  const uint8_t answer = ui::AskYesNo(p, "| Want to " + shownVerb + " Anyway");
  ui::CloseWindow(p, popup);
  ui::UseMainQuadruple(p);
  return answer != 'Y';
}

}  // namespace fileops
