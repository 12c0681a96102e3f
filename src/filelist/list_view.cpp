/*
 * Draws the main screen: the list window on the left, the status panel at the upper right and the
 * mini-help window below it. UpdateScreen writes the status panel and then calls DrawList, with
 * RedrawLevel deciding how much is rewritten; both put the work off while keys are waiting. The
 * position is held in three fields tied by top = pointer - pointerRow + 1, which AdjustView brings
 * into range before rows are drawn. Stored attribute bits are completed just before the rows that
 * show them. Most helpers write at the current window's cursor, so callers select the window
 * first, usually through WindowScope.
 */
#include "filelist/list_view.h"

#include <cmath>
#include <cstdio>

#include "base/dos.h"
#include "base/host_text.h"
#include "base/program.h"
#include "base/stamp.h"
#include "base/redraw.h"
#include "filelist/file_list.h"
#include "paths/disk_info.h"
#include "platform/system.h"
#include "ui/help.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace filelist {

namespace {

// Character codes of code page 437, as are the diamond and the arrows used further down.
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLowerHalf = 220;
constexpr uint8_t kBlank = ' ';
constexpr char kDiamond = 4;

// Upper-left, lower-left, upper-right, lower-right, top, bottom, left, right.
constexpr tk::FrameChars kMainFrame = {kFullBlock, kFullBlock, kFullBlock, kFullBlock,
                                       kUpperHalf, kLowerHalf, kFullBlock, kFullBlock};
// The status panel adjoins the list window on its left.
constexpr tk::FrameChars kStatusFrame = {kUpperHalf, kLowerHalf, kFullBlock, kFullBlock,
                                         kUpperHalf, kLowerHalf, kBlank,     kFullBlock};
// The mini-help window adjoins the list window and the status panel.
constexpr tk::FrameChars kMiniHelpFrame = {kBlank,  kLowerHalf, kFullBlock, kFullBlock,
                                           kBlank,  kLowerHalf, kBlank,     kFullBlock};

constexpr uint32_t kMainWindowOptions = 7;
constexpr int kStatusBottom = 9;
constexpr int kNameWidth = 13;
constexpr int kTotalDigits = 7;        // each total of the status panel between its brackets
constexpr std::string_view kUnitsAfterKB = "mgt";
constexpr int kSizeDigits = 7;         // the size ends in the 7th column of its field
constexpr int kDiamondColumn = 31;     // inner column of the list window (screen column 32)
constexpr int kRecolourColumn = 3;
constexpr int kRecolourCells = 28;
constexpr uint8_t kFlagBits = sys::attr::kReadOnly | sys::attr::kHidden | sys::attr::kSystem;
// The pointed entry's host name: row 4 of the status panel, left of the "Subs:" count (from
// column 30), which no other value uses. A longer name keeps its start and its end.
constexpr int kHostRow = 4;
constexpr size_t kHostWidth = 28;
constexpr size_t kHostTail = 9;
constexpr char kHostCut = '\xAF';  // the right-pointing double angle

// Stands in for an index outside the slots. Its attribute is plain archive and its stamp 0, so the
// status panel shows size 0, no attribute letters and a blank time.
const FileEntry kBlankEntry{sys::attr::kArchive, 0, 0, {}, 0};

// Keeps the current window (and so its cursor) as it was for the caller.
class WindowScope {
 public:
  // A null window selects nothing, so the scope then only restores. The window that was current
  // must still exist when the scope ends.
  WindowScope(Program& p, tk::WindowHandle w) : p_(p), previous_(p.toolkit.Current()) {
    if (w != nullptr && w != previous_) p_.toolkit.Select(w);
  }
  ~WindowScope() {
    if (previous_ != nullptr && previous_ != p_.toolkit.Current()) p_.toolkit.Select(previous_);
  }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;

