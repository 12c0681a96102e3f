/*
 * Reads directories made on the host through the program's drive C: and checks the resulting list:
 * its entries, kilobyte totals, marks, mask, order, pointer and reported codes. A test makes its
 * files, enters a directory if it needs one, and calls Read, which goes through RereadList;
 * sorting, refreshing and searching then work on the list in p.state. Entries count from 1,
 * because slot 0 holds a sentinel. The last part swaps in a backend with a clock of its own to see
 * when the popup for a slow read appears.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/sorting.h"
#include "paths/dir_stack.h"
#include "support/test_program.h"

namespace filelist {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

void MakeFile(const fs::path& path, std::size_t bytes = 0) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, 'x');
}

Names ListNames(const Program& p) {
  Names names;
  for (int i = 1; i <= p.state.list.count; ++i) names.push_back(p.state.list.entries[i].name.str());
  return names;
}

// Returns 0 when the name is missing. That is also the sentinel's index, so a result used without
// a check reads slot 0 rather than failing.
int IndexOf(const Program& p, const std::string& name) {
  for (int i = 1; i <= p.state.list.count; ++i)
    if (p.state.list.entries[i].name.str() == name) return i;
  return 0;
}

// A program whose drive C: holds the files the test makes; the list is read from its root.
struct ListFixture : ::testing::Test {
  testing_support::TestProgram tp;
  Program& p = tp.p;
  fs::path root{tp.tree.root()};

  // The program's idea of its directory is kept apart from the system's, so NoteCurrentDir must
  // follow the change. A failed ASSERT leaves just this helper; the calling test goes on.
  void Enter(const std::string& dosPath) {
    ASSERT_EQ(p.system.ChangeDirectory(dosPath), 0);
    paths::NoteCurrentDir(p);
  }
  void Read() {
    // The directory is noted only if none is known yet, which keeps the one a test has entered.
    if (p.state.CurrentPath.empty()) paths::NoteCurrentDir(p);
    RereadList(p);
  }
};

TEST_F(ListFixture, KilobytesRoundUpPerFileAndMarkedTotalsFollowTheMarks) {
  MakeFile(root / "empty", 0);
  MakeFile(root / "one", 1);
  MakeFile(root / "k1024", 1024);
  MakeFile(root / "k1025", 1025);
  Read();
  ASSERT_EQ(p.state.list.count, 4);
  EXPECT_EQ(EntryKB(p, IndexOf(p, "EMPTY")), 0);
  EXPECT_EQ(EntryKB(p, IndexOf(p, "ONE")), 1);
  EXPECT_EQ(EntryKB(p, IndexOf(p, "K1024")), 1);
  EXPECT_EQ(EntryKB(p, IndexOf(p, "K1025")), 2);
  // Rounding is done per file and then summed: 0 + 1 + 1 + 2 = 4. Rounding the 2050 bytes as one
  // sum would give 3.
  EXPECT_EQ(p.state.list.totalKB, 4);

  for (int i = 1; i <= 4; ++i) MarkEntry(p, i);
  MarkEntry(p, 1);  // marking twice counts once
  EXPECT_EQ(p.state.list.markedCount, 4);
  EXPECT_EQ(p.state.list.markedKB, p.state.list.totalKB);

  const int big = IndexOf(p, "K1025");
  // Removing a marked entry has to take its 2 KB off both totals and lower the marked count, or
  // the two would drift away from the list.
  RemoveEntry(p, big);
  EXPECT_EQ(p.state.list.count, 3);
  EXPECT_EQ(p.state.list.totalKB, 2);
  EXPECT_EQ(p.state.list.markedCount, 3);
  EXPECT_EQ(p.state.list.markedKB, 2);
  EXPECT_EQ(IndexOf(p, "K1025"), 0);

  UnmarkEntry(p, 1);
  UnmarkEntry(p, 1);
  EXPECT_EQ(p.state.list.markedCount, 2);
  UnmarkAll(p);
  EXPECT_EQ(p.state.list.markedCount, 0);
  EXPECT_EQ(p.state.list.markedKB, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(IsMarked(p, i));
}

TEST_F(ListFixture, ReadingClearsMarksAndKeepsTheSentinel) {
  MakeFile(root / "a.txt", 5);
  Read();
  MarkEntry(p, 1);
  Read();
  EXPECT_EQ(p.state.list.markedCount, 0);
  EXPECT_FALSE(IsMarked(p, 1));
  const FileEntry& sentinel = p.state.list.entries[0];
  EXPECT_EQ(sentinel.attr, 0x20);
  EXPECT_EQ(uint32_t{sentinel.stamp}, 0u);  // packed fields: compare copies
  EXPECT_EQ(sentinel.size, 0);
  EXPECT_EQ(p.state.list.ListCapacity, 2844);
}

TEST_F(ListFixture, AMaskMatchingNothingFallsBackToAllFiles) {
  MakeFile(root / "a.doc");
  MakeFile(root / "b.bat");
  // No file matches, yet the directory is not empty, so the mask itself is changed to *.* and the
  // read repeated without a report. An emptyRead is kept for a directory that has nothing to show.
  p.settings.FileMask.set("*.TXT");
  Read();
  EXPECT_EQ(p.settings.FileMask.str(), "*.*");
  EXPECT_EQ(ListNames(p), (Names{"A.DOC", "B.BAT"}));
  EXPECT_FALSE(p.state.list.emptyRead);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
}

TEST_F(ListFixture, AnEmptyDirectoryIsAnEmptyReadAndAMatchingMaskStays) {
  fs::create_directory(root / "void");
  Enter("C:\\VOID");
  p.settings.FileMask.set("");
  Read();
  EXPECT_EQ(p.state.list.count, 0);
  EXPECT_TRUE(p.state.list.emptyRead);
  EXPECT_EQ(p.settings.FileMask.str(), "*.*");

  MakeFile(root / "void" / "x.txt");
  p.settings.FileMask.set("*.TXT");
  Read();
  EXPECT_EQ(p.settings.FileMask.str(), "*.TXT");
  EXPECT_FALSE(p.state.list.emptyRead);
}

TEST_F(ListFixture, DotEntriesNeverListNorCountInEitherMode) {
  fs::create_directories(root / "sub" / "d1");
  fs::create_directories(root / "sub" / "d2");
  for (const char* f : {"f1", "f2", "f3"}) MakeFile(root / "sub" / f);
  Enter("C:\\SUB");

  Read();
  EXPECT_EQ(ListNames(p), (Names{"F1", "F2", "F3"}));
  // OtherCount holds whatever the present mode leaves out: the two directories while files are
  // listed, the three files in tree mode. Neither figure includes "." or "..".
  EXPECT_EQ(p.state.list.OtherCount, 2);

  p.state.view.treeModeActive = true;
  Read();
  EXPECT_EQ(ListNames(p), (Names{"D1", "D2"}));
  EXPECT_EQ(p.state.list.OtherCount, 3);
}

TEST_F(ListFixture, NoviceHidesHiddenEntriesFromTheListAndTheCount) {
  // A leading dot makes a host file hidden for the list, with no stored attribute needed.
  MakeFile(root / ".secret");
  MakeFile(root / "plain.txt");
  fs::create_directory(root / ".hdir");
  fs::create_directory(root / "pdir");
  Read();
  EXPECT_EQ(p.state.list.count, 2);
  EXPECT_EQ(p.state.list.OtherCount, 2);

  p.settings.Novice = 1;
  Read();
  EXPECT_EQ(ListNames(p), (Names{"PLAIN.TXT"}));
  EXPECT_EQ(p.state.list.OtherCount, 1);
}

// The stored attribute is read after the list, for what is shown and before a command; novice
// mode needs it to choose what is listed at all.
TEST_F(ListFixture, StoredAttributesAreCompletedBeforeUseAndDecideTheNoviceList) {
  for (int i = 0; i < 300; ++i) MakeFile(root / ("f" + std::to_string(i)));
  MakeFile(root / "sys.dat");
  MakeFile(root / "hid.dat");
  // The attribute is stored as text, and sizeof takes the closing zero byte along with it.
  const char system[] = "0x24", hidden[] = "0x02";
  if (::setxattr((root / "sys.dat").c_str(), "user.DOSATTRIB", system, sizeof system, 0) != 0 ||
      ::setxattr((root / "hid.dat").c_str(), "user.DOSATTRIB", hidden, sizeof hidden, 0) != 0) {
    GTEST_SKIP() << "no extended attributes here";
  }
  Read();
  ASSERT_EQ(p.state.list.count, 302);
  const int sys = IndexOf(p, "SYS.DAT"), hid = IndexOf(p, "HID.DAT"), plain = IndexOf(p, "F7");
  // Completes a range of entries, here a single one. The other entries may still be pending until
  // CompleteAllAttributes has run, so an attr read before that cannot be relied on.
  CompleteAttributes(p, sys, sys);
  EXPECT_EQ(p.state.list.entries[sys].attr, sys::attr::kSystem | sys::attr::kArchive);
  CompleteAllAttributes(p);
  EXPECT_EQ(p.state.list.entries[hid].attr, sys::attr::kHidden);
  EXPECT_EQ(p.state.list.entries[plain].attr, sys::attr::kArchive);
  for (int i = 1; i <= p.state.list.count; ++i) EXPECT_FALSE(p.state.list.entries[i].attrPending);

  p.settings.Novice = 1;
  Read();
  // Both special files go, the system one as well as the hidden one: 302 - 2 = 300.
  EXPECT_EQ(p.state.list.count, 300);
  EXPECT_EQ(IndexOf(p, "SYS.DAT"), 0);
  EXPECT_EQ(IndexOf(p, "HID.DAT"), 0);
}

TEST_F(ListFixture, SizesAndTotalsPastTwoGigabytesKeepEveryByte) {
  // Sparse files: 1,100 of 3 GiB would overflow any 32-bit kilobyte total.
  for (int i = 0; i < 1100; ++i) {
    const fs::path file = root / ("h" + std::to_string(i));
    { std::ofstream out(file, std::ios::binary); }
    // Setting the length without writing keeps the file sparse, so terabytes of listed size take
    // hardly any disk space.
    fs::resize_file(file, 3ull << 30);
  }
  Read();
  ASSERT_EQ(p.state.list.count, 1100);
  EXPECT_EQ(p.state.list.entries[1].size, int64_t{3} << 30);
  EXPECT_EQ(EntryKB(p, 1), int64_t{3} << 20);
  // 1100 files of 3,145,728 KB make 3,460,300,800 KB, more than the 2,147,483,647 a signed 32-bit
  // number can hold; the factor is 64 bits wide so that the expected value does not overflow
  // either.
  EXPECT_EQ(p.state.list.totalKB, int64_t{1100} * (3 << 20));
  for (int i = 1; i <= 1100; ++i) MarkEntry(p, i);
  EXPECT_EQ(p.state.list.markedKB, p.state.list.totalKB);
  RemoveEntry(p, 1);
  EXPECT_EQ(p.state.list.totalKB, int64_t{1099} * (3 << 20));
}

TEST_F(ListFixture, AFullListKeepsTheFirstEntriesAndReportsTooManyFiles) {
  auto makeFiles = [&](int from, int to) {
    for (int i = from; i < to; ++i) MakeFile(root / ("f" + std::to_string(i)), 1);
  };
  makeFiles(0, 2843);
  Read();
  EXPECT_EQ(p.state.list.count, 2843);
  EXPECT_EQ(p.state.dos.ReportCode, 0);

  makeFiles(2843, 2844);  // exactly ListCapacity: the buffer cannot tell whether more wait
  Read();
  EXPECT_EQ(p.state.list.count, 2844);
  EXPECT_EQ(p.state.dos.ReportCode, 21);
  // The report is cleared so that the 21 expected below must come from the next read and not from
  // this one.
  p.state.dos = {};

  makeFiles(2844, 3000);
  Read();
  EXPECT_EQ(p.state.list.count, 2844);
  EXPECT_EQ(p.state.list.totalKB, 2844);
  EXPECT_EQ(p.state.dos.ReportCode, 21);
  EXPECT_EQ(p.state.dos.QuietDepth, 0);
  EXPECT_FALSE(p.state.list.emptyRead);
}

TEST_F(ListFixture, AFullTreeListReportsEvenThoughDotEntriesLeaveIt) {
  fs::create_directory(root / "many");
  for (int i = 0; i < 2843; ++i) fs::create_directory(root / "many" / ("d" + std::to_string(i)));
  Enter("C:\\MANY");
  p.state.view.treeModeActive = true;
  Read();
  // 2843 directories and the two dot entries ask for 2845 slots where 2844 exist. Fullness is
  // judged by the slots taken, so the report comes although the finished list is shorter than its
  // capacity.
  EXPECT_EQ(p.state.list.count, 2842);  // "." and ".." took two of the slots
  EXPECT_EQ(p.state.dos.ReportCode, 21);
}

// The read is on the start-up path; its time is measured by bench/list_bench.
TEST_F(ListFixture, ReadingAndSortingAFullDirectoryKeepsEveryEntry) {
  // 37 and 2844 share no factor, so i * 37 % 2844 yields each number from 0 to 2843 once: the
  // names are distinct but made out of order, which gives the sort real work.
  for (int i = 0; i < 2844; ++i) MakeFile(root / ("file" + std::to_string(i * 37 % 2844) + ".t"));
  Read();  // warm the alias table as a running program has it
  ReadDirectory(p);
  SortList(p);
  p.settings.Order = '2';
  SortList(p);
  ASSERT_EQ(p.state.list.count, 2844);
}

TEST_F(ListFixture, RereadClosesItsPopupAndReadsTheDiskFiguresOfANewDrive) {
  MakeFile(root / "a");
  paths::NoteCurrentDir(p);
  // Zero matches no drive letter, so the reread has to treat C: as new and fetch its disk figures.
  p.state.view.lastDiskDrive = 0;
  const int before = tp.toolkit.StackCount();
  RereadList(p);
  EXPECT_EQ(tp.toolkit.StackCount(), before);
  EXPECT_EQ(p.state.view.lastDiskDrive, 'C');
  EXPECT_EQ(p.state.core.RedrawLevel, 3);
}

TEST_F(ListFixture, RefreshKeepsThePointedNameOnlyInNameOrder) {
  for (const char* f : {"a", "b", "c"}) MakeFile(root / f);
  Read();
  p.state.list.pointer = static_cast<int16_t>(IndexOf(p, "B"));
  RefreshList(p, true);
  EXPECT_EQ(p.state.list.pointer, IndexOf(p, "B"));
  EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "B");

  fs::remove(root / "b");
  RefreshList(p, true);
  // B is gone, so the pointer lands on the first name that does not sort before it.
  EXPECT_EQ(p.state.list.entries[p.state.list.pointer].name.str(), "C");

  fs::remove(root / "c");
  RefreshList(p, true);  // the name was the last one: the pointer stays on the list
  EXPECT_EQ(p.state.list.pointer, 1);

  MakeFile(root / "b");
  p.state.list.pointer = 2;
  // Outside name order the remembered name is not searched for, and the pointer returns to the
  // first entry.
  p.settings.Order = '3';
  RefreshList(p, true);
  EXPECT_EQ(p.state.list.pointer, 1);

  p.settings.Order = '1';
  p.state.list.pointer = 2;
  RefreshList(p, false);
  EXPECT_EQ(p.state.list.pointer, 1);
}

TEST_F(ListFixture, FindByNameStopsAtTheFirstNameNotBeforeTheText) {
  for (const char* f : {"b.txt", "aa.txt", "ab.txt"}) MakeFile(root / f);
  p.settings.Order = '3';
  Read();
  EXPECT_EQ(FindByName(p, "AB"), 2);  // switches to name order and sorts
  EXPECT_EQ(p.settings.Order, '1');
  EXPECT_EQ(ListNames(p), (Names{"AA.TXT", "AB.TXT", "B.TXT"}));
  // Every name sorts before C, so the result is count + 1, one past the list; a caller must bring
  // it back into range before using it as an index.
  EXPECT_EQ(FindByName(p, "C"), 4);
  // The cut text AB.TXTXXXXXX sorts after AB.TXT, which leaves B.TXT, the third entry.
  EXPECT_EQ(FindByName(p, "AB.TXTXXXXXXXXXXX"), 3);  // cut to 12 characters

  p.settings.ReverseOrder = 1;
  SortList(p);
  EXPECT_EQ(ListNames(p), (Names{"B.TXT", "AB.TXT", "AA.TXT"}));
  // With the order reversed the comparison turns round too: B.TXT and AB.TXT both sort above AB
  // and are passed over, so the search stops at AA.TXT.
  EXPECT_EQ(p.state.list.entries[FindByName(p, "AB")].name.str(), "AA.TXT");
}

TEST_F(ListFixture, SetPathAndMaskFailingKeepsTheDirectoryButTakesTheMask) {
  fs::create_directory(root / "tp");
  paths::NoteCurrentDir(p);
  const std::string before = p.state.CurrentPath;
  // Path and mask are handled separately: the bad directory sets Failed but raises no report, and
  // the mask is taken all the same.
  SetPathAndMask(p, "C:\\NOSUCH\\*.PAS");
  EXPECT_EQ(p.state.CurrentPath, before);
  EXPECT_EQ(p.settings.FileMask.str(), "*.PAS");
  EXPECT_TRUE(p.state.dos.Failed);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  EXPECT_EQ(p.state.dos.QuietDepth, 0);

  SetPathAndMask(p, "C:\\TP\\VERYLONGMASKNAME.TXT");
  EXPECT_FALSE(p.state.dos.Failed);
  EXPECT_EQ(p.state.CurrentPath, "C:\\TP");
  // The mask field holds 12 characters, so the rest of the name, including .TXT, is cut off.
  EXPECT_EQ(p.settings.FileMask.str(), "VERYLONGMASK");
}

TEST_F(ListFixture, ChoosingUnsortedReadsAgainInTheSystemOrderWithoutMarks) {
  for (const char* f : {"q", "w", "e", "r", "t", "y"}) MakeFile(root / f);
  p.settings.Order = '5';
  paths::NoteCurrentDir(p);
  // ReadDirectory by itself does not sort, so this records the order in which the system delivers
  // the names. The list sorted by name cannot be turned back into it, which is why choosing
  // unsorted has to read again and loses the marks.
  ReadDirectory(p);
  const Names systemOrder = ListNames(p);

  p.settings.Order = '1';
  Read();
  MarkEntry(p, 2);
  tp.backend.PushChars("U");
  ChangeSortOrder(p);
  EXPECT_EQ(p.settings.Order, '5');
  EXPECT_EQ(ListNames(p), systemOrder);
  EXPECT_EQ(p.state.list.markedCount, 0);
}

}  // namespace
}  // namespace filelist

namespace slow_read {

// A clock that runs fast, so that a read of a few hundred files seems to take seconds.
struct SlowClockBackend : tk::HeadlessBackend {
  SlowClockBackend() : tk::HeadlessBackend(80, 25) {}
  // Time moves just when it is asked for, by stepMs a call, so the outcome does not depend on how
  // fast the machine is.
  uint64_t NowMilliseconds() override { return clockMs += stepMs; }
  void Present(const tk::Screen& screen, int col, int row, bool visible) override {
    tk::HeadlessBackend::Present(screen, col, row, visible);
    for (int r = 1; r <= screen.rows; ++r) {
      // The flag is never reset, because the popup is closed again before the read returns and
      // could not be seen afterwards.
      if (RowText(screen, r).find("Reading and Sorting") != std::string::npos) sawPopup = true;
    }
  }
  uint64_t stepMs = 0;
  bool sawPopup = false;
};

bool PopupSeenWhileReading(uint64_t stepMs) {
  testing_support::BasicTestProgram<SlowClockBackend> tp;
  for (int i = 0; i < 600; ++i) tp.tree.File("f" + std::to_string(i));
  SlowClockBackend& backend = tp.backend;
  // The step is set after the files are made and the program is built, so during that time the
  // clock stands still.
  backend.stepMs = stepMs;
  Program& p = tp.p;
  paths::NoteCurrentDir(p);
  filelist::RereadList(p);
  EXPECT_EQ(p.state.list.count, 600);
  return backend.sawPopup;
}

TEST(ReadingPopup, AQuickReadNeverFlashesItAndASlowReadShowsIt) {
  EXPECT_FALSE(PopupSeenWhileReading(0));
  EXPECT_TRUE(PopupSeenWhileReading(50));
}

}  // namespace slow_read
