#include "ui/line_input.h"

#include <algorithm>
#include <array>

#include "base/answers.h"
#include "base/limits.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

namespace {

namespace key = core::key;

constexpr int kAnswerDelayMs = 200;
constexpr std::string_view kYesNoSuffix = "? (Y/N) ";

// Date and time fields keep their separators at these positions.
constexpr int kSeparator1 = 3;
constexpr int kSeparator2 = 6;

bool IsEndingKey(core::KeyCode k) {
  static constexpr std::array<core::KeyCode, 13> kSingles = {
      key::kTab,  key::kEnter, key::kEsc,      key::kUp,     key::kDown,  key::kHome, key::kEnd,
      key::kPgUp, key::kPgDn,  key::kCtrlHome, key::kCtrlEnd, key::kCtrlW, key::kCtrlZ};
  if (k >= key::kF1 && k <= key::kF9) return true;  // F10 is not one
  if (k >= key::kAltF1 && k <= key::kShiftF1 + 9) return true;
  return std::find(kSingles.begin(), kSingles.end(), k) != kSingles.end();
}

// One field being edited: the buffer padded to the width and the cursor within it.
class Field {
 public:
  Field(Program& p, std::string text, int width)
      : p_(p), t_(p.toolkit), width_(width), col_(t_.WhereX()), row_(t_.WhereY()) {
    text.resize(std::min<std::size_t>(text.size(), kMaxTextLength));
    // Held at the field width from the start, so the first drawing stays inside the field.
    text.resize(width_, ' ');
    buffer_ = std::move(text);
  }

  int pos() const { return pos_; }
  const std::string& buffer() const { return buffer_; }
  bool movedRight = true;

  void MoveTo(int n) {
    buffer_.resize(width_, ' ');
    if (p_.state.ui.fixedField && (n == kSeparator1 || n == kSeparator2)) {
      n = movedRight ? n + 1 : n - 1;
    }
    if (n < 1) n = 1;
    if (n > pos_) {
      const int last = std::min(n - 1, width_);
      t_.Write(std::string_view(buffer_).substr(pos_ - 1, last - pos_ + 1));
    } else if (n < pos_) {
      t_.Write(std::string(pos_ - n, '\b'));
    }
    if (n > width_) {
      t_.Write("\b");
      n = width_;
    }
    pos_ = n;
  }

  void Draw() {
    t_.GotoXY(col_, row_);
    FastWriteAtCursor(p_, buffer_);
    t_.GotoXY(col_ + pos_ - 1, row_);
  }

  void Insert(char c) {
    buffer_.erase(width_ - 1, 1);
    buffer_.insert(pos_ - 1, 1, c);
    MoveTo(pos_ + 1);
    Draw();
  }

  void Overtype(char c) {
    buffer_[pos_ - 1] = c;
    MoveTo(pos_ + 1);
  }

  void Delete() {
    buffer_.erase(pos_ - 1, 1);
    buffer_.resize(width_, ' ');
    Draw();
  }

  void Clear() {
    buffer_.assign(width_, ' ');
    MoveTo(1);
    Draw();
  }

  void EndOfText() {
    const std::size_t last = buffer_.find_last_not_of(' ');
    MoveTo(last == std::string::npos ? 1 : static_cast<int>(last) + 2);
    p_.state.ui.startAtEnd = false;
  }

 private:
  Program& p_;
  tk::Toolkit& t_;
  int width_;
  int col_;
  int row_;
  int pos_ = 1;
  std::string buffer_;
};

}  // namespace

std::string EditLine(Program& p, std::string text, uint8_t width) {
  UiState& ui = p.state.ui;
  const int w = std::clamp<int>(width, 1, static_cast<int>(kMaxTextLength));
  Field field(p, std::move(text), w);
  ui.lineEdited = false;
  p.state.keys.lineInput = true;
  field.Draw();
  SetCursorVisible(p, 1);

  for (;;) {
    core::KeyCode k = ui.startAtEnd ? key::kCtrlRight : core::ReadCommandKey(p);
    if (ui.fixedField) {
      if (k == key::kBackspace) k = key::kLeft;
      if (k == key::kIns || k == key::kDel) k = key::kNone;
    }
    field.movedRight = k != key::kLeft;
    if ((k >= 32 && k <= 127) || k == key::kBackspace || (!ui.fixedField && k == key::kDel) ||
        k == key::kCtrlY) {
      ui.lineEdited = true;
    }
    if (k >= 32 && k <= 127) {
      if (p.settings.InsertMode) {
        field.Insert(static_cast<char>(k));
      } else {
        field.Overtype(static_cast<char>(k));
      }
      continue;
    }
    if (k == key::kBackspace) {
      field.MoveTo(field.pos() - 1);
      field.Delete();
      continue;
    }
    if (ui.homeEndMode) {
      if (k == key::kEnd) k = key::kCtrlRight;
      if (k == key::kHome) k = key::kCtrlLeft;
    }
    if (IsEndingKey(k)) break;
    switch (k) {
      case key::kLeft: field.MoveTo(field.pos() - 1); break;
      case key::kRight: field.MoveTo(field.pos() + 1); break;
      case key::kCtrlLeft: field.MoveTo(1); break;
      case key::kCtrlRight: field.EndOfText(); break;
      case key::kIns: p.settings.InsertMode = p.settings.InsertMode ? 0 : 1; break;
      case key::kDel: field.Delete(); break;
      case key::kCtrlY: field.Clear(); break;
      default: break;  // F10 and every other key are ignored
    }
  }

  field.MoveTo(1);
  std::string result = field.buffer();
  const std::size_t last = result.find_last_not_of(' ');
  result.resize(last == std::string::npos ? 0 : last + 1);
  SetCursorVisible(p, 0);
  p.state.keys.lineInput = false;
  ui.homeEndMode = false;
  return result;
}

uint8_t AskYesNo(Program& p, std::string_view prompt) {
  if (prompt.size() > kMaxTextLength) prompt = prompt.substr(0, kMaxTextLength);
  HiWrite(p, std::string(prompt) + std::string(kYesNoSuffix));
  core::KeyCode answer;
  for (;;) {
    answer = core::ReadPromptKey(p);
    if (core::AnswersYes(answer)) answer = 'Y';
    if (answer == 'Y' || answer == 'N' || answer == key::kEsc) break;
  }
  p.toolkit.Write(answer == 'Y' ? "Y" : "N");
  p.toolkit.Delay(kAnswerDelayMs);
  p.toolkit.ClrScr();
  return answer;
}

}  // namespace ui
