/*
 * Draws the mini-help panel, one of six pages at a time: the about page, two pages of key
 * descriptions and three of function-key labels. ShowMiniHelp picks the page from
 * p.settings.MiniHelp and a step, stores it back, and draws into the panel's window before
 * selecting the previous window again. Most of the text passes through HiWrite, where bars switch
 * the highlight and carets stand for control characters. Box characters are converted from UTF-8
 * to code page 437 before they are written.
 */
#include "ui/help.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

namespace {

// Page 0 is the about page, 1 and 2 are the text pages, 3 to 5 the function keys. It must equal
// kFirstFKeyPage plus the number of blocks, because the last pages index kFKeyBlocks directly.
constexpr int kPages = 6;

// kNone leaves the cursor on the row of the text, as for the last line of a page; kLine goes to
// the next row; kPara leaves an empty row as well.
enum class LineEnd { kNone, kLine, kPara };

struct HelpLine {
  std::string_view text;
  LineEnd end;
};

// The leading bar switches to the highlight without taking a cell, and each later bar shows as a
// blank. "^Z" and "^[" become characters 26 and 27, the right and left arrows of code page 437.
constexpr std::array<HelpLine, 13> kCommandPage = {{
    {"|  ?|Next MiniHelp    |F1|Main Help", LineEnd::kPara},
    {"|  ^Z|Mark File     |Ctrl^Z|Mark All", LineEnd::kLine},
    {"|  ^[|Clear File    |Ctrl^[|Clear All", LineEnd::kLine},
    {"|  C|Copy File         |D|Delete File", LineEnd::kLine},
    {"|  M|Move File         |A|Change Attribute", LineEnd::kLine},
    {"|  R|Rename File       |T|Change Date/Time", LineEnd::kLine},
    {"|  L|Re-Read Dir       |W|Wildcard Mark", LineEnd::kLine},
    {"|  S|Sort Order        |G|Goto FileName", LineEnd::kLine},
    {"|  F|FreeSpace         |O|Other Selects", LineEnd::kLine},
    {"|  V|View File         |E|Edit File", LineEnd::kLine},
    {"|  P|Patch File        |\\|Jump to Root Dir", LineEnd::kLine},
    {"|  Y|Compare Dirs      |-|Jump to Prev Dir", LineEnd::kLine},
    {"|  Z|Show Time         |Q|Quit BV9", LineEnd::kNone},
}};

constexpr std::array<HelpLine, 13> kKeyPage = {{
    {"|  F1|Main Help         |F2|AutoRun", LineEnd::kLine},
    {"|  F3|AutoRun + Text    |F4|Dos Command", LineEnd::kLine},
    {"|  F5|Change Drive      |F6|Change Path", LineEnd::kLine},
    {"|  F7|Tree Mode         |F8|Directory Stack", LineEnd::kLine},
    {"|  F9|Fernwalk   |F10|PullDown Menu", LineEnd::kPara},
    {"|  Alt-C|Copy Marked Files", LineEnd::kLine},
    {"|  Alt-M|Move Marked Files", LineEnd::kLine},
    {"|  Alt-D|Delete Marked Files", LineEnd::kLine},
    {"|  Alt-A|Change Attribute Marked Files", LineEnd::kLine},
    {"|  Alt-T|Change Time Marked Files", LineEnd::kLine},
    {"|  Alt-S|Setup BV9 Defaults", LineEnd::kLine},
    {"|  Alt-X|Immediate Exit from BV9", LineEnd::kLine},
    {"|    Tab|Display programmable FKeys", LineEnd::kNone},
}};

constexpr std::string_view kProductLine = "        <*> Borvane <*>";
constexpr std::string_view kVersionLine = "    Version 3.3  Release Date 01-12-01";

// Written in UTF-8 here for reading; drawn as code page 437 box characters.
constexpr std::array<std::string_view, 8> kAboutBox = {
    "|          ┌─────────────┐",
    "|     ┌───────────────────────┐",
    "|┌─────────────────────────────────┐",
    "|│ F1|Full Help |F10|PullDown Menu|│",
    "|│  ?|Mini Help |Tab|Function Keys|│",
    "|└─────────────────────────────────┘",
    "|     └───────────────────────┘",
    "|          └─────────────┘",
};
constexpr int kAboutBoxColumn = 5;
// Subtracted from the screen's rows, not the window's: 25 rows put the product line on row 10 and
// 24 rows on row 9, just below the box on rows 1 to 8.
constexpr int kAboutLinesFromBottom = 15;

struct FKeyBlock {
  std::string_view title;
  std::string_view prefix;
};
// Titles are padded to 18 characters and prefixes to 4, so that box and labels line up the same on
// all three pages.
constexpr std::array<FKeyBlock, 3> kFKeyBlocks = {{
    {" Alt Function Keys", " Alt"},
    {"Ctrl Function Keys", "Ctrl"},
    {"Shft Function Keys", "Shft"},
}};
constexpr int kFKeysPerBlock = 10;
constexpr int kFKeyFirstRow = 5;
constexpr int kFKeyColumn = 3;
constexpr int kFirstFKeyPage = 3;

void WriteLines(Program& p, const std::array<HelpLine, 13>& lines) {
  // A 24-row screen has one row less than the page with its empty lines: they go first.
  int rowsNeeded = 0;
  // Either text page has 13 lines with one kPara among them and so needs 14 rows. A window of 13
  // rows gets the same lines without the empty one.
  for (const HelpLine& line : lines) rowsNeeded += line.end == LineEnd::kPara ? 2 : 1;
  const bool roomForParagraphs = rowsNeeded <= p.toolkit.WindowHeight(p.toolkit.Current());
  for (const HelpLine& line : lines) {
    switch (line.end) {
      case LineEnd::kNone: HiWrite(p, line.text); break;
      case LineEnd::kLine: HiWriteLn(p, line.text); break;
      case LineEnd::kPara:
        if (roomForParagraphs) {
          HiWritePara(p, line.text);
        } else {
          HiWriteLn(p, line.text);
        }
        break;
    }
  }
}

using FKeyLabels = std::array<std::string, kFKeysPerBlock>;

// A small box holding the block's title, then one line per key of the block.
void DrawFKeyPage(Program& p, int block, const FKeyLabels& labels) {
  tk::Toolkit& t = p.toolkit;
  const LiveColours& c = p.state.ui.live;
  const FKeyBlock& b = kFKeyBlocks[block];
  const int width = t.WindowWidth(t.Current());

  const std::string rule = cp437::FromUtf8("────────────────────");
  const std::string side = cp437::FromUtf8("│");
  // After the conversion a box character is one byte, so size() counts screen columns; in UTF-8 it
  // would count three for each.
  const int boxWidth = static_cast<int>(rule.size()) + 2;
  const int boxColumn = (width - boxWidth) / 2 + 1;
  t.GotoXY(boxColumn, 1);
  HiWrite(p, cp437::FromUtf8("┌") + rule + cp437::FromUtf8("┐"));
  t.GotoXY(boxColumn, 2);
  // The side comes first here, so both bars show as blanks: with the 18 characters of the title
  // they fill the 20 cells between the sides.
  HiWrite(p, side + "|" + std::string(b.title) + "|" + side);
  t.GotoXY(boxColumn, 3);
  HiWrite(p, cp437::FromUtf8("└") + rule + cp437::FromUtf8("┘"));

  // On a 24-row screen the keys start right under the box, so that the last one still shows.
  const int firstRow = std::min(kFKeyFirstRow, t.WindowHeight(t.Current()) - kFKeysPerBlock + 1);
  for (int key = 1; key <= kFKeysPerBlock; ++key) {
    // F10 gives up the leading blank for its second digit, so all heads are 8 characters long and
    // the labels start in one column.
    std::string head = key == kFKeysPerBlock ? "" : " ";
    head += std::string(b.prefix) + "-F" + std::to_string(key);
    t.GotoXY(kFKeyColumn, firstRow + key - 1);
    t.TextAttr = c.mainHi;
    t.Write(head);
    // A label never wraps into the next key's row.
    const int room = width - t.WhereX() + 1;
    std::string label = " " + labels[key - 1];
    if (static_cast<int>(label.size()) > room) label.resize(room > 0 ? room : 0);
    t.TextAttr = c.mainDim;
    t.Write(label);
  }
}

}  // namespace