 private:
  Program& p_;
  tk::WindowHandle previous_;
};

// Writes at a row of the list window without disturbing the current window or its cursor.
const FileEntry& EntryAt(const Program& p, int index) {
  const auto& entries = p.state.list.entries;
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return kBlankEntry;
  return entries[index];
}

std::string PadRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(const std::string& s, size_t width) {
  if (s.size() >= width) return s;
  return std::string(width - s.size(), ' ') + s;
}

std::string AttrLetters(uint8_t a) {
  std::string letters;
  if (a & sys::attr::kDirectory) letters += 'D';
  if (a & sys::attr::kHidden) letters += 'H';
  if (a & sys::attr::kSystem) letters += 'S';
  if (a & sys::attr::kReadOnly) letters += 'R';
  // The archive letter is inverted: it appears when the bit is clear. An ordinary file with the
  // bit set shows nothing, a read-only one shows "R", and a read-only one without the bit shows
  // "RA".
  if (!(a & sys::attr::kArchive)) letters += 'A';
  return letters;
}

std::string PathAndMask(const Program& p) {
  std::string text = p.state.CurrentPath;
  // A root path already ends in a backslash and must not get a second one.
  if (text.empty() || text.back() != '\\') text += '\\';
  return text + p.settings.FileMask.str();
}

// The path runs on from column 7 of row 5 into the following rows of the status panel.
void WritePathAndMask(Program& p) {
  tk::Toolkit& t = p.toolkit;
  const int width = t.WindowWidth(p.state.view.statusWindow);
  std::string text = PathAndMask(p);
  // Rows 5 and 6 are all the room there is: a longer text keeps its drive and its end (the
  // directory and the mask), and never runs into the pointed file's row.
  const size_t capacity = static_cast<size_t>(width - 7 + 1 + width);
  // In a panel 44 columns wide the room is 38 + 44 = 82 characters, so a longer text becomes its
  // first 3, the dots and its last 76.
  if (text.size() > capacity) {
    constexpr std::string_view kElision = "...";
    text = text.substr(0, 3) + std::string(kElision) +
           text.substr(text.size() - (capacity - 3 - kElision.size()));
  }
  int row = 5;
  int col = 7;
  size_t at = 0;
  for (;;) {
    const size_t room = static_cast<size_t>(width - col + 1);
    const std::string_view piece = std::string_view(text).substr(at, room);
    t.GotoXY(col, row);
    t.Write(piece);
    at += piece.size();
    if (at >= text.size()) {
      // A piece that fills its row leaves nothing to clear (and must not clear the next row).
      if (piece.size() < room) t.ClrEol();
      break;
    }
    ++row;
    col = 1;
  }
  // A path that fits in row 5 must still wipe what an earlier, longer one left in row 6.
  if (row == 5) {
    t.GotoXY(1, 6);
    t.ClrEol();
  }
}

// The columns match the brackets drawn by WriteStatusLabels: "[" is in column 9, the bar in 18 and
// "]" in 27. The totals end at column 16 and the marked figures start at column 20, each 7 wide,
// so neither reaches the bar or the closing bracket.
void WriteStatusTotals(Program& p) {
  tk::Toolkit& t = p.toolkit;
  const FileList& l = p.state.list;
  t.GotoXY(10, 2);
  t.Write(PadLeft(FitToWidth(l.totalKB, kTotalDigits, kUnitsAfterKB), kTotalDigits));
  t.GotoXY(20, 2);
  WritePadded(p, l.markedKB, kTotalDigits, kUnitsAfterKB);
  t.GotoXY(10, 3);
  t.Write(PadLeft(std::to_string(l.count), 7));
  t.GotoXY(20, 3);
  WritePadded(p, l.markedCount, 7);
}

void WriteStatusValues(Program& p) {
  tk::Toolkit& t = p.toolkit;
  const ui::LiveColours& c = p.state.ui.live;

  t.TextAttr = c.mainHi;
  t.GotoXY(30, 4);
  // OtherCount holds whatever the current mode does not list. When it is 0 the clearing below
  // starts at column 30 and so removes the fixed "Subs:" label as well.
  if (p.state.list.OtherCount != 0) {
    ui::HiWrite(p, p.state.view.treeModeActive ? "Files:|" : " Subs:|");
    t.Write(std::to_string(p.state.list.OtherCount));
  }
  t.ClrEol();

  t.TextAttr = c.mainHi;
  t.GotoXY(37, 1);
  t.Write(FormatDiskSize(p.state.disk.total));
  t.ClrEol();
  t.GotoXY(37, 2);
  t.Write(FormatDiskSize(p.state.disk.free));
  t.ClrEol();

  WriteSortOrder(p);
  WritePathAndMask(p);
  WriteStatusTotals(p);
}

// The status window must already be current. The row is shared with the count on its right, so the
// old name is covered by a field of fixed width and not by clearing to the end of the row.
void WriteHostNameHere(Program& p) {
  const FileList& l = p.state.list;
  std::string field;
  if (l.pointer >= 1 && l.pointer <= l.count && HasOwnHostName(p, l.pointer)) {
    field = HostNameField(HostName(p, l.pointer));
  } else {
    field.assign(kHostWidth, ' ');
  }
  p.toolkit.TextAttr = p.state.ui.live.mainHi;
  p.toolkit.GotoXY(1, kHostRow);
  p.toolkit.Write(field);
}

void WritePointedEntry(Program& p) {
  tk::Toolkit& t = p.toolkit;
  // Must precede the test of e.attr below. After a full redraw's batch the entry is already
  // complete and nothing more is read.
  CompleteAttributes(p, p.state.list.pointer, p.state.list.pointer);
  WriteHostNameHere(p);
  const FileEntry& e = EntryAt(p, p.state.list.pointer);
  t.TextAttr = p.state.ui.live.mainHi;
  t.GotoXY(7, 7);
  WritePadded(p, e.size, 9);
  t.GotoXY(32, 7);
  if (e.attr != sys::attr::kArchive) {
    ui::HiWrite(p, "Attr:|");
    t.Write(AttrLetters(e.attr));
  }
  t.ClrEol();
  // Sets the shared timeString, which the last line here prints.
  FormatStamp(p, e.stamp);
  t.TextAttr = p.state.ui.live.mainHi;
  t.GotoXY(22, 7);
  t.Write(p.state.view.timeString);
}

// Written once when the screen is built, so the columns here and in the functions that write the
// values have to be changed together.
void WriteStatusLabels(Program& p) {
  tk::Toolkit& t = p.toolkit;
  t.TextAttr = p.state.ui.live.mainDim;
  t.GotoXY(1, 1);
  t.Write(std::string(11, ' ') + "Total " + kDiamond + " Marked");
  t.GotoXY(1, 2);
  t.Write("SizeK:  [        |        ]");
  t.GotoXY(1, 3);
  t.Write("Files:  [        |        ]");
  t.GotoXY(31, 1);
  t.Write("Totl:");
  t.GotoXY(31, 2);
  t.Write("Free:");
  t.GotoXY(31, 3);
  t.Write("Sort:");
  t.GotoXY(31, 4);
  t.Write("Subs:");
  t.GotoXY(1, 5);
  t.Write("Path:");
  t.GotoXY(1, 7);
  t.Write("Size:");
  t.GotoXY(16, 7);
  t.Write("Time:");
}

void DrawEmptyList(Program& p) {
  FileList& l = p.state.list;
  tk::Toolkit& t = p.toolkit;
  // Slot 1 must exist even when the buffer was made with no capacity, since the pointer is about
  // to rest on it.
  if (l.entries.size() < 2) l.entries.resize(2);
  FileEntry& slot = l.entries[1];
  slot = kBlankEntry;
  l.pointer = 1;
  l.pointerRow = 1;
  t.TextAttr = p.state.ui.live.mainDim;
  t.ClrScr();
  t.GotoXY(1, 1);
  t.Write("   ");
  if (!p.state.view.treeModeActive) {
    ui::HiWrite(p, "No Files!");
    return;
  }
  // Three characters are a drive, a colon and a backslash, the root, which has no parent; the
  // entry then stands for the directory itself.
  if (p.state.CurrentPath.size() == 3) {
    ui::HiWrite(p, "No Directories!");
    slot.name.set(".");
  } else {
    ui::HiWrite(p, "<Prev Dir>");
    slot.name.set("..");
  }
  // The one entry lets the user climb out of the empty directory.
  l.count = 1;
}

constexpr int kTreeHelpColumnOffset = 3;  // right of the list window's edge
constexpr int kTreeHelpRow = 12;
constexpr int kTreeHelpWidth = 38;
constexpr int kTreeHelpHeight = 9;
constexpr const char* kTreeHelpTitle = "Tree Mode Help";

}  // namespace

