#include "view/viewer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/program.h"
#include "calls/dos_call.h"
#include "platform/system.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"
#include "view/help_topics.h"
#include "view/viewer_text.h"

namespace view {

namespace {

namespace key = core::key;

constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kUpperHalfBlock = 223;
constexpr uint8_t kLowerHalfBlock = 220;
constexpr uint8_t kMonoText = 7;
constexpr uint8_t kMonoHeader = 112;
constexpr int kKeysPerRedraw = 10;
constexpr int kBlankPadding = 248;
constexpr int kEmptyFileDelayMs = 2000;
constexpr char kFormFeed = '\f';

constexpr std::string_view kLoading = "| Loading ... ";
constexpr std::string_view kEmptyFile = "File is Empty!";
constexpr std::string_view kEscToExit = "ESC to Exit";
constexpr std::string_view kReadyToPrint = "| Are you ready to print";
constexpr std::string_view kPrinting = "| Printing ... ";
constexpr std::string_view kPrinterDevice = "PRN";

// The order of the printed help; an empty title stands for an empty line between topics.
constexpr HelpTopic kPrintOrder[] = {
    HelpTopic::kMain,  HelpTopic::kCompare, HelpTopic{0}, HelpTopic::kOther,
    HelpTopic{0},      HelpTopic::kChoose,  HelpTopic{0}, HelpTopic::kSetup,
    HelpTopic{0},      HelpTopic::kWild,
};

std::string FooterText() {
  std::string text = "Cursor Control Keys * ";
  // Code page 437 draws these four control codes as the left, up, down and right arrows.
  text += static_cast<char>(27);
  text += static_cast<char>(24);
  text += static_cast<char>(25);
  text += static_cast<char>(26);
  text += " PgUp PgDn Home End";
  return text;
}

// Screen rows kept as they were, for the frame lines the header and footer cover.
class SavedRows {
 public:
  // The cells are copied here, so the object must be made before the rows are drawn over. Restore
  // relies on the same order: row by row, columns from left to right.
  SavedRows(tk::Toolkit& t, std::vector<int> rows) : t_(t), rows_(std::move(rows)) {
    for (int row : rows_) {
      for (int col = 1; col <= t_.Cols(); ++col) cells_.push_back(t_.screen().at(col, row));
    }
  }
  void Restore() {
    // The index runs on across the rows: with 80 columns, the second row starts at cell 80. The
    // column count must therefore be the same as when the cells were saved.
    size_t i = 0;
    for (int row : rows_) {
      for (int col = 1; col <= t_.Cols(); ++col, ++i) {
        t_.FastWrite(std::string(1, static_cast<char>(cells_[i].ch)), row, col, cells_[i].attr);
      }
    }
  }

 private:
  tk::Toolkit& t_;
  std::vector<int> rows_;
  std::vector<tk::Cell> cells_;
};

// The viewer on the screen: its layout, its position in the text, and its keys.
class Viewer {
 public:
  Viewer(Program& p, ViewerText& text, uint8_t textAttr, uint8_t headerAttr)
      : p_(p), t_(p.toolkit), text_(text), textAttr_(textAttr), headerAttr_(headerAttr) {
    // The header, the footer and the two frame lines take four rows. A screen of 25 rows leaves 21
    // for text, drawn in rows 3 to 23.
    textRows_ = t_.Rows() - 4;
  }

  void Run() {
    for (;;) {
      // Layout comes first because DrawRows depends on the column and width it sets, and the keys
      // just applied may have brought in a longer line.
      Layout();
      DrawHeader();
      DrawRows();
      ReadAheadUntilKey();
      if (!ApplyKeys()) return;
    }
  }