// A step of 0 redraws the stored page. Without an open panel nothing happens and the stored page
// stays as it is.
void ShowMiniHelp(Program& p, int step) {
  tk::Toolkit& t = p.toolkit;
  tk::WindowHandle help = p.state.view.miniHelpWindow;
  if (help == nullptr) return;
  // Adding kPages keeps a step back from page 0 positive: (0 - 1 + 6) % 6 is page 5.
  const int page = (p.settings.MiniHelp + step + kPages) % kPages;
  p.settings.MiniHelp = static_cast<uint8_t>(page);

  tk::WindowHandle previous = t.Current();
  const uint8_t previousAttr = t.TextAttr;
  SelectWindow(p, help);
  t.TextAttr = p.state.ui.live.mainDim;
  t.ClrScr();
  switch (page) {
    case 0: DrawAboutPage(p); break;
    case 1: WriteLines(p, kCommandPage); break;
    case 2: WriteLines(p, kKeyPage); break;
    default: {
      const int block = page - kFirstFKeyPage;
      FKeyLabels labels{};
      for (int key = 0; key < kFKeysPerBlock; ++key) {
        // Ten slots belong to a block: page 4 is block 1 and reads slots 10 to 19 after
        // kFirstLabelSlot.
        labels[key] = p.state.exec.fkeys.Text(exec::kFirstLabelSlot + block * kFKeysPerBlock + key);
        labels[key] = cp437::FromUtf8(labels[key]);
        for (char& c : labels[key]) {
          // Control characters in a label become blanks. The cast matters where char is signed:
          // code page 437 bytes from 128 up would be negative there and be blanked too.
          if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
      }
      DrawFKeyPage(p, block, labels);
      break;
    }
  }
  t.TextAttr = previousAttr;
  if (previous != nullptr) SelectWindow(p, previous);
}

// Reduced by kPages just as ShowMiniHelp does, so a stored value past the last page is judged by
// the page it leads to.
bool MiniHelpShowsFKeyLabels(const Program& p) { return p.settings.MiniHelp % kPages >= kFirstFKeyPage; }

// Draws into whatever window is current and does not clear it; ShowMiniHelp has selected and
// cleared the panel before the call.
void DrawAboutPage(Program& p) {
  tk::Toolkit& t = p.toolkit;
  for (size_t i = 0; i < kAboutBox.size(); ++i) {
    t.GotoXY(kAboutBoxColumn, static_cast<int>(i) + 1);
    HiWrite(p, cp437::FromUtf8(std::string(kAboutBox[i])));
  }
  // The identification lines come last, so the cursor stays behind the version line.
  t.TextAttr = p.state.ui.live.mainDim;
  t.GotoXY(1, t.Rows() - kAboutLinesFromBottom);
  t.WriteLn(kProductLine);
  t.Write(kVersionLine);
}

}  // namespace ui