void OpenTreeModeHelp(Program& p) {
  const tk::WindowHandle previous = p.toolkit.Current();
  ui::OpenPopup(p, p.state.view.treeHelpWindow,
                p.state.core.listRightEdge + kTreeHelpColumnOffset, kTreeHelpRow, kTreeHelpWidth,
                kTreeHelpHeight, kTreeHelpTitle);
  ui::HiWriteLn(p, "|  F7|Exit Tree Mode");
  ui::HiWriteLn(p, "|   R|Rename Directory");
  ui::HiWriteLn(p, "|   D|Delete Directory");
  ui::HiWriteLn(p, "|   M|Make Directory");
  ui::HiWriteLn(p, "|   \x1A|Jump to Directory");
  ui::HiWriteLn(p, "|   \x1B|Jump to Dir towards Root");
  ui::HiWriteLn(p, "|   \\|Jump to Root Directory");
  ui::HiWrite(p, "| RET|Jump to Dir and Exit Tree Mode");
  ui::UseMainQuadruple(p);
  // The window that was current before is selected again, so the help stays open beside it without
  // taking over the caller's output.
  if (previous != nullptr) ui::SelectWindow(p, previous);
}

void WriteSortOrder(Program& p) {
  tk::Toolkit& t = p.toolkit;
  WindowScope scope(p, p.state.view.statusWindow);
  t.TextAttr = p.state.ui.live.mainHi;
  t.GotoXY(37, 3);
  std::string name(config::order::NameOf(p.settings.Order));
  if (p.settings.ReverseOrder) name += " R";
  t.Write(name);
  t.ClrEol();
}

