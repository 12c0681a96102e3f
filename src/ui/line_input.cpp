#include "ui/line_input.h"

#include <algorithm>
#include <array>

#include "base/answers.h"
#include "base/cp437.h"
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
  // One comparison covers the Alt, Ctrl and Shift function keys, so kAltF1 must stay the lowest of
  // these codes and Shift-F10 the highest.
  if (k >= key::kAltF1 && k <= key::kShiftF1 + 9) return true;
  return std::find(kSingles.begin(), kSingles.end(), k) != kSingles.end();
}

// What the units of a field are: code page bytes, or the characters of a host name.
enum class Units { kBytes, kHost };

// A byte that is not part of well-formed UTF-8 is held as a unit of its own, so that a name the
// user does not touch there comes back byte for byte.
constexpr char32_t kRawByte = 0xDC00;
constexpr uint8_t kStandIn = 0xFE;  // a cell for a character the screen cannot show

std::u32string DecodeHost(const std::string& bytes) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t ch = 0;
    out += cp437::NextUtf8(bytes, i, ch) ? ch : kRawByte + ch;
  }
  return out;
}

void AppendHost(std::string& out, char32_t u) {
  if (u >= kRawByte + 0x80 && u <= kRawByte + 0xFF) {
    out += static_cast<char>(u - kRawByte);
  } else {
    cp437::AppendUtf8(out, u);
  }
}

std::u32string Trimmed(const std::u32string& units) {
  const std::size_t last = units.find_last_not_of(U' ');
  return last == std::u32string::npos ? std::u32string() : units.substr(0, last + 1);
}

// One field being edited: the buffer padded to the field's capacity, the cursor within it, and
// the part of it the screen shows.
class Field {
 public:
  Field(Program& p, std::u32string text, int width, int capacity, Units units)
      : p_(p), t_(p.toolkit), units_(units), width_(width), capacity_(std::max(capacity, width)),
        col_(t_.WhereX()), row_(t_.WhereY()) {
    text.resize(std::min<std::size_t>(text.size(), capacity_));
    text.resize(capacity_, U' ');
    buffer_ = std::move(text);
    // A host name may be longer in bytes than the field holds: it keeps what fits.
    while (!Fits()) buffer_[Trimmed(buffer_).size() - 1] = U' ';
  }

  int pos() const { return pos_; }
  std::u32string Text() const { return Trimmed(buffer_); }
  bool BeginsAsHostPath() const {
    for (const char32_t* start : {U"/", U"~", U"./", U"../"}) {
      if (buffer_.rfind(start, 0) == 0) return true;
    }
    return false;
  }
  bool movedRight = true;

  void MoveTo(int n) {
    if (p_.state.ui.fixedField && (n == kSeparator1 || n == kSeparator2)) {
      n = movedRight ? n + 1 : n - 1;
    }
    pos_ = std::clamp(n, 1, capacity_);
    // The cursor stays in view: the shown part follows it by the least.
    first_ = std::clamp(first_, pos_ - width_, pos_ - 1);
    Draw();
  }

  void Draw() {
    std::string cells;
    for (int i = 0; i < width_; ++i) cells += Cell(buffer_[first_ + i]);
    t_.GotoXY(col_, row_);
    FastWriteAtCursor(p_, cells);
    t_.GotoXY(col_ + pos_ - 1 - first_, row_);
  }

  void Insert(char32_t c) {
    const std::u32string before = buffer_;
    buffer_.erase(capacity_ - 1, 1);
    buffer_.insert(pos_ - 1, 1, c);
    Keep(before);
  }

  void Overtype(char32_t c) {
    const std::u32string before = buffer_;
    buffer_[pos_ - 1] = c;
    Keep(before);
  }

  void Delete() {
    buffer_.erase(pos_ - 1, 1);
    buffer_.resize(capacity_, U' ');
    Draw();
  }

  void Clear() {
    buffer_.assign(capacity_, U' ');
    MoveTo(1);
  }

  void EndOfText() {
    MoveTo(static_cast<int>(Trimmed(buffer_).size()) + 1);
    p_.state.ui.startAtEnd = false;
  }

 private:
  // A typed character stands when the text still fits; a host name too long is not taken.
  void Keep(const std::u32string& before) {
    if (!Fits()) {
      buffer_ = before;
      return;
    }
    MoveTo(pos_ + 1);
  }

  bool Fits() const {
    if (units_ == Units::kBytes) return true;
    std::string bytes;
    for (char32_t u : Trimmed(buffer_)) AppendHost(bytes, u);
    return bytes.size() <= kMaxHostName;
  }

