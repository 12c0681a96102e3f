/*
 * Tests the file services that work with long host names on a temporary tree mounted as C:. Their
 * outcome is read from LastDosError, where 0 means success. The rename and delete tests put a
 * read-only file in the way, or a name that is taken, and then check both the files and their
 * attributes.
 */
#include <gtest/gtest.h>

#include "calls/long_names.h"
#include "support/host_files.h"
#include "support/test_program.h"

namespace calls {
namespace {

using testing_support::HostExists;
using testing_support::TestProgram;

uint8_t Attributes(TestProgram& tp, const std::string& path) {
  uint8_t attributes = 0xFF;
  tp.system.GetAttributes(path, attributes);
  return attributes;
}

TEST(RenameFileLfn, AReadOnlyFileIsRenamedAndKeepsItsAttribute) {
  TestProgram tp;
  tp.tree.File("old.txt", "x");
  ASSERT_EQ(tp.system.SetAttributes("C:\\OLD.TXT", sys::attr::kReadOnly), 0);
  // The plain rename is refused and changes nothing, so the success below must come from what
  // RenameFileLfn does beyond it. Its paths may use forward slashes.
  ASSERT_EQ(tp.system.RenameFile("C:\\OLD.TXT", "C:\\NEW.TXT"), sys::dos::kAccessDenied);
  RenameFileLfn(tp.p, "C:/OLD.TXT", "C:/New File.txt");
  EXPECT_EQ(tp.p.state.dos.LastDosError, 0);
  EXPECT_TRUE(HostExists(tp.tree.Path("New File.txt")));
  EXPECT_TRUE(Attributes(tp, "C:\\New File.txt") & sys::attr::kReadOnly);
}

TEST(RenameFileLfn, ARefusalWithoutAttributesToClearIsFinal) {
  TestProgram tp;
  tp.tree.File("a.txt", "a");
  tp.tree.File("b.txt", "b");
  RenameFileLfn(tp.p, "C:\\A.TXT", "C:\\B.TXT");  // the name is taken
  EXPECT_EQ(tp.p.state.dos.LastDosError, sys::dos::kAccessDenied);
  EXPECT_TRUE(HostExists(tp.tree.Path("a.txt")));
  EXPECT_EQ(Attributes(tp, "C:\\A.TXT"), sys::attr::kArchive);
  EXPECT_FALSE(tp.p.state.dos.Failed);  // only LastDosError carries the outcome
}

TEST(RenameFileLfn, AttributesClearedForAFailedSecondAttemptGoBack) {
  TestProgram tp;
  tp.tree.File("a.txt", "a");
  tp.tree.File("b.txt", "b");
  ASSERT_EQ(tp.system.SetAttributes("C:\\A.TXT", sys::attr::kReadOnly | sys::attr::kArchive), 0);
  // Here there is a read-only attribute to clear, but the taken name defeats the second attempt as
  // well. The file must not be left writable by a rename that never happened.
  RenameFileLfn(tp.p, "C:\\A.TXT", "C:\\B.TXT");
  EXPECT_EQ(tp.p.state.dos.LastDosError, sys::dos::kAccessDenied);
  EXPECT_EQ(Attributes(tp, "C:\\A.TXT"), sys::attr::kReadOnly | sys::attr::kArchive);
}

TEST(DeleteFileLfn, AReadOnlyFileIsDeleted) {
  TestProgram tp;
  tp.tree.File("ro.txt", "x");
  ASSERT_EQ(tp.system.SetAttributes("C:\\RO.TXT", sys::attr::kReadOnly), 0);
  DeleteFileLfn(tp.p, "C:/RO.TXT");
  EXPECT_EQ(tp.p.state.dos.LastDosError, 0);
  EXPECT_FALSE(HostExists(tp.tree.Path("ro.txt")));
}

TEST(LongPathName, GivesHostNamesOrThePathUnchanged) {
  TestProgram tp;
  tp.tree.File("My Docs/Read me.txt", "x");
  EXPECT_EQ(LongPathName(tp.p, "C:/MYDOCS~1/README~1.TXT"), "C:\\My Docs\\Read me.txt");
  EXPECT_EQ(tp.p.state.dos.LastDosError, 0);
  // A path that cannot be resolved comes back as it was given, so the caller must look at
  // LastDosError to tell the two results apart.
  EXPECT_EQ(LongPathName(tp.p, "C:\\NOPE.TXT"), "C:\\NOPE.TXT");
  EXPECT_NE(tp.p.state.dos.LastDosError, 0);
}

TEST(FileAttrLfn, SetsAndGetsThroughTheLongService) {
  TestProgram tp;
  tp.tree.File("Long Name.txt", "x");
  SetFileAttrLfn(tp.p, "C:\\Long Name.txt", sys::attr::kReadOnly);
  EXPECT_EQ(tp.p.state.dos.LastDosError, 0);
  // Exactly kReadOnly comes back, so setting replaces the file's earlier attributes and does not
  // add to them.
  EXPECT_EQ(GetFileAttrLfn(tp.p, "C:/Long Name.txt"), sys::attr::kReadOnly);
}

}  // namespace
}  // namespace calls