// Can be called before the screen is built, when there is no status window to write to.
void WritePointedHostName(Program& p) {
  if (p.state.view.statusWindow == nullptr) return;
  WindowScope scope(p, p.state.view.statusWindow);
  WriteHostNameHere(p);
}

void BuildMainScreen(Program& p) {
  tk::Toolkit& t = p.toolkit;
  ListView& v = p.state.view;
  p.state.ui.windowOptions = kMainWindowOptions;
  t.SetFrameChars(kMainFrame);
  ui::SetupColours(p);
  // The old windows go before the new ones are created, since the handles in the view are about to
  // be replaced.
  ui::CloseAllWindows(p);

  const int rows = t.Rows();
  const int listRight = p.state.core.listRightEdge;
  const int right = p.state.core.screenRightEdge;
  ui::CreateFramedWindow(p, v.listWindow, 1, 1, listRight, rows, false);
  ui::CreateFramedWindow(p, v.miniHelpWindow, listRight + 1, kStatusBottom + 1, right, rows,
                         false);
  ui::CreateFramedWindow(p, v.statusWindow, listRight + 1, 1, right, kStatusBottom, false);
  t.SetWindowFrameChars(v.miniHelpWindow, kMiniHelpFrame);
  t.SetWindowFrameChars(v.statusWindow, kStatusFrame);

  ui::SetCursorVisible(p, 0);
  t.Draw(v.listWindow);
  t.Draw(v.miniHelpWindow);
  t.Draw(v.statusWindow);
  // The fresh list window holds no pointer marker yet. The window count is taken once the three
  // base windows are drawn, so it is the stack height without popups.
  v.markerRow = 0;
  v.baseWindowCount = static_cast<uint8_t>(t.StackCount());

  t.TextAttr = p.state.ui.live.mainHi;
  core::RequestRedraw(p, core::kRedrawDisk);

  t.Select(v.statusWindow);
  WriteStatusLabels(p);
  ui::ShowMiniHelp(p, 0);
}

bool MayRedrawNow(Program& p) {
  // With keys waiting, drawing still happens at every 16th count, so a held key shows progress: at
  // 32 the screen is drawn, at 33 it is put off.
  return p.state.keys.keyCounter % 16 == 0 || !p.toolkit.KeyWaiting();
}

