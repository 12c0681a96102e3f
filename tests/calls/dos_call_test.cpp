/*
 * Tests the layer between the program and the host's file calls, and the popup that shows its
 * failures. Each call leaves its outcome in the shared state.dos: Failed and LastCode follow the
 * latest call, while ReportCode and ReportFunction keep the first failure that was not quiet until
 * it has been shown. The first tests drive the calls on a temporary tree mounted as C: and read
 * that record; the later ones build a screen, cause or plant a failure and compare the popup's
 * rows. Showing the report clears the record, so the order of call, report and check matters.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "calls/dos_call.h"
#include "posix/posix_util.h"
#include "support/test_program.h"
#include "ui/error_report.h"
#include "ui/popups.h"

namespace calls {

namespace fn = fileops::fn;
namespace code = fileops::code;

namespace {

using testing_support::TestProgram;

bool HostExists(TestProgram& tp, const std::string& rel) {
  uint8_t attributes = 0;
  return tp.system.GetAttributes("C:\\" + rel, attributes) == 0;
}

TEST(RecordResult, HoldsOnlyTheFirstUnsuppressedFailure) {
  TestProgram tp;
  fileops::DosStatus& dos = tp.p.state.dos;
  RecordCall(tp.p, fn::kOpen, 0);
  EXPECT_FALSE(dos.Failed);
  EXPECT_EQ(dos.ReportFunction, fn::kOpen);

  {
    // QuietDepth is 1 while this object lives and drops back to 0 at the closing brace. A failure
    // inside still sets Failed and LastCode, so the caller can react to it.
    QuietSection quiet(tp.p);
    RecordCall(tp.p, fn::kCreate, 5);
    EXPECT_EQ(dos.QuietDepth, 1);
  }
  EXPECT_EQ(dos.QuietDepth, 0);
  EXPECT_TRUE(dos.Failed);
  EXPECT_EQ(dos.LastCode, 5);
  EXPECT_EQ(dos.ReportCode, 0);  // quiet failures are never reported
  // ReportFunction moves along with each call as long as no failure is held, so even a quiet call
  // leaves its number here.
  EXPECT_EQ(dos.ReportFunction, fn::kCreate);

  // The failed delete (2) is the first one to be held. The rename that succeeds and the write that
  // fails with 32 then change LastCode and LastDosError, but no longer the report fields.
  RecordCall(tp.p, fn::kDelete, 2);
  RecordCall(tp.p, fn::kRename, 0);
  RecordCall(tp.p, fn::kWrite, 32);
  EXPECT_EQ(dos.ReportCode, 2);
  EXPECT_EQ(dos.ReportFunction, fn::kDelete);  // frozen at the reported call
  EXPECT_EQ(dos.LastCode, 32);
  EXPECT_EQ(dos.LastDosError, 32);
  // A success clears Failed but not the held report, so a caller cannot lose an unseen error by
  // making one more call.
  RecordResult(tp.p, 0);
  EXPECT_FALSE(dos.Failed);
  EXPECT_EQ(dos.ReportCode, 2);
}

TEST(DeletePath, RemovesAReadOnlyFileAndRequestsADiskRedraw) {
  TestProgram tp;
  tp.tree.File("locked.txt", "x");
  // The third argument names the attributes to clear and the fourth those to set; this call only
  // adds read-only.
  GetSetAttributes(tp.p, "C:\\LOCKED.TXT", 0, sys::attr::kReadOnly);
  ASSERT_FALSE(tp.p.state.dos.Failed);
  // The plain system call must refuse first. Otherwise the success of DeletePath would not show
  // that it gets past the read-only attribute.
  ASSERT_EQ(tp.system.DeleteFile("C:\\LOCKED.TXT"), sys::dos::kAccessDenied);

  DeletePath(tp.p, "C:\\LOCKED.TXT");
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.ReportCode, 0);
  EXPECT_FALSE(HostExists(tp, "LOCKED.TXT"));
  EXPECT_EQ(tp.p.state.core.RedrawLevel, 3);
}

TEST(DeletePath, RemovesADirectoryAsADirectory) {
  TestProgram tp;
  tp.tree.Dir("empty");
  tp.tree.File("full/inner.txt");
  DeletePath(tp.p, "C:\\EMPTY");
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_FALSE(HostExists(tp, "EMPTY"));

  // A directory that is not empty must stay. The failure is held under kRemoveDir and not kDelete,
  // which shows that the path was handled as a directory.
  DeletePath(tp.p, "C:\\FULL");
  EXPECT_EQ(tp.p.state.dos.ReportCode, sys::dos::kAccessDenied);
  EXPECT_EQ(tp.p.state.dos.ReportFunction, fn::kRemoveDir);
  EXPECT_TRUE(HostExists(tp, "FULL\\INNER.TXT"));
}

TEST(DeletePath, AMissingFileIsReportedAsNotFoundWhileDeleting) {
  TestProgram tp;
  DeletePath(tp.p, "C:\\NOSUCH.TXT");
  EXPECT_EQ(tp.p.state.dos.ReportCode, sys::dos::kFileNotFound);
  EXPECT_EQ(tp.p.state.dos.ReportFunction, fn::kDelete);
}

TEST(DeletePath, APathLongerThanEightyNeverReachesTheFileItsCutFormNames) {
  TestProgram tp;
  std::string host;
  std::string dos = "C:";
  // "C:" has 2 characters, the eight directories add 9 each and "\AB.TX" adds 6, which makes 80.
  // With one more "T" the path has 81, and cut back to 80 it would name the existing AB.TX.
  for (int i = 0; i < 8; ++i) {
    host += "dddddddd/";
    dos += "\\DDDDDDDD";
  }
  tp.tree.File(host + "ab.tx", "keep me");
  dos += "\\AB.TX";
  ASSERT_EQ(dos.size(), 80u);
  DeletePath(tp.p, dos + "T");
  EXPECT_TRUE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.ReportCode, sys::dos::kPathNotFound);
  uint8_t attributes = 0;
  // The file with the shorter name must still be there after the refused delete.
  EXPECT_EQ(tp.system.GetAttributes(dos, attributes), 0);
  // Exactly eighty is a path like any other.
  DeletePath(tp.p, dos);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_NE(tp.system.GetAttributes(dos, attributes), 0);
}

TEST(GetSetAttributes, WritesOnlyWhenTheAttributesChange) {
  TestProgram tp;
  tp.tree.File("a.txt");
  // With nothing to clear and nothing to set the call is a plain query. The result is the
  // attribute byte after the change, so the next call gives the old value with the read-only bit
  // added.
  const uint8_t before = GetSetAttributes(tp.p, "C:\\A.TXT", 0, 0);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(GetSetAttributes(tp.p, "C:\\A.TXT", 0, sys::attr::kReadOnly),
            before | sys::attr::kReadOnly);
  uint8_t now = 0;
  tp.system.GetAttributes("C:\\A.TXT", now);
  EXPECT_TRUE(now & sys::attr::kReadOnly);
  // Clearing the same bit must lead back to exactly the first value, with the other attributes
  // untouched.
  EXPECT_EQ(GetSetAttributes(tp.p, "C:\\A.TXT", sys::attr::kReadOnly, 0), before);
  GetSetAttributes(tp.p, "C:\\NOSUCH", 0, 1);
  EXPECT_EQ(tp.p.state.dos.ReportCode, sys::dos::kFileNotFound);
  EXPECT_EQ(tp.p.state.dos.ReportFunction, fn::kAttributes);
}

TEST(CreateReplacing, CreatesOverAReadOnlyFileWithoutReportingTheFirstAttempt) {
  TestProgram tp;
  tp.tree.File("old.txt", "old contents");
  GetSetAttributes(tp.p, "C:\\OLD.TXT", 0, sys::attr::kReadOnly);
  sys::Handle h = CreateFile(tp.p, "C:\\OLD.TXT", 0);
  EXPECT_TRUE(tp.p.state.dos.Failed);  // plain create is refused
  // The refused create is now held as the report and would stay there. It is cleared by hand so
  // that the check after CreateReplacing sees only what that call reports.
  tp.p.state.dos.ReportCode = 0;

  h = CreateReplacing(tp.p, "C:\\OLD.TXT", 0);
  ASSERT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.ReportCode, 0);
  const std::string data = "new";
  WriteBlock(tp.p, h, data.data(), 3);
  CloseFile(tp.p, h);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  std::string contents;
  tp.system.ReadHostFile(tp.tree.Path("old.txt"), contents);
  // The old text had 12 bytes and the new one has 3, so equality also shows that nothing of the
  // old contents is left behind the new.
  EXPECT_EQ(contents, "new");
}

TEST(CreateFile, RetriesWithTheBasicAttributesOnly) {
  TestProgram tp;
  // Asking for the volume bit together with hidden must still end with an open file and nothing
  // held for the report.
  const sys::Handle h = CreateFile(tp.p, "C:\\NEW.TXT", sys::attr::kVolume | sys::attr::kHidden);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.ReportCode, 0);
  CloseFile(tp.p, h);
  EXPECT_TRUE(HostExists(tp, "NEW.TXT"));
}

TEST(ReadAndWriteBlocks, RoundTripThroughOpenedFiles) {
  TestProgram tp;
  const std::string text = "hello, disk";
  sys::Handle h = CreateFile(tp.p, "C:\\T.TXT", 0);
  WriteBlock(tp.p, h, text.data(), static_cast<uint32_t>(text.size()));
  CloseFile(tp.p, h);
  h = OpenFile(tp.p, "C:\\T.TXT", sys::open_mode::kRead | sys::open_mode::kDenyWrite);
  ASSERT_FALSE(tp.p.state.dos.Failed);
  char buffer[64] = {};
  EXPECT_EQ(ReadBlock(tp.p, h, buffer, sizeof buffer), text.size());
  EXPECT_EQ(std::string(buffer, text.size()), text);
  // At the end of the file a read gives 0 bytes and does not count as a failure, so a copy loop
  // can stop on the count alone.
  EXPECT_EQ(ReadBlock(tp.p, h, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  CloseFile(tp.p, h);

  OpenFile(tp.p, "C:\\NOSUCH.TXT", sys::open_mode::kRead);
  EXPECT_EQ(tp.p.state.dos.ReportCode, sys::dos::kFileNotFound);
  EXPECT_EQ(tp.p.state.dos.ReportFunction, fn::kOpen);
}

TEST(WriteBlock, AFailedWriteEndsAsDiskFull) {
  TestProgram tp;
  tp.tree.File("r.txt", "abc");
  const sys::Handle h = OpenFile(tp.p, "C:\\R.TXT", sys::open_mode::kRead);
  ASSERT_FALSE(tp.p.state.dos.Failed);
  // The handle was opened for reading only, so the write fails although the disk has room. The
  // layer still records kDiskFull, so this code does not prove that space ran out.
  WriteBlock(tp.p, h, "xyz", 3);
  EXPECT_TRUE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.dos.LastCode, code::kDiskFull);
  EXPECT_EQ(tp.p.state.dos.ReportFunction, fn::kWrite);
  CloseFile(tp.p, h);
}

// A file-size limit makes the disk "full" after a few bytes.
class FileSizeLimit {
 public:
  // SIGXFSZ must be ignored first, because its default action ends the process when a write passes
  // the limit. Only the soft limit is lowered; the hard limit stays, so the destructor can raise
  // the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit and the signal handler belong to the whole process. Until they are restored, writes
  // to other files are limited too, so an instance should live no longer than the write under
  // test.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = nullptr;
};

TEST(MessageTables, NameEveryCodeAndActivityInOrder) {
  EXPECT_EQ(ui::ErrorMessage(2), "File not Found!");
  EXPECT_EQ(ui::ErrorMessage(8), "Insufficent Memory!");
  EXPECT_EQ(ui::ErrorMessage(25), "Not Enough Room on Destination!");
  EXPECT_EQ(ui::ErrorMessage(99), "Requires Fernwalk to Run!");
  // A number without a text gives an empty string and not an error; the report then falls back to
  // showing the number.
  EXPECT_EQ(ui::ErrorMessage(19), "");
  EXPECT_EQ(ui::ActivityName(0x3B), "Selecting Directory");
  EXPECT_EQ(ui::ActivityName(0x43), "Getting File Attributes");
  EXPECT_EQ(ui::ActivityName(0x4E), "");
}

// The error popup over a main window that is current, as at a key read.
struct ErrorScreen : TestProgram {
  // ColourFlag and the two colours are set before SetupColours so that it finds them in place. The
  // main window is created and drawn after that, which leaves a current window for the report to
  // return to.
  ErrorScreen() {
    p.state.core.ColourFlag = true;
    settings.SubDimColor = 0x1E;
    settings.SubHiColor = 0x1F;
    ui::SetupColours(p);
    ui::CreateFramedWindow(p, main, 1, 1, 34, 25, false);
    toolkit.Draw(main);
  }
  ui::PopupWindow main = nullptr;
};

TEST(ShowErrorReport, ShowsMessageAndActivityInAPopupSizedToTheLongerLine) {
  ErrorScreen tp;
  DeletePath(tp.p, "C:\\NOSUCH.TXT");
  // The bell is compared with its count from before the report, so only a ring caused by the
  // report is counted.
  const int bells = tp.backend.bellCount;
  ui::ShowErrorReport(tp.p);

  EXPECT_EQ(tp.backend.bellCount, bells + 1);
  ASSERT_NE(tp.p.state.dos.errorPopup, nullptr);
  EXPECT_EQ(tp.toolkit.Top(), tp.p.state.dos.errorPopup);
  EXPECT_EQ(tp.toolkit.Current(), tp.main);  // the remembered window is selected again
  // " Error: File not Found!" has 23 characters and " While: Deleting File" has 21. The longer one
  // plus a blank at the right gives the width of 24, from column 38 to 61. In the row strings
  // below, column 38 is index 37.
  EXPECT_EQ(tp.toolkit.WindowLeft(tp.p.state.dos.errorPopup), 38);
  EXPECT_EQ(tp.toolkit.WindowWidth(tp.p.state.dos.errorPopup), 24);
  EXPECT_EQ(tp.toolkit.WindowTop(tp.p.state.dos.errorPopup), 12);
  EXPECT_EQ(tp.toolkit.WindowHeight(tp.p.state.dos.errorPopup), 3);
  EXPECT_NE(tp.Row(11).find(" * * Error * * "), std::string::npos);
  // The window covers rows 12 to 14: a blank row, the message and the activity. The title stands
  // in row 11, on the frame above it.
  EXPECT_EQ(tp.Row(12).substr(37, 24), std::string(24, ' '));
  EXPECT_EQ(tp.Row(13).substr(37, 24), " Error: File not Found! ");
  EXPECT_EQ(tp.Row(14).substr(37, 24), " While: Deleting File   ");
  for (int col = 38; col <= 60; ++col) EXPECT_EQ(tp.AttrAt(col, 13), 0x1F) << col;
  EXPECT_EQ(tp.AttrAt(38, 14), 0x1F);

  // Showing the report empties the record, so the next failure can be held again.
  EXPECT_EQ(tp.p.state.dos.ReportCode, 0);
  EXPECT_FALSE(tp.p.state.dos.Failed);
  EXPECT_EQ(tp.p.state.ui.currentQuad, tp.p.state.ui.mainQuad);

  EXPECT_TRUE(ui::CloseErrorReport(tp.p));
  EXPECT_EQ(tp.p.state.dos.errorPopup, nullptr);
  EXPECT_EQ(tp.toolkit.Top(), tp.main);
  EXPECT_EQ(tp.Row(13).substr(37, 24), std::string(24, ' '));
  // With the report gone a second call gives false, which tells the caller that there was nothing
  // to close.
  EXPECT_FALSE(ui::CloseErrorReport(tp.p));
}

// The popups closed together (a restart, the main loop's tidy-up) take the error report with
// them; the key read afterwards is an ordinary key, and no other window is closed in its place.
TEST(ShowErrorReport, AReportClosedWithThePopupsIsNotClosedAgain) {
  ErrorScreen tp;
  const int base = tp.toolkit.StackCount();
  // The count is taken before the report opens, so the report lies above the base when the popups
  // are closed together.
  tp.p.state.view.baseWindowCount = static_cast<uint8_t>(base);
  DeletePath(tp.p, "C:\\NOSUCH.TXT");
  ui::ShowErrorReport(tp.p);
  ASSERT_TRUE(tp.toolkit.IsOpen(tp.p.state.dos.errorPopup));
  ui::ClosePopupsLeftOpen(tp.p);
  // This window is open when CloseErrorReport is called. It would be the one to vanish if the call
  // closed whatever is on top or trusted a handle left from the closed report.
  ui::PopupWindow other = nullptr;
  ui::OpenPopup(tp.p, other, 5, 5, 20, 3, "");
  EXPECT_FALSE(ui::CloseErrorReport(tp.p));
  EXPECT_TRUE(tp.toolkit.IsOpen(other));
  EXPECT_EQ(tp.p.state.dos.errorPopup, nullptr);
}

TEST(ShowErrorReport, NamesUnknownCodesAndFunctionsByNumberAndCutsLongLines) {
  struct Case {
    uint8_t code, function;
    const char* line1;
    const char* line2;
  };
  // Code 19 and function 0x4E have no text, so both show as decimal numbers, 0x4E as 78. The
  // message for 25 would make a line of 39 characters and is cut after 34, inside "Destination!".
  const Case cases[] = {
      {19, 0x4E, " DOS Error Code: 19", " System Call: 78"},
      {25, 0x3B, " Error: Not Enough Room on Destina", " While: Selecting Directory"},
      {20, 0x40, " Error: Output Disk Full!", " While: Writing File"},
  };
  for (const auto& c : cases) {
    ErrorScreen tp;
    // The fields are planted directly, because the popup depends only on the held code and
    // function and not on how they got there.
    tp.p.state.dos.ReportCode = c.code;
    tp.p.state.dos.ReportFunction = c.function;
    ui::ShowErrorReport(tp.p);
    const int width = tp.toolkit.WindowWidth(tp.p.state.dos.errorPopup);
    const std::string l1 = c.line1, l2 = c.line2;
    // In the first case the lines have 19 and 16 characters, which gives a width of 20; the cut
    // line of 34 gives 35.
    EXPECT_EQ(width, static_cast<int>(std::max(l1.size(), l2.size())) + 1);
    EXPECT_EQ(tp.Row(13).substr(37, l1.size()), l1);
    EXPECT_EQ(tp.Row(14).substr(37, l2.size()), l2);
  }
}

// What the host reports, through the layer, reads as what happened.
TEST(ShowErrorReport, HostFailuresReadAsTheTablesTexts) {
  struct Case {
    sys::DosCode code;
    uint8_t function;
    const char* line1;
    const char* line2;
  };
  // The two printer codes turn the activity into "Printing", whether the failing call was a close
  // or a write. With the other codes the function alone chooses the second line.
  const Case cases[] = {
      // No free blocks, no free inodes, a quota: all a full disk.
      {sys::DosCodeOfErrno(ENOSPC), fn::kCreate, " Error: Output Disk Full!", " While: Creating File"},
      {sys::DosCodeOfErrno(EDQUOT), fn::kMakeDir, " Error: Output Disk Full!",
       " While: Creating Directory"},
      {sys::DosCodeOfErrno(ENOSPC), fn::kWrite, " Error: Output Disk Full!", " While: Writing File"},
      {sys::dos::kNoPrinterCommand, fn::kClose, " Error: Printer Command not Found!",
       " While: Printing"},
      {sys::dos::kPrinterFailed, fn::kWrite, " Error: Printer Command Failed!", " While: Printing"},
      {code::kBadDate, fn::kFileStamp, " Error: Bad Date!", " While: Setting File Date"},
  };
  for (const auto& c : cases) {
    // A new screen for each case starts with an empty record; a failure held from an earlier case
    // would keep the new one out.
    ErrorScreen tp;
    RecordCall(tp.p, c.function, c.code);
    ui::ShowErrorReport(tp.p);
    const std::string l1 = c.line1, l2 = c.line2;
    EXPECT_EQ(tp.Row(13).substr(37, l1.size()), l1) << int(c.code);
    EXPECT_EQ(tp.Row(14).substr(37, l2.size()), l2) << int(c.code);
  }
}

TEST(ShowErrorReport, OnlyTheFirstOfTwoFailuresIsShown) {
  ErrorScreen tp;
  OpenFile(tp.p, "C:\\NOSUCH.TXT", 0);
  // This failure comes second, so neither its code nor its activity may show up in the popup.
  DeletePath(tp.p, "C:\\NOSUCH\\X.TXT");
  ui::ShowErrorReport(tp.p);
  EXPECT_EQ(tp.Row(13).substr(37, 23), " Error: File not Found!");
  EXPECT_EQ(tp.Row(14).substr(37, 20), " While: Opening File");
}

TEST(ShowErrorReport, AShortWriteShowsOutputDiskFullWhileWritingFile) {
  ErrorScreen tp;
  const sys::Handle h = CreateFile(tp.p, "C:\\BIG.DAT", 0);
  ASSERT_FALSE(tp.p.state.dos.Failed);
  const std::vector<char> block(4096, 'x');
  {
    // Of the 4096 bytes only the first 1000 fit under the limit. The host may accept those and
    // return a short count instead of an error, and that too has to end as a full disk.
    FileSizeLimit limit(1000);
    WriteBlock(tp.p, h, block.data(), static_cast<uint32_t>(block.size()));
  }
  // The close comes after the block that restores the limit. Its own outcome does not replace the
  // held write failure.
  CloseFile(tp.p, h);
  EXPECT_EQ(tp.p.state.dos.ReportCode, code::kDiskFull);
  ui::ShowErrorReport(tp.p);
  EXPECT_EQ(tp.Row(13).substr(37, 25), " Error: Output Disk Full!");
  EXPECT_EQ(tp.Row(14).substr(37, 20), " While: Writing File");
}

}  // namespace
}  // namespace calls
