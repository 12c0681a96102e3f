// Tree mode as a user meets it: F7 and its help, moving down and up through the directories, the
// placeholder entries, making and removing directories; the disk is checked after each change.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::HostExists;
using testing_support::Slurp;

// The name on a list row (after the frame and the marker columns).
std::string NameOnRow(const Session& s, int row) {
  const std::string line = s.Row(row);
  // The frame character takes three bytes in UTF-8, so adding 3 starts the search just behind it.
  // The set of characters to skip works byte by byte, which covers the blanks, the dash and the
  // three bytes of the pointer arrow.
  const size_t start = line.find_first_not_of(" -\u25BA", line.find("\u2588") + 3);
  // The name ends at the first blank, so an entry such as <Prev Dir> would be cut; the tests look
  // for that one in the whole row.
  return line.substr(start, line.find(' ', start) - start);
}

// A yes/no answer stays on the screen a moment before the command goes on.
void Answer(Session& s, const char* key) {
  s.Send(key);
  // The next key or check has to wait for the screen to settle, or it would meet the answered
  // question instead of its result.
  s.WaitQuiet(400, 4000);
}

// Moves the pointer onto the named entry.
bool PointAt(Session& s, const std::string& name) {
  Type(s, keys::kCtrlHome);
  for (int i = 0; i < 20; ++i) {
    if (Contains(s.Screen(), "-\u25BA" + name + " ")) return true;
    Type(s, keys::kDown);
  }
  return false;
}

// The root holds two directories with different fates: DOS has a file and an empty subdirectory
// BIN, TEMP is empty. The two files in the root show whether tree mode hides files.
struct TreeDrive {
  TreeDrive() {
    drive.Dir("dos/bin");
    drive.Dir("temp");
    drive.File("a.txt", "a");
    drive.File("b.txt", "b");
    drive.File("dos/edit.com", "e");
  }
  testing_support::TempTree drive;
};