 private:
  // Wide mode once any line is wider than the normal text area; a file read ahead may
  // switch to it when a longer line turns up.
  // True when the layout changed.
  bool Layout() {
    const int cols = t_.Cols();
    // With 80 columns, lines of up to 76 characters are shown from column 3; one of 77 switches to
    // all 80 columns from column 1. The longest width never shrinks, so the switch happens at most
    // once and is never undone.
    const bool wide = text_.Longest() > cols - 4;
    if (wide == wide_ && laidOut_) return false;
    laidOut_ = true;
    wide_ = wide;
    textCol_ = wide ? 1 : 3;
    textWidth_ = wide ? cols : cols - 4;
    if (wide) {
      const uint8_t border = p_.state.ui.live.subBorder;
      const std::string upper(1, static_cast<char>(kUpperHalfBlock));
      const std::string lower(1, static_cast<char>(kLowerHalfBlock));
      // Wide text covers the sides of the frame, so half blocks finish off the ends of its top and
      // bottom lines.
      t_.FastWrite(upper, 2, 1, border);
      t_.FastWrite(upper, 2, cols, border);
      t_.FastWrite(lower, t_.Rows() - 1, 1, border);
      t_.FastWrite(lower, t_.Rows() - 1, cols, border);
    }
    return true;
  }

  void DrawHeader() {
    const std::string& name = p_.state.ui.viewer.fileName;
    // The trailing blanks wipe out characters left over from a longer header, as when the line
    // number drops from 100 to 99.
    std::string line = name + "    Line: " + std::to_string(top_) +
                       "    Col: " + std::to_string(firstCol_) +
                       "    Lines: " + std::to_string(text_.Count()) + "     ";
    // With 80 columns the room is 57 characters, columns 7 to 63, which ends just before the exit
    // hint at column 64.
    const int room = t_.Cols() - 16 - 7;
    if (static_cast<int>(line.size()) > room) line.resize(room > 0 ? room : 0);
    t_.FastWrite(line, 1, 7, headerAttr_);
    t_.FastWrite(kEscToExit, 1, t_.Cols() - 16, headerAttr_);
  }

  void DrawRows() {
    for (int k = 1; k <= textRows_; ++k) {
      // Line returns an empty string beyond the text, so rows below the last line are blanked
      // rather than left with old text.
      std::string line = text_.Line(top_ + k - 1);
      line.append(kBlankPadding, ' ');
      // The offset is held to the line's length because substr throws when it starts past the end;
      // the resize then fills the row to its full width.
      std::string shown = line.substr(std::min<size_t>(firstCol_ - 1, line.size()), textWidth_);
      shown.resize(textWidth_, ' ');
      t_.FastWrite(shown, k + 2, textCol_, textAttr_);
    }
  }

  // A long file is indexed on while no key waits, so the line count fills in by itself.
  void ReadAheadUntilKey() {
    if (text_.Complete()) return;
    // The page just drawn goes out before the reading ahead starts.
    t_.Flush();
    while (!text_.Complete() && !t_.KeyPressed()) {
      if (!text_.ReadAhead()) break;
      // A switch to wide mode moves the text, so the rows are drawn again; otherwise only the
      // header changes, with its growing line count.
      if (Layout()) DrawRows();
      DrawHeader();
    }
  }

  // Up to ten waiting keys before one redraw; false once the viewer is to close.
  bool ApplyKeys() {
    for (int n = 0; n < kKeysPerRedraw; ++n) {
      core::KeyCode k = ui::ReadCommandKey(p_);
      if (k == key::kAltX) k = key::kEsc;
      if (k == key::kEsc) return false;
      Apply(k);
      if (!t_.KeyPressed()) break;
    }
    return true;
  }

  // The keys move the position without checking limits; the lines after the switch bring it back
  // into range, whichever key was pressed.
  void Apply(core::KeyCode k) {
    switch (k) {
      case key::kPgUp: top_ -= textRows_; break;
      case key::kPgDn:
      case key::kEnter: top_ += textRows_; break;
      case key::kUp: --top_; break;
      case key::kDown: ++top_; break;
      case key::kLeft: --firstCol_; break;
      case key::kRight: ++firstCol_; break;
      case key::kHome: top_ = 1; break;
      case key::kEnd:
        // The last line and the greatest width are known only once the whole text is indexed, so
        // End and Ctrl-Right read it to the end first.
        text_.ReadAll();
        top_ = text_.Count();
        break;
      case key::kCtrlLeft: firstCol_ = 1; break;
      case key::kCtrlRight:
        text_.ReadAll();
        firstCol_ = text_.Longest();
        break;
      default: break;
    }
    // Knowing one page beyond the top is enough to keep the last page full.
    text_.EnsureLines(top_ + textRows_ - 1);
    top_ = std::max(1, std::min(top_, text_.Count() - textRows_ + 1));
    const int textWindowWidth = t_.Cols() - 2;
    // With 80 columns and a longest line of 200 in wide mode, the limit is 200 + 1 - 78 = 123. In
    // normal mode the longest line is 76, which gives 1, so text that fits does not scroll
    // sideways.
    firstCol_ = std::max(1, std::min(firstCol_, text_.Longest() + textCol_ - textWindowWidth));
  }

