// "Mark by Mask or Date" as a user sees it: the dialog, its mode line, and the marks it leaves.
#include <string>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

TEST(MaskMarking, TheDialogMarksBySeveralMasksAndPrunesTheRest) {
  testing_support::TempTree drive;
  // Of the four files, c.pa is the near miss: its extension is only the beginning of PAS, so *.pas
  // must leave it out.
  for (const char* n : {"a.pas", "b.inc", "c.pa", "d.txt"}) drive.File(n, "x");
  auto s = StartBv9(drive);
  Type(*s, "W");
  EXPECT_TRUE(Contains(s->Screen(), "* Mark by Mask or Date *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Selected files will be Marked"));
  EXPECT_TRUE(Contains(s->Screen(), "WildCard what Files? (*.PAS *.INC)"));
  // With no masks the mode keys only change the mode line.
  Type(*s, keys::kF8);
  EXPECT_TRUE(Contains(s->Screen(), "UnSelected files will be Removed from List")) << s->Screen();
  // F3 leaves the removing mode that F8 set: the Enter below has to mark files and keep all four
  // in the list.
  Type(*s, keys::kF3);
  Type(*s, "*.pas *.inc");
  Type(*s, keys::kEnter);
  EXPECT_FALSE(Contains(s->Screen(), "Mark by Mask or Date"));
  // Four files listed, two marked: a.pas and b.inc.
  EXPECT_TRUE(Contains(s->Screen(), "Files:  [      4 | 2      ]")) << s->Screen();

  Type(*s, "W");
  Type(*s, "*.pas *.inc");
  // With masks already typed, F8 acts at once and needs no Enter; only the two matching files stay
  // listed.
  Type(*s, keys::kF8);
  EXPECT_TRUE(Contains(s->Row(2), "A.PAS")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(3), "B.INC"));
  EXPECT_FALSE(Contains(s->Screen(), "C.PA "));
  EXPECT_FALSE(Contains(s->Screen(), "D.TXT"));
}

TEST(MaskMarking, F2AsksForTheBeginningAndTheEndingTime) {
  testing_support::TempTree drive;
  drive.File("a.txt", "x");
  auto s = StartBv9(drive);
  Type(*s, "W");
  Type(*s, keys::kF2);
  EXPECT_TRUE(Contains(s->Screen(), "* Beginning Time *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "\u2502 00-00-00 \u2502 00:00:00 \u2502")) << s->Screen();
  // One Enter accepts the date, the next the time. The offered limits run from all zeros to
  // 23:59:59, so a.txt falls inside and ends up marked.
  Type(*s, keys::kEnter);
  Type(*s, keys::kEnter);
  EXPECT_TRUE(Contains(s->Screen(), "* Ending Time *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "23:59:59"));
  Type(*s, keys::kEnter);
  Type(*s, keys::kEnter);
  EXPECT_TRUE(Contains(s->Screen(), "Files:  [      1 | 1      ]")) << s->Screen();
}

}  // namespace
}  // namespace e2e