void UpdateScreen(Program& p) {
  // Done ahead of the waiting-key test, so the figures are refreshed even when the drawing is
  // postponed.
  if (p.state.core.RedrawLevel > 2) RefreshDiskFigures(p, 0);
  if (!MayRedrawNow(p)) {
    core::RequestRedraw(p, core::kRedrawList);
    return;
  }
  ListView& v = p.state.view;
  if (v.statusWindow == nullptr) return;
  {
    WindowScope scope(p, v.statusWindow);
    FileList& l = p.state.list;
    if (l.pointer > l.count) l.pointer = static_cast<int16_t>(l.count);
    // The pointed entry is among the rows about to be drawn: one look at the directory for all.
    if (p.state.core.RedrawLevel > 1 && l.count > 0) {
      // With 25 screen rows, pointer 20 and pointerRow 5 the range is 16 to 38, the 23 rows inside
      // the frame. DrawList completes its own range again, because AdjustView may still move the
      // view.
      const int top = l.pointer - l.pointerRow + 1;
      CompleteAttributes(p, top, top + p.toolkit.Rows() - 3);
    }
    if (p.state.core.RedrawLevel > 0 && !v.dateTimeEditView) WriteStatusValues(p);
    WritePointedEntry(p);
  }
  // Called outside the scope above, so the status window has been left before the list window is
  // selected.
  DrawList(p);
}

void DrawList(Program& p) {
  if (!MayRedrawNow(p)) {
    core::RequestRedraw(p, core::kRedrawList);
    return;
  }
  ListView& v = p.state.view;
  if (v.listWindow == nullptr) return;
  tk::Toolkit& t = p.toolkit;
  {
    WindowScope scope(p, v.listWindow);
    ui::SetCursorVisible(p, 0);
    FileList& l = p.state.list;
    if (l.count > 0) {
      // Has to run before the level is tested: it raises the request to a full list redraw when
      // the pointer is not on the visible page.
      AdjustView(p);
      if (p.state.core.RedrawLevel > 1) {
        // After a jump, top still belongs to the old page; here it is derived anew from the
        // pointer and the row it is to occupy.
        l.top = static_cast<int16_t>(l.pointer - l.pointerRow + 1);
        const int rows = t.Rows() - 2;
        CompleteAttributes(p, l.top, l.top + rows - 1);
        t.TextAttr = p.state.ui.live.mainDim;
        for (int r = 1; r <= rows; ++r) {
          t.GotoXY(1, r);
          const int index = l.top + r - 1;
          if (index <= l.count) {
            DrawRow(p, index);
          } else {
            // Rows below the last entry may still show a longer list.
            t.ClrEol();
          }
        }
        // Every row was rewritten, the marker with it.
        v.markerRow = 0;
      }
    } else {
      DrawEmptyList(p);
      v.markerRow = 0;
    }
    core::RequestRedraw(p, core::kRedrawPointer);
  }
}

void DrawRow(Program& p, int index) {
  tk::Toolkit& t = p.toolkit;
  const ui::LiveColours& c = p.state.ui.live;
  const ListView& v = p.state.view;
  // The diamond below depends on these bits. In a full redraw they have been read in one batch
  // already, so this costs only a test.
  CompleteAttributes(p, index, index);
  const FileEntry& e = EntryAt(p, index);
  const bool editView = v.dateTimeEditView;

  t.TextAttr = c.mainDim;
  std::string row;
  // The leading blanks are added only when the cursor is in column 1, and they also cover the
  // pointer marker's cell. In the normal view they bring the row to 2 + 13 + 8 + 7 columns, so the
  // size ends in column 30 and the diamond goes in 31.
  if (t.WhereX() <= 1) row = editView ? " " : "  ";
  if (!editView && index >= 0 && static_cast<size_t>(index) < p.state.list.entries.size() &&
      IsMarked(p, index)) {
    t.TextAttr = c.mainHi;
  }
  FormatStamp(p, e.stamp);
  row += PadRight(e.name.str(), kNameWidth);
  row += v.dateString;
  if (p.state.list.count > 0) {
    if (editView) {
      row += ' ';
      row += v.timeString;
    } else if (v.treeModeActive) {
      row += std::string(8, ' ');
    } else {
      row += PadLeft(FormatSizeK(EntryKB(p, index)), kSizeDigits) + "  ";
    }
  }
  int col = 0;
  int screenRow = 0;
  // The screen row is taken before the text is written, because the diamond is placed by screen
  // position and the cursor may have moved by then.
  t.HardwareCursor(col, screenRow);
  ui::FastWriteAtCursor(p, row);
  if (!editView && (e.attr & kFlagBits) && v.listWindow != nullptr) {
    t.FastWrite(std::string_view(&kDiamond, 1), screenRow,
                t.WindowLeft(v.listWindow) + kDiamondColumn - 1, c.mainHi);
  }
  t.TextAttr = c.mainDim;
}