  Program& p_;
  tk::Toolkit& t_;
  ViewerText& text_;
  uint8_t textAttr_;
  uint8_t headerAttr_;
  int textRows_ = 0;
  // Line and column numbers count from 1; both name the first one shown.
  int top_ = 1;
  int firstCol_ = 1;
  // Starting values only: laidOut_ makes the first Layout set both the column and the width.
  int textCol_ = 3;
  int textWidth_ = 76;
  bool wide_ = false;
  bool laidOut_ = false;
};

void DrawHeaderAndFooter(Program& p, uint8_t headerAttr) {
  tk::Toolkit& t = p.toolkit;
  const int cols = t.Cols();
  const int last = t.Rows();
  const uint8_t border = p.state.ui.live.mainBorder;
  const std::string block(1, static_cast<char>(kFullBlock));
  t.FastWrite(block, 1, 5, border);
  // With 80 columns the header runs from column 6 to 75 between blocks at 5 and 76, and the footer
  // from 16 to 65. The blanks go down before the footer text, which they would otherwise erase.
  t.FastWrite(std::string(cols - 10, ' '), 1, 6, headerAttr);
  t.FastWrite(block, 1, cols - 4, border);
  t.FastWrite(block, last, 15, border);
  t.FastWrite(std::string(cols - 30, ' '), last, 16, headerAttr);
  t.FastWrite(block, last, cols - 14, border);
  t.FastWrite(FooterText(), last, 18, headerAttr);
}

// Only the part after the last backslash is shown, and kept.
void ShortenName(std::string& name) {
  const size_t slash = name.rfind('\\');
  if (slash != std::string::npos) name.erase(0, slash + 1);
}

// The viewer opens without a shadow and twice as fast; the settings come back as it closes.
class ViewerEffects {
 public:
  explicit ViewerEffects(tk::Toolkit& t) : t_(t), shadow_(t.shadow), delay_(t.explodeDelay) {
    t_.shadow = false;
    t_.explodeDelay = static_cast<uint16_t>(t_.explodeDelay / 2);
  }
  ~ViewerEffects() {
    t_.shadow = shadow_;
    t_.explodeDelay = delay_;
  }
  ViewerEffects(const ViewerEffects&) = delete;
  ViewerEffects& operator=(const ViewerEffects&) = delete;