TEST(TreeMode, F7ListsTheSubdirectoriesAndTheArrowsMoveThroughThem) {
  TreeDrive t;
  auto s = StartBv9(t.drive);
  Type(*s, keys::kF7);
  const std::string screen = s->Screen();
  EXPECT_TRUE(Contains(screen, "* Tree Mode Help *")) << screen;
  for (const char* line : {"F7 Exit Tree Mode", "R Rename Directory", "D Delete Directory",
                           "M Make Directory", "\u2192 Jump to Directory",
                           "\u2190 Jump to Dir towards Root", "\\ Jump to Root Directory",
                           "RET Jump to Dir and Exit Tree Mode"}) {
    EXPECT_TRUE(Contains(screen, line)) << line << "\n" << screen;
  }
  EXPECT_EQ(NameOnRow(*s, 2), "DOS");
  EXPECT_EQ(NameOnRow(*s, 3), "TEMP");
  EXPECT_FALSE(Contains(screen, "A.TXT"));
  // The count covers what is listed, here the two directories; A.TXT and B.TXT are left out of it.
  EXPECT_TRUE(Contains(screen, "Files: 2")) << screen;

  // Into DOS, and Left comes back with the pointer on it, in name order.
  Type(*s, "S");
  // The order is changed first so that the return to "Sort: Name" after Left can be seen.
  Type(*s, "3");  // by date
  Type(*s, keys::kRight);
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\DOS\\*.*")) << s->Screen();
  EXPECT_EQ(NameOnRow(*s, 2), "BIN");
  Type(*s, keys::kLeft);
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*"));
  EXPECT_TRUE(Contains(s->Row(2), "-\u25BADOS")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Sort: Name")) << s->Screen();
  // Left at the root does nothing.
  Type(*s, keys::kLeft);
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*"));

  // Enter leaves tree mode inside the pointed directory, its files listed.
  Type(*s, keys::kEnter);
  EXPECT_FALSE(Contains(s->Screen(), "Tree Mode Help")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\DOS\\*.*"));
  EXPECT_TRUE(Contains(s->Screen(), "EDIT.COM"));
}

TEST(TreeMode, LeavingAnEmptyDirectoryOffersToRemoveIt) {
  TreeDrive t;
  auto s = StartBv9(t.drive);
  Type(*s, keys::kF7);
  Type(*s, keys::kDown);
  Type(*s, keys::kRight);
  // TEMP has no subdirectories, so the list shows a placeholder. Right on it goes up to the
  // parent, and since TEMP holds nothing at all, its removal is offered on the way.
  EXPECT_TRUE(Contains(s->Row(2), "<Prev Dir>")) << s->Screen();
  Type(*s, keys::kRight);
  EXPECT_TRUE(Contains(s->Screen(), "* Directory is Empty *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Delete C:\\TEMP? (Y/N)")) << s->Screen();
  Answer(*s, "N");
  EXPECT_TRUE(HostExists(t.drive.Path("temp")));
  // Declining keeps the directory but does not cancel the move: the list is back at the root.
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\*.*"));

  // Out of a full directory nothing is asked.
  Type(*s, keys::kCtrlHome);
  Type(*s, keys::kRight);
  Type(*s, keys::kRight);  // into BIN, empty: the placeholder
  Type(*s, keys::kRight);
  EXPECT_TRUE(Contains(s->Screen(), "Delete C:\\DOS\\BIN? (Y/N)")) << s->Screen();
  Answer(*s, "Y");
  EXPECT_FALSE(HostExists(t.drive.Path("dos/bin")));
  // With BIN gone DOS has no subdirectory left and shows the placeholder too. It still holds
  // EDIT.COM, so leaving it must bring no question.
  EXPECT_TRUE(Contains(s->Row(2), "<Prev Dir>")) << s->Screen();
  Type(*s, keys::kRight);
  EXPECT_FALSE(Contains(s->Screen(), "Directory is Empty")) << s->Screen();
  EXPECT_TRUE(HostExists(t.drive.Path("dos")));
}

TEST(TreeMode, MakeAndRemoveDirectories) {
  TreeDrive t;
  t.drive.File("full/inner/deep.txt", "d");
  t.drive.File("full/top.txt", "t");
  auto s = StartBv9(t.drive);
  Type(*s, keys::kF7);
  Type(*s, "M");
  EXPECT_TRUE(Contains(s->Screen(), "Make Directory:")) << s->Screen();
  Type(*s, "newdir");
  Type(*s, keys::kEnter);
  EXPECT_TRUE(HostExists(t.drive.Path("newdir")));
  // The pointer moves to the new directory, which the D that follows relies on.
  EXPECT_TRUE(Contains(s->Screen(), "-\u25BANEWDIR")) << s->Screen();

  // An empty directory: one question.
  Type(*s, "D");
  EXPECT_TRUE(Contains(s->Screen(), "Delete NEWDIR? (Y/N)")) << s->Screen();
  Answer(*s, "Y");
  EXPECT_FALSE(HostExists(t.drive.Path("newdir")));
  EXPECT_FALSE(Contains(s->Screen(), "NEWDIR"));

  // A full one: two questions; declining the second removes nothing.
  Type(*s, keys::kCtrlHome);
  Type(*s, keys::kDown);
  // The order is DOS, FULL, TEMP, so one step down reaches FULL. The ASSERT stops the test before
  // D could act on another directory.
  ASSERT_TRUE(Contains(s->Screen(), "-\u25BAFULL")) << s->Screen();
  Type(*s, "D");
  Answer(*s, "Y");
  EXPECT_TRUE(Contains(s->Screen(), "FULL not Empty! Delete anyway? (Y/N)")) << s->Screen();
  Answer(*s, "N");
  // Declining the second question is reported like a failed removal. The message waits for a key,
  // which the blank typed further down supplies.
  EXPECT_TRUE(s->WaitFor("Access Denied!")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "While: Removing Directory"));
  EXPECT_EQ(Slurp(t.drive.Path("full/inner/deep.txt")), "d");
  EXPECT_EQ(Slurp(t.drive.Path("full/top.txt")), "t");
  Type(*s, " ");
  Type(*s, "D");
  Answer(*s, "Y");
  // The same two questions, now both answered with Y, remove the whole tree with its subdirectory.
  Answer(*s, "Y");
  EXPECT_FALSE(HostExists(t.drive.Path("full")));
  EXPECT_FALSE(Contains(s->Screen(), "FULL"));
}

TEST(TreeMode, RemovingATreeLeavesWhatItsLinksPointToUntouched) {
  // Through the picker beside the program, and by the program itself without it.
  for (const std::string& binary : {ProgramPath(), LoneProgram()}) {
    SCOPED_TRACE(binary);
    TreeDrive t;
    testing_support::TempTree outside;
    outside.File("keep/precious.txt", "precious contents");
    t.drive.File("full/file.txt", "f");
    // One link leads to a directory and one to a file, both outside the drive. Removal has to
    // delete the links themselves; following the first would empty the directory keep.
    ASSERT_EQ(::symlink(outside.Path("keep").c_str(), t.drive.Path("full/link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.Path("keep/precious.txt").c_str(),
                        t.drive.Path("full/filelink").c_str()), 0);
    auto s = StartBv9(t.drive, {.binary = binary});
    Type(*s, keys::kF7);
    Type(*s, keys::kDown);
    ASSERT_TRUE(Contains(s->Screen(), "-\u25BAFULL")) << s->Screen();
    Type(*s, "D");
    Answer(*s, "Y");
    Answer(*s, "Y");
    s->WaitQuiet(300);
    EXPECT_FALSE(HostExists(t.drive.Path("full")));
    EXPECT_EQ(Slurp(outside.Path("keep/precious.txt")), "precious contents");
  }
}

TEST(TreeMode, AMountInsideStopsTheRemovalAndTheReportNamesIt) {
  TreeDrive t;
  testing_support::TempTree outside;
  outside.File("other.txt", "another file system");
  t.drive.Dir("full/mnt");
  // A bind mount makes the outside directory appear inside FULL. Mounting needs privileges, so
  // without them the test is skipped, not failed.
  if (::mount(outside.root().c_str(), t.drive.Path("full/mnt").c_str(), nullptr, MS_BIND,
              nullptr) != 0) {
    GTEST_SKIP() << "bind mounts need privileges this run does not have";
  }
  // bv9's own removal, without a picker: it names where it stopped.
  auto s = StartBv9(t.drive, {.binary = LoneProgram()});
  Type(*s, keys::kF7);
  // The result is kept and asserted further down. An ASSERT here would return from the test with
  // the mount still in place, and clearing the temporary tree could then reach the files outside.
  const bool pointed = PointAt(*s, "FULL");
  if (pointed) {
    Type(*s, "D");
    Answer(*s, "Y");
    Answer(*s, "Y");
  }
  // The screen is saved because the session is closed next. It is closed before the unmount so
  // that the running program cannot keep the mount busy.
  const std::string screen = s->Screen();
  s.reset();
  ::umount(t.drive.Path("full/mnt").c_str());
  ASSERT_TRUE(pointed) << screen;
  EXPECT_TRUE(Contains(screen, "Error: Access Denied!")) << screen;
  // The report names the place relative to the listed directory and with a DOS backslash.
  EXPECT_TRUE(Contains(screen, "At: full\\mnt")) << screen;
  EXPECT_EQ(Slurp(outside.Path("other.txt")), "another file system");
  EXPECT_TRUE(HostExists(t.drive.Path("full")));
}

TEST(TreeMode, TheDirectoryPickerIsAskedToMakeAndToRemove) {
  TreeDrive t;
  t.drive.File("full/x.txt", "x");
  const std::string log = t.drive.Path("fw.log");
  // This picker is a script that logs its arguments and then does the work. The empty loop leaves
  // the last argument in the variable last; /M/1 among the arguments makes that directory, /R/1
  // removes it.
  t.drive.File("bin/fw",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$*\" >> '" + log + "'\n"
               "for last; do :; done\n"
               "case \"$*\" in *'/M/1'*) mkdir \"$last\";; *'/R/1'*) rm -r \"$last\";; esac\n");
  ::chmod(t.drive.Path("bin/fw").c_str(), 0755);
  auto s = StartBv9(t.drive, {.env = {{"PATH", t.drive.Path("bin") + ":/usr/bin:/bin"}}});
  Type(*s, keys::kF7);
  Type(*s, "M");
  // The blank in the name is deliberate. If the path were split into two arguments, the last one
  // would be just "picker" and the wrong directory would be made.
  Type(*s, "by picker");
  Type(*s, keys::kEnter);
  s->WaitQuiet(300);
  EXPECT_TRUE(HostExists(t.drive.Path("by picker")));
  EXPECT_TRUE(Contains(Slurp(log), "/M/1 " + t.drive.Path("by picker"))) << Slurp(log);
  ASSERT_TRUE(s->WaitFor("Tree Mode Help")) << s->Screen();

  // The script's bin directory and the new one have joined the list, so FULL is searched for by
  // name instead of by counting steps.
  ASSERT_TRUE(PointAt(*s, "FULL")) << s->Screen();
  Type(*s, "D");
  Answer(*s, "Y");
  Answer(*s, "Y");
  s->WaitQuiet(300);
  EXPECT_FALSE(HostExists(t.drive.Path("full")));
  EXPECT_TRUE(Contains(Slurp(log), "/R/1 " + t.drive.Path("full"))) << Slurp(log);
}

TEST(TreeMode, WithoutThePickerTheTreeRemovalUtilityRemovesAFullDirectory) {
  TreeDrive t;
  t.drive.File("full/x.txt", "x");
  // The log lies in the drive's root, outside FULL, and so survives the removal it records.
  const std::string log = t.drive.Path("zap.log");
  t.drive.File("bin/zaptree",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$*\" >> '" + log + "'\n"
               "for last; do :; done\n"
               "rm -r \"$last\"\n");
  ::chmod(t.drive.Path("bin/zaptree").c_str(), 0755);
  // Two things lead to the utility: LoneProgram has no picker beside it, and the bin directory put
  // on PATH holds zaptree but no fw.
  auto s = StartBv9(t.drive, {.env = {{"PATH", t.drive.Path("bin") + ":/usr/bin:/bin"}},
                              .binary = LoneProgram()});
  Type(*s, keys::kF7);
  ASSERT_TRUE(PointAt(*s, "FULL")) << s->Screen();
  Type(*s, "D");
  Answer(*s, "Y");
  Answer(*s, "Y");
  s->WaitQuiet(300);
  EXPECT_FALSE(HostExists(t.drive.Path("full"))) << s->Screen();
  // The utility gets /R/H and the host path as its last argument, which the script then removes.
  EXPECT_TRUE(Contains(Slurp(log), "/R/H " + t.drive.Path("full"))) << Slurp(log);
  // The screen comes back in tree mode, its help with it.
  EXPECT_TRUE(s->WaitFor("Tree Mode Help")) << s->Screen();
  // BIN exists because the script was placed there, and it sorts before DOS, so it takes the first
  // row.
  EXPECT_TRUE(Contains(s->Row(2), "BIN")) << s->Screen();
}

}  // namespace
}  // namespace e2e