  char Cell(char32_t u) const {
    if (units_ == Units::kBytes) return static_cast<char>(u);
    if (u >= 0x20 && u < 0x7F) return static_cast<char>(u);
    const int byte = u >= 0x80 && u < kRawByte ? cp437::FromUnicode(u) : -1;
    return static_cast<char>(byte >= 0x80 ? byte : kStandIn);
  }

  Program& p_;
  tk::Toolkit& t_;
  Units units_;
  int width_;
  int capacity_;
  int col_;
  int row_;
  int pos_ = 1;
  int first_ = 0;  // the first unit shown
  std::u32string buffer_;
};

// The character a key types into the field, or 0.
char32_t TypedCharacter(Program& p, core::KeyCode k, Units units) {
  if (units == Units::kBytes) return k >= 32 && k <= 127 ? k : 0;
  // A host name holds no DEL; beyond ASCII, what the key reader took from the terminal.
  if (k >= 32 && k < 127) return k;
  if (k == key::kNone) return p.state.keys.typed;
  return 0;
}

std::u32string Edit(Program& p, std::u32string text, int width, int capacity, Units units) {
  UiState& ui = p.state.ui;
  Field field(p, std::move(text), width, capacity, units);
  ui.lineEdited = false;
  p.state.keys.lineInput = true;
  field.Draw();
  SetCursorVisible(p, 1);

  for (;;) {
    core::KeyCode k = ui.startAtEnd ? key::kCtrlRight : ui::ReadCommandKey(p);
    if (ui.fixedField) {
      if (k == key::kBackspace) k = key::kLeft;
      if (k == key::kIns || k == key::kDel) k = key::kNone;
    }
    field.movedRight = k != key::kLeft;
    char32_t typed = ui.startAtEnd ? 0 : TypedCharacter(p, k, units);
    if (ui.hostPathField && typed >= U'a' && typed <= U'z' && !field.BeginsAsHostPath()) {
      typed -= U'a' - U'A';
    }
    if (typed != 0 || k == key::kBackspace || (!ui.fixedField && k == key::kDel) ||
        k == key::kCtrlY) {
      ui.lineEdited = true;
    }
    if (typed != 0) {
      if (p.settings.InsertMode) {
        field.Insert(typed);
      } else {
        field.Overtype(typed);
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
  SetCursorVisible(p, 0);
  p.state.keys.lineInput = false;
  ui.homeEndMode = false;
  return field.Text();
}

}  // namespace

std::string EditLine(Program& p, std::string text, uint8_t width, std::size_t capacity) {
  const int w = std::clamp<int>(width, 1, static_cast<int>(kMaxTextLength));
  const int room =
      std::clamp<int>(static_cast<int>(capacity), w, static_cast<int>(kMaxTextLength));
  std::u32string units;
  for (char c : text) units += static_cast<char32_t>(static_cast<uint8_t>(c));
  const bool upcase = p.state.keys.upcase;
  if (p.state.ui.hostPathField) p.state.keys.upcase = false;
  const std::u32string edited = Edit(p, std::move(units), w, room, Units::kBytes);
  p.state.keys.upcase = upcase;
  std::string result;
  for (char32_t u : edited) result += static_cast<char>(u);
  return result;
}

std::string EditHostName(Program& p, const std::string& name, uint8_t width) {
  const int w = std::clamp<int>(width, 1, static_cast<int>(kMaxTextLength));
  // Letters are what the name holds, not commands: no upper-casing here.
  const bool upcase = p.state.keys.upcase;
  p.state.keys.upcase = false;
  const std::u32string edited =
      Edit(p, DecodeHost(name), w, static_cast<int>(kMaxHostName), Units::kHost);
  p.state.keys.upcase = upcase;
  std::string result;
  for (char32_t u : edited) AppendHost(result, u);
  return result;
}

uint8_t AskYesNo(Program& p, std::string_view prompt) {
  if (prompt.size() > kMaxTextLength) prompt = prompt.substr(0, kMaxTextLength);
  HiWrite(p, std::string(prompt) + std::string(kYesNoSuffix));
  core::KeyCode answer;
  for (;;) {
    answer = ui::ReadPromptKey(p);
    if (core::AnswersYes(answer)) answer = 'Y';
    if (answer == 'Y' || answer == 'N' || answer == key::kEsc) break;
  }
  p.toolkit.Write(answer == 'Y' ? "Y" : "N");
  p.toolkit.Delay(kAnswerDelayMs);
  p.toolkit.ClrScr();
  return answer;
}

}  // namespace ui