void RedrawPointerRow(Program& p) {
  WindowScope scope(p, p.state.view.listWindow);
  // Column 1 matters: DrawRow adds its leading blanks only from there.
  p.toolkit.GotoXY(1, p.state.list.pointerRow);
  DrawRow(p, p.state.list.pointer);
}

// Brings pointer, pointerRow, top and page into agreement. Needs at least one entry, which
// DrawList makes sure of. It moves no text itself and only asks for a list redraw when the pointer
// has left the page.
void AdjustView(Program& p) {
  FileList& l = p.state.list;
  // Signed arithmetic throughout: the fields are 16-bit, their differences are not.
  const int count = l.count;
  int page = p.toolkit.Rows() - 2;
  if (page > count) page = count;
  l.page = static_cast<uint16_t>(page);

  int pointer = l.pointer;
  if (pointer < 1) pointer = 1;
  if (pointer > count) pointer = count;
  int row = l.pointerRow;
  if (row > pointer) row = pointer;
  if (row < 1) row = 1;
  if (row > page && page > 0) row = page;
  int top = l.top;
  if (top < 1) top = 1;

  // Keeps the last page full. With 100 entries, a page of 23 and the pointer at 98, a row of 5
  // would leave blank rows at the end, so the row becomes 98 + 23 - 100 = 21 and entry 100 falls
  // on row 23. The next line limits top to 78 for the same reason.
  if (page - row > count - pointer) row = pointer + page - count;
  if (count - page + 1 < top) top = count - page + 1;

  // The whole difference is compared: a pointer 256 rows away is not on screen.
  const int offset = pointer - top + 1;
  if (offset >= 1 && offset <= page) {
    row = offset;
  } else {
    core::RequestRedraw(p, core::kRedrawList);
  }
  if (row > pointer) row = pointer;

  l.pointer = static_cast<int16_t>(pointer);
  l.top = static_cast<int16_t>(top);
  l.pointerRow = static_cast<uint8_t>(row);
}

void ScrollOneUp(Program& p) {
  WindowScope scope(p, p.state.view.listWindow);
  tk::Toolkit& t = p.toolkit;
  FileList& l = p.state.list;
  // The marker is erased while it is still in its row; after the scroll it would have moved with
  // the text.
  ui::ErasePointerMarker(p);
  // A line end on the window's last row scrolls it up by one, so page must be the full height of
  // the window.
  t.GotoXY(1, l.page);
  t.WriteLn();
  // The caller has already advanced the pointer, while top is still the old one. With the old top
  // at 16, row 5, page 23 and the pointer now at 21, this draws entry 39, the one after the former
  // bottom entry 38.
  DrawRow(p, l.pointer + l.page - l.pointerRow);
  t.GotoXY(1, l.pointerRow);
  ++l.top;
}

void ScrollOneDown(Program& p) {
  WindowScope scope(p, p.state.view.listWindow);
  tk::Toolkit& t = p.toolkit;
  FileList& l = p.state.list;
  ui::ErasePointerMarker(p);
  t.GotoXY(1, 1);
  t.InsLine();
  // Mirrors ScrollOneUp, with the pointer already moved back: from top 16 and row 5 it is now 19,
  // and entry 15 is drawn in the line just inserted.
  DrawRow(p, l.pointer - l.pointerRow + 1);
  t.GotoXY(1, l.pointerRow);
  --l.top;
}