 private:
  tk::Toolkit& t_;
  const bool shadow_;
  const uint16_t delay_;
};

// The file to show, the one named or else the pointed entry, opened and read ahead; null when
// it cannot be opened (the failure is recorded).
std::unique_ptr<FileText> OpenViewedFile(Program& p, sys::Handle& handle) {
  ui::ViewerState& v = p.state.ui.viewer;
  if (v.fileName.empty()) {
    const auto& list = p.state.list;
    if (list.pointer >= 1 && list.pointer <= list.count) {
      v.fileName = list.entries[list.pointer].name.str();
    }
  }
  ui::HiWrite(p, kLoading);
  p.toolkit.Flush();
  handle = calls::OpenFile(p, v.fileName, sys::open_mode::kRead);
  if (p.state.dos.Failed) return nullptr;
  auto file = std::make_unique<FileText>(p.system, handle);
  // A first page, and as much more as takes no noticeable time: a file of usual size is read
  // whole before it is shown.
  file->EnsureLines(p.toolkit.Rows() - 4);
  file->ReadAhead(true);
  return file;
}

// Pages through the text, or says for a moment that there is none.
void ShowText(Program& p, ViewerText& shown, uint8_t textAttr, uint8_t headerAttr) {
  if (shown.Count() == 0) {
    p.toolkit.WriteLn(kEmptyFile);
    p.toolkit.Delay(kEmptyFileDelayMs);
  } else {
    Viewer(p, shown, textAttr, headerAttr).Run();
  }
}

void WriteToPrinter(Program& p, std::string_view text) {
  std::string out(text);
  out += '\n';
  calls::WriteBlock(p, p.state.ui.viewer.printer, out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

void ViewText(Program& p, int source) {
  tk::Toolkit& t = p.toolkit;
  ui::ViewerState& v = p.state.ui.viewer;
  const ViewerEffects effects(t);
  const bool colour = p.state.core.ColourFlag;
  const uint8_t textAttr = colour ? p.state.ui.live.subHi : kMonoText;
  const uint8_t headerAttr = colour ? p.state.ui.live.header : kMonoHeader;

  SavedRows frameRows(t, {1, t.Rows()});
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 1, 2, t.Cols() - 1, t.Rows() - 3, "");
  DrawHeaderAndFooter(p, headerAttr);

  std::unique_ptr<ViewerText> text;
  std::unique_ptr<FileText> file;
  sys::Handle handle = 0;
  if (source == kViewFile) {
    file = OpenViewedFile(p, handle);
  } else {
    DeliverHelpTopic(p, static_cast<HelpTopic>(source));
    text = std::make_unique<LineText>(v.helpLines);
  }
  const bool opened = file != nullptr;
  ViewerText* shown = file ? static_cast<ViewerText*>(file.get()) : text.get();
  ShortenName(v.fileName);
  if (shown != nullptr) ShowText(p, *shown, textAttr, headerAttr);

  if (file && file->error() != sys::dos::kOk) calls::RecordCall(p, fileops::fn::kRead, file->error());
  file.reset();
  text.reset();
  if (opened) calls::CloseFile(p, handle);
  std::vector<std::string>().swap(v.helpLines);
  frameRows.Restore();
  ui::ClosePopup(p);
  v.fileName.clear();
}

void ShowHelpTopic(Program& p, HelpTopic topic) {
  tk::Toolkit& t = p.toolkit;
  tk::WindowHandle window = t.Current();
  const ui::Quadruple quad = p.state.ui.currentQuad;
  const uint8_t attr = t.TextAttr;
  const int col = t.WhereX();
  const int row = t.WhereY();
  ViewText(p, static_cast<int>(topic));
  if (window != nullptr) ui::SelectWindow(p, window);
  p.state.ui.currentQuad = quad;
  t.TextAttr = attr;
  t.GotoXY(col, row);
}

void ViewPointedFile(Program& p) { ViewText(p, kViewFile); }

void AddHelpLine(Program& p, std::string_view line) {
  ui::ViewerState& v = p.state.ui.viewer;
  if (v.printing) {
    WriteToPrinter(p, line);
    return;
  }
  ++v.helpLineCount;
  // A page break of the printed text is an empty line on the screen.
  v.helpLines.emplace_back(line.size() == 1 && line[0] == kFormFeed ? std::string_view{} : line);
}

void PrintHelp(Program& p) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 31, 8, 34, 2, "");
  const uint8_t answer = ui::AskYesNo(p, kReadyToPrint);
  ui::ClosePopup(p);
  if (answer != 'Y') return;

  ui::ViewerState& v = p.state.ui.viewer;
  v.printer = calls::OpenFile(p, std::string(kPrinterDevice), sys::open_mode::kWrite);
  if (p.state.dos.Failed) return;
  ui::OpenPopup(p, popup, 31, 8, 23, 2, "");
  ui::HiWrite(p, kPrinting);
  p.toolkit.Flush();
  v.printing = true;
  for (HelpTopic topic : kPrintOrder) {
    if (topic == HelpTopic{0}) {
      AddHelpLine(p, "");
    } else {
      DeliverHelpTopic(p, topic);
    }
    // A printer that stopped taking text ends the printing; the error is reported.
    if (p.state.dos.Failed) break;
  }
  v.printing = false;
  v.fileName.clear();
  ui::ClosePopup(p);
  calls::CloseFile(p, v.printer);
}

}  // namespace view
