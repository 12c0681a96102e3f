/*
 * Plays scripted keystrokes into the mask and date dialog and checks which list entries end up
 * marked or removed. Each test makes files in the temporary tree, calls Read to load the list,
 * queues keys and only then calls MarkByMaskOrDate, which takes its input from that queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stamp.h"
#include "filelist/file_list.h"
#include "selection/mask_marking.h"
#include "support/list_program.h"

namespace selection {
namespace {

namespace scan = testing_support::scan;
using NameList = std::vector<std::string>;

struct MaskMarking : testing_support::ListProgram, ::testing::Test {
  NameList Marked() const {
    NameList names;
    for (int i = 1; i <= p.state.list.count; ++i)
      if (filelist::IsMarked(p, i)) names.push_back(p.state.list.entries[i].name.str());
    return names;
  }
  // The masks are queued before the ending key because the dialog reads them in that order. F3
  // marks the matches, F4 the files that fit no mask, and F7 takes the matches off the list.
  void Run(const std::string& masks, uint8_t endingScan) {
    Keys(masks);
    Key(endingScan);
    MarkByMaskOrDate(p);
  }
};

TEST_F(MaskMarking, SeveralMasksMarkTheirFilesButNeverHiddenOnes) {
  for (const char* n : {"A.PAS", "B.INC", "C.PA", ".hidden.pas"}) tree.File(n, "x");
  tree.Dir("SUB.PAS");
  Read();
  Run("*.PAS *.INC", scan::kF3);
  EXPECT_EQ(Marked(), (NameList{"A.PAS", "B.INC"}));

  // The unselected ones are the rest, the hidden file with them.
  filelist::UnmarkAll(p);
  Run("", scan::kF4);  // the masks typed before are gone with the dialog: an empty list waits
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(backend.PendingKeys(), 0u);
  Run("*.PAS *.INC", scan::kF4);
  EXPECT_EQ(Marked().size(), 2u);
  EXPECT_EQ(filelist::IsMarked(p, IndexOf("C.PA")), true);
  EXPECT_EQ(filelist::IsMarked(p, IndexOf("A.PAS")), false);
}

TEST_F(MaskMarking, RemovingAdjacentMatchesSkipsNone) {
  for (const char* n : {"A.PAS", "B.PAS", "C.PAS", "D.TXT", "E.PAS"}) tree.File(n, "x");
  Read();
  // With A, B and C side by side, removing entry 1 moves B.PAS into its place, so a loop that
  // stepped on to entry 2 would miss it.
  Run("*.PAS", scan::kF7);
  EXPECT_EQ(Names(), (NameList{"D.TXT"}));
  EXPECT_TRUE(HostExists("A.PAS"));  // the list only
}

TEST_F(MaskMarking, AnEmptyMaskListKeepsTheDialogOpenUntilEsc) {
  tree.File("A.TXT", "x");
  Read();
  // Enter and F3 both meet an empty mask list. Had either closed the dialog, the keys after it
  // would still be pending at the end.
  Keys("\r");
  Key(scan::kF3);
  Keys("*.*\x1b");
  MarkByMaskOrDate(p);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(backend.PendingKeys(), 0u);
}

TEST_F(MaskMarking, ADateRangeTakesTheWholeLastDay) {
  for (const char* n : {"EARLY.TXT", "FIRST.TXT", "LATE.TXT", "AFTER.TXT"}) tree.File(n, "x");
  Read();
  auto setStamp = [&](const char* name, const char* date, const char* time) {
    p.state.list.entries[IndexOf(name)].stamp = stamp::PackStamp(date, time);
  };
  // The limits are 06-01 00:00:00 and 06-02 23:59:59: FIRST equals the lower one, LATE is a second
  // below the upper one and AFTER a second above it.
  setStamp("EARLY.TXT", "05-31-99", "23:59:58");
  setStamp("FIRST.TXT", "06-01-99", "00:00:00");
  setStamp("LATE.TXT", "06-02-99", "23:59:58");
  setStamp("AFTER.TXT", "06-03-99", "00:00:00");
  Key(scan::kF2);
  Keys("060199\r\r");  // beginning: date typed, time left at 00:00:00
  Keys("060299\r\r");  // ending: the time stays 23:59:59
  MarkByMaskOrDate(p);
  EXPECT_EQ(Marked(), (NameList{"FIRST.TXT", "LATE.TXT"}));
}

TEST_F(MaskMarking, DatesLeftBlankMeanFromTheStartWithNoUpperLimitUpTo2079) {
  for (const char* n : {"OLD.TXT", "NEW.TXT"}) tree.File(n, "x");
  Read();
  p.state.list.entries[IndexOf("OLD.TXT")].stamp = stamp::PackStamp("01-01-80", "00:00:00");
  // Here 79 means 2079 while 80 means 1980, and the blank range must hold both.
  p.state.list.entries[IndexOf("NEW.TXT")].stamp = stamp::PackStamp("12-31-79", "23:59:58");
  Key(scan::kF2);
  Keys("\r\r\r\r");
  MarkByMaskOrDate(p);
  EXPECT_EQ(Marked().size(), 2u);

  // Esc in the second box changes nothing.
  filelist::UnmarkAll(p);
  Key(scan::kF2);
  Keys("\r\r\x1b");
  MarkByMaskOrDate(p);
  EXPECT_TRUE(Marked().empty());
}

}  // namespace
}  // namespace selection
