/*
 * Tests changing file attributes, from the typed answer to the files on disk. The first test
 * checks how an answer becomes a mask of bits to clear and one of bits to set; the others queue
 * keys for the form, run the command on one file or on the marked ones, and compare disk and list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "filelist/file_list.h"
#include "fileops/attributes.h"
#include "support/list_program.h"

namespace fileops {
namespace {

using namespace sys::attr;

// The third column is read-only and the fourth archive. R clears a bit in the first three columns
// but sets the archive bit; blanks, other letters and missing columns change nothing.
TEST(AttributeAnswer, EachColumnActsOnItsOwnAttribute) {
  struct Case {
    const char* answer;
    uint8_t clear, set;
  } cases[] = {
      {"  R", kReadOnly, 0},
      {"  SS", kArchive, kReadOnly},  // "S" under A shows "A": the archive bit clears
      {"   R", 0, kArchive},
      {"RRRR", kHidden | kSystem | kReadOnly, kArchive},
      {"SS", 0, kHidden | kSystem},
      {"    ", 0, 0},
      {"XYZW", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    const AttributeMasks m = MasksFromAnswer(c.answer);
    EXPECT_EQ(m.clear, c.clear) << '"' << c.answer << '"';
    EXPECT_EQ(m.set, c.set) << '"' << c.answer << '"';
  }
}

struct Attributes : testing_support::ListProgram, ::testing::Test {
  // Asks the system instead of the list, so a test can tell a changed file from a changed list
  // entry.
  uint8_t HostAttributes(const std::string& name) {
    uint8_t a = 0;
    EXPECT_EQ(p.system.GetAttributes(name, a), 0);
    return a;
  }
};

TEST_F(Attributes, ResettingReadOnlyLeavesTheOthers) {
  tree.File("RO.TXT", "r");
  ::chmod(tree.Path("RO.TXT").c_str(), 0444);
  // Read after the mode change, so that the list entry starts out read-only too.
  Read();
  const uint8_t before = HostAttributes("RO.TXT");
  ASSERT_TRUE(before & kReadOnly);
  Point("RO.TXT");
  Keys("  r\r");  // lower case arrives upper-cased
  AttributeCommand(p);
  EXPECT_EQ(HostAttributes("RO.TXT"), before & ~kReadOnly);
  EXPECT_EQ(p.state.list.entries[IndexOf("RO.TXT")].attr, before & ~kReadOnly);
}

TEST_F(Attributes, MarkedFilesAllChangeAndKeepTheirMarks) {
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) tree.File(n, "x");
  Read();
  // B.TXT stays unmarked between two marked files, to show that it is passed over.
  filelist::MarkEntry(p, IndexOf("A.TXT"));
  filelist::MarkEntry(p, IndexOf("C.TXT"));
  Keys("  S\r");
  AttributeMarkedCommand(p);
  EXPECT_TRUE(HostAttributes("A.TXT") & kReadOnly);
  EXPECT_FALSE(HostAttributes("B.TXT") & kReadOnly);
  EXPECT_TRUE(HostAttributes("C.TXT") & kReadOnly);
  EXPECT_TRUE(p.state.list.entries[IndexOf("C.TXT")].attr & kReadOnly);
  EXPECT_EQ(p.state.list.markedCount, 2);

  // Esc in the form, and an answer of blanks, change nothing.
  for (const char* keys : {"  R\x1b", "    \r"}) {
    Keys(keys);
    AttributeMarkedCommand(p);
    EXPECT_TRUE(HostAttributes("A.TXT") & kReadOnly) << keys;
  }
  EXPECT_EQ(backend.PendingKeys(), 0u);
}

}  // namespace
}  // namespace fileops
