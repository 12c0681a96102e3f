/*
 * Turns the failure held in p.state.dos into a popup of two or three lines and takes it down
 * again. The tables supply the wording for the error code and the function that failed, and the
 * bare number is shown where a table has no entry. ShowErrorReport does not wait for a key: it
 * clears the held code, selects the earlier window again and returns. ReadCommandKey then reads
 * the key and calls CloseErrorReport.
 */
#include "ui/error_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/dos.h"
#include "base/program.h"
#include "calls/dos_call.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

namespace fn = fileops::fn;

namespace code = fileops::code;

namespace {

struct CodeText {
  uint8_t code;
  std::string_view text;
};

// Codes from two namespaces share this one byte-wide table, and Lookup stops at the first match,
// so a new code must not equal one already listed.
constexpr std::array<CodeText, 15> kMessages{{
    {sys::dos::kFileNotFound, "File not Found!"},
    {sys::dos::kPathNotFound, "Path not Found!"},
    {sys::dos::kNoHandles, "No File Handles!"},
    {sys::dos::kAccessDenied, "Access Denied!"},
    {sys::dos::kNoMemory, "Insufficent Memory!"},
    {sys::dos::kInvalidDrive, "Invalid Drive!"},
    {code::kDiskFull, "Output Disk Full!"},
    {code::kTooManyFiles, "Too many Files!"},
    {code::kBadDate, "Bad Date!"},
    {code::kNoRoom, "Not Enough Room on Destination!"},
    {sys::dos::kSharingViolation, "File in use by Someone Else!"},
    {code::kNoFernwalk, "Requires Fernwalk to Run!"},
    {code::kNoPatchProgram, "No Patch Program Set!"},
    {sys::dos::kNoPrinterCommand, "Printer Command not Found!"},
    {sys::dos::kPrinterFailed, "Printer Command Failed!"},
}};

constexpr std::array<CodeText, 14> kActivities{{
    {fn::kPrint, "Printing"},
    {fn::kMakeDir, "Creating Directory"},
    {fn::kRemoveDir, "Removing Directory"},
    {fn::kChangeDir, "Selecting Directory"},
    {fn::kCreate, "Creating File"},
    {fn::kOpen, "Opening File"},
    {fn::kClose, "Closing File"},
    {fn::kRead, "Reading File"},
    {fn::kWrite, "Writing File"},
    {fn::kDelete, "Deleting File"},
    {fn::kAttributes, "Getting File Attributes"},
    {fn::kRename, "Renaming File"},
    {fn::kFileStamp, "Setting File Date"},
    {fn::kExec, "Running Program"},
}};

template <std::size_t N>
std::string Lookup(const std::array<CodeText, N>& table, uint8_t code) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return std::string(entry.text);
  }
  return {};
}

constexpr int kErrorPopupColumn = 3;  // right of the list window's edge
constexpr int kErrorPopupRow = 11;
constexpr int kErrorPopupHeight = 4;
constexpr std::size_t kErrorLineWidth = 35;
constexpr std::string_view kErrorTitle = "* Error *";

}  // namespace

std::string ErrorMessage(uint8_t code) { return Lookup(kMessages, code); }

std::string ActivityName(uint8_t function) { return Lookup(kActivities, function); }

void ShowErrorReport(Program& p) {
  fileops::DosStatus& dos = p.state.dos;
  tk::WindowHandle previous = p.toolkit.Current();
  // The bell character goes out through the current window; with no window to write to, the
  // toolkit sounds it directly.
  if (previous != nullptr) {
    p.toolkit.Write("\x07");
  } else {
    p.toolkit.Bell();
  }

  const std::string message = ErrorMessage(dos.ReportCode);
  std::string line1 = message.empty() ? "| DOS Error Code: " + std::to_string(dos.ReportCode)
                                      : "| Error: " + message;
  const std::string activity = ActivityName(dos.ReportFunction);
  std::string line2 = activity.empty()
                          ? "| System Call: " + std::to_string(dos.ReportFunction)
                          : "| While: " + activity;
  // The minimum makes resize cut only, never pad with null characters, so a short line keeps its
  // own length for the width below.
  line1.resize(std::min(line1.size(), kErrorLineWidth));
  line2.resize(std::min(line2.size(), kErrorLineWidth));
  // A long name shows its end, where the entry itself is named.
  std::string line3;
  if (!dos.reportEntry.empty()) {
    const std::string_view at = "| At: ";
    std::string entry = dos.reportEntry;
    const std::size_t room = kErrorLineWidth - at.size();
    // The prefix takes 6 of the 35 columns and leaves 29: a 40-character entry becomes "..." and
    // its last 26 characters.
    if (entry.size() > room) entry = "..." + entry.substr(entry.size() - (room - 3));
    line3 = std::string(at) + entry;
  }

  // The longest line sets the width, plus one column: "| Error: Access Denied!" has 23 characters,
  // "| While: Opening File" 21, so the popup is 24 wide. After the cuts it is never over 36.
  const int width =
      static_cast<int>(std::max({line1.size(), line2.size(), line3.size()})) + 1;
  ui::OpenPopup(p, dos.errorPopup, p.state.core.listRightEdge + kErrorPopupColumn,
                kErrorPopupRow, width, kErrorPopupHeight + (line3.empty() ? 0 : 1), kErrorTitle);
  p.toolkit.WriteLn();
  ui::HiWriteLn(p, line1);
  ui::HiWrite(p, line2);
  if (!line3.empty()) {
    p.toolkit.WriteLn();
    ui::HiWrite(p, line3);
  }

  // Cleared only now that the texts are built; a code left standing would bring the popup back
  // before the next key read.
  dos.ReportCode = 0;
  dos.reportEntry.clear();
  calls::RecordResult(p, 0);
  ui::UseMainQuadruple(p);
  if (previous != nullptr) ui::SelectWindow(p, previous);
}

bool CloseErrorReport(Program& p) {
  ui::PopupWindow& popup = p.state.dos.errorPopup;
  // Asked before closing, because the caller needs to know whether the popup was still up when the
  // key came.
  const bool open = p.toolkit.IsOpen(popup);
  ui::CloseWindow(p, popup);
  return open;
}

}  // namespace ui