// Drive 0 means the drive of the current path; otherwise 1 is A and 3 is C. CurrentDrive counts
// from 0, hence the different arithmetic in the two branches.
void RefreshDiskFigures(Program& p, int drive) {
  char letter;
  if (drive == 0) {
    const std::string& path = p.state.CurrentPath;
    letter = path.empty() ? static_cast<char>('A' + p.system.CurrentDrive()) : path[0];
  } else {
    letter = static_cast<char>('A' + drive - 1);
  }
  paths::GetDiskFigures(p, std::string(1, letter) + ":");
  // Recorded only on success, so after a failure on a new drive RereadList finds a different
  // letter and tries again.
  if (!p.state.disk.failed) p.state.view.lastDiskDrive = letter;
}

void RecolourPointerRow(Program& p, bool marked) {
  WindowScope scope(p, p.state.view.listWindow);
  const ui::LiveColours& c = p.state.ui.live;
  // Columns 3 to 30 are the name, date and size (13 + 8 + 7 cells), so the marker's cells and the
  // diamond in column 31 keep their colours.
  p.toolkit.ChangeAttr(kRecolourColumn, p.state.list.pointerRow, kRecolourCells,
                       marked ? c.mainHi : c.mainDim);
}

std::string HostNameField(std::string_view host) {
  std::string shown = host_text::Shown(host);
  if (shown.size() > kHostWidth) {
    // A cut name is the first 18 characters, the mark and the last 9, which makes exactly 28 and
    // keeps the extension in view.
    shown = shown.substr(0, kHostWidth - 1 - kHostTail) + kHostCut +
            shown.substr(shown.size() - kHostTail);
  }
  return PadRight(std::move(shown), kHostWidth);
}

std::string FormatSizeK(int64_t kilobytes) {
  // 976k is 999424 bytes, the last value with six digits. From 977k on there are at least seven,
  // which the cutting of the last six digits below relies on.
  if (kilobytes <= 976) return std::to_string(kilobytes) + "k";
  // Decimal digits of the byte count; 128 bits would be needed only past 8 EiB.
  const std::string bytes = std::to_string(static_cast<uint64_t>(kilobytes) * 1024);
  const std::string millions = bytes.substr(0, bytes.size() - 6);
  const char tenths = bytes[bytes.size() - 6];
  // Digits are cut, not rounded: 1500k is 1536000 bytes and gives "1.5m", while 2048k is 2097152
  // and gives "2m". From 100 million bytes on the tenth is dropped.
  if (tenths != '0' && millions.size() < 3) return millions + "." + tenths + "m";
  // Six digits and the letter just fill the 7 columns; a seventh digit moves the figure to "g".
  if (millions.size() + 1 > static_cast<size_t>(kSizeDigits)) {
    return bytes.substr(0, bytes.size() - 9) + "g";
  }
  return millions + "m";
}

std::string FitToWidth(int64_t number, int width, std::string_view units) {
  std::string text = std::to_string(number);
  for (char unit : units) {
    if (static_cast<int>(text.size()) <= width) break;
    // Each step rounds up, so a total that is not zero cannot shrink to 0. At width 7, 12345678
    // has 8 digits and becomes "12057m". When the units run out the text may still be wider than
    // asked.
    number = number / 1024 + (number % 1024 != 0);
    text = std::to_string(number) + unit;
  }
  return text;
}

// The result goes into the view's two shared strings, so it must be used before the next call. A
// stamp of 0 gives blanks of 8 characters, which keeps the columns of the row in place.
void FormatStamp(Program& p, uint32_t packed) {
  ListView& v = p.state.view;
  if (packed == 0) {
    v.dateString.assign(8, ' ');
    v.timeString.assign(8, ' ');
    return;
  }
  const stamp::Parts t = stamp::Unpack(packed);
  v.dateString = stamp::DateText(t.year, t.month, t.day);
  v.timeString = stamp::TimeText(t.hour, t.minute, t.second);
}

void WritePadded(Program& p, int64_t number, int width, std::string_view units) {
  std::string text = FitToWidth(number, width, units);
  // Forces the exact width: blanks cover the digits of an earlier, longer number, and nothing can
  // run into the next field.
  text.resize(static_cast<size_t>(width), ' ');
  ui::FastWriteAtCursor(p, text);
}

}  // namespace filelist
