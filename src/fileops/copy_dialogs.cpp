#include "fileops/copy_dialogs.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/answers.h"
#include "base/limits.h"
#include "base/program.h"
#include "paths/disk_info.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace fileops {

namespace {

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

}  // namespace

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
  if (mode == config::overwrite::kNever || destinationStamp == 0) return true;
  if (mode != config::overwrite::kAlways && sourceStamp >= destinationStamp) return true;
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
    key = ui::ReadCommandKey(p);
    overwrites = core::OverwriteAnswer(key);
  } while (!overwrites);
  ui::CloseWindow(p, popup);
  p.state.ui.currentQuad = remembered;
  if (multi && key == 'C') p.settings.Overwrite = config::overwrite::kNever;
  return *overwrites;
}

bool SpaceCheck(Program& p, const std::string& verb, const std::string& destination, int64_t k) {
  const std::string shownVerb = verb.substr(0, kMaxTextLength);
  const std::string path = destination.substr(0, kMaxPathLength);
  if (path.size() >= 2 && path[1] == ':') paths::GetDiskFigures(p, path.substr(0, 2));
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

CopyDialogs::CopyDialogs(Program& p) : p_(p) {}
CopyDialogs::~CopyDialogs() = default;

// A file this run has put there itself is another source of the same name (two that differ only
// in case, where the destination folds case): its replacement is always asked, whatever the
// setting.
bool CopyDialogs::MayReplace(uint32_t sourceStamp, uint32_t destinationStamp, bool placedByRun) {
  if (placedByRun) return AskOverwrite(p_, sourceStamp, destinationStamp);
  return OverwriteWarning(p_, sourceStamp, destinationStamp);
}

void CopyDialogs::CopyStarts() { meter_ = std::make_unique<CopyMeter>(p_); }

bool CopyDialogs::CopyGoesOn(uint64_t done, uint64_t total) {
  if (meter_ != nullptr) meter_->Show(done, total);
  // A file done in one piece is left to the caller's check between files.
  return done >= total || !ui::CheckAbort(p_);
}

void CopyDialogs::CopyEnds() { meter_.reset(); }

}  // namespace fileops
