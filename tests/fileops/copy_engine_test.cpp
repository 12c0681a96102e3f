/*
 * Runs CopyFile, MoveFile and DeleteListEntry on real host directories and checks names, bytes,
 * stamps and reported errors. The engine takes DOS names, asks its observer before replacing a
 * file, stages the copy apart from the destination and puts it in place at the end, so a refusal,
 * a fault, Esc or a signal leaves the old file. A move renames, or copies and then deletes the
 * source when it crosses file systems. Start comes before any engine call; results are read from
 * Dos() and from the program's list, whose entries count from 1, with 0 for absent.
 */
#include "fileops/copy_engine.h"
#include "fileops/copy_dialogs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "posix/posix_system.h"
#include "filelist/file_list.h"
#include "filelist/list_view.h"
#include "calls/dos_call.h"
#include "ui/error_report.h"
#include "paths/dir_stack.h"
#include "ui/error_report.h"
#include "ui/popups.h"
#include "support/host_files.h"
#include "support/shot_backend.h"
#include "support/temp_tree.h"

#include "engine_fixture.h"

namespace fileops {
namespace {

// ---- the engine's observer ----------------------------------------------------------------------

// An observer without a screen: answers as told and records what the engine asked and reported.
struct RecordingObserver : CopyObserver {
  struct Question {
    uint32_t source, destination;
    bool placedByRun;
  };
  bool MayReplace(uint32_t sourceStamp, uint32_t destinationStamp, bool placedByRun) override {
    asked.push_back({sourceStamp, destinationStamp, placedByRun});
    return replace;
  }
  void CopyStarts() override { ++starts; }
  // Each report overwrites the one before, so after a copy that ran to its end both figures equal
  // the file's size. Returning false stops the copy there.
  bool CopyGoesOn(uint64_t done, uint64_t total) override {
    lastDone = done;
    lastTotal = total;
    return goOn;
  }
  void CopyEnds() override { ++ends; }
  std::vector<Question> asked;
  // By default a replacement is declined and a copy runs on; a test must set replace before an
  // existing destination can change.
  bool replace = false, goOn = true;
  int starts = 0, ends = 0;
  uint64_t lastDone = 0, lastTotal = 0;
};

TEST_F(EngineTest, TheEngineAsksAndReportsOnlyThroughItsObserverAndDrawsNothing) {
  tree.File("a.txt", PatternBytes(5000, 2), kOld);
  tree.File("dst/A.TXT", "old", kNew);
  Start();
  settings.Overwrite = '1';  // the setting is the dialogs' to apply: the engine asks regardless
  sys::FindData there, source;
  ASSERT_EQ(system->FindFirst("C:\\DST\\A.TXT", 0, there), 0);
  ASSERT_EQ(system->FindFirst("A.TXT", 0, source), 0);
  const std::string screen = Screen(toolkit.screen());
  const std::size_t presented = backend.presented.size();
  RecordingObserver observer;

  CopyFile(P(), observer, "A.TXT", "C:\\DST\\A.TXT", 0x20);  // declined
  ASSERT_EQ(observer.asked.size(), 1u);
  EXPECT_EQ(observer.asked[0].source, source.stamp);
  EXPECT_EQ(observer.asked[0].destination, there.stamp);
  EXPECT_FALSE(observer.asked[0].placedByRun);
  EXPECT_EQ(observer.starts, 0);
  EXPECT_FALSE(Dos().Failed);
  EXPECT_EQ(FileChecksum(tree.Path("dst/A.TXT")), ChecksumOf("old"));

  observer.replace = true;
  // A stop comes after CopyStarts, so CopyEnds still follows and the counts stay paired. Failed is
  // set so that the caller does not take the file as copied, while ReportCode 0 leaves nothing to
  // show as an error.
  observer.goOn = false;  // stopped at its first report
  CopyFile(P(), observer, "A.TXT", "C:\\DST\\A.TXT", 0x20);
  EXPECT_EQ(observer.asked.size(), 2u);
  EXPECT_EQ(observer.starts, 1);
  EXPECT_EQ(observer.ends, 1);
  EXPECT_TRUE(Dos().Failed);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(FileChecksum(tree.Path("dst/A.TXT")), ChecksumOf("old"));

  observer.goOn = true;
  CopyFile(P(), observer, "A.TXT", "C:\\DST\\A.TXT", 0x20);
  EXPECT_EQ(observer.starts, 2);
  EXPECT_EQ(observer.ends, 2);
  EXPECT_EQ(observer.lastDone, 5000u);
  EXPECT_EQ(observer.lastTotal, 5000u);
  EXPECT_EQ(Dos().ReportCode, 0);
  // The replaced file now bears the source's host name, a.txt, though it was A.TXT before and the
  // destination was typed in capitals.
  EXPECT_EQ(FileChecksum(tree.Path("dst/a.txt")), ChecksumOf(PatternBytes(5000, 2)));

  EXPECT_EQ(Screen(toolkit.screen()), screen);
  EXPECT_EQ(backend.presented.size(), presented);
  EXPECT_TRUE(backend.shots.empty());
}

// ---- CopyFile ------------------------------------------------------------------------------------

TEST_F(EngineTest, ACopyOntoItselfByAnySpellingDoesNothing) {
  tree.File("sub/Report.txt", "precious", kOld);
  // The hard link and the linked directory give the same file a second name and a second path, so
  // comparing spellings, even after resolving dots, would not recognise it. Replacing hard.txt
  // would be a copy onto itself.
  ASSERT_EQ(::link(tree.Path("sub/Report.txt").c_str(), tree.Path("sub/hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("sub").c_str(), tree.Path("via").c_str()), 0);
  Start();
  ASSERT_EQ(system->ChangeDirectory("C:\\SUB"), 0);
  paths::NoteCurrentDir(P());
  settings.Overwrite = '3';  // a question would show that it was taken for another file
  for (std::string destination :
       {"REPORT.TXT", "C:\\SUB\\REPORT.TXT", "C:\\SUB\\report.txt", "C:\\SUB\\.\\Report.txt",
        "C:\\DST\\..\\SUB\\REPORT.TXT", "C:\\SUB\\HARD.TXT", "C:\\VIA\\REPORT.TXT"}) {
    SCOPED_TRACE(destination);
    CopyFile(P(), Dialogs(), "REPORT.TXT", destination, 0x20);
    EXPECT_EQ(Dos().ReportCode, 0);
    EXPECT_TRUE(backend.shots.empty());
    // The same inside a marked copy's run into that directory.
    system->BeginCopyRun(destination.substr(0, destination.rfind('\\') + 1));
    CopyFile(P(), Dialogs(), "REPORT.TXT", destination, 0x20);
    system->EndCopyRun();
    EXPECT_EQ(Dos().ReportCode, 0);
    EXPECT_TRUE(backend.shots.empty());
    EXPECT_EQ(FileChecksum(tree.Path("sub/Report.txt")), ChecksumOf("precious"));
  }
  EXPECT_EQ(HostNames(tree.Path("sub")), (std::vector<std::string>{"Report.txt", "hard.txt"}));
}

TEST_F(EngineTest, ACopyKeepsStampLongNameAndTheGivenAttributes) {
  tree.File("My Documents.txt", PatternBytes(70'000, 1), kOld);
  tree.File("readme.txt", "read me", kOld);
  Start();
  // The attributes come from the argument: the source was not made read-only, yet the copy is.
  // Both names end in the same alias, MYDOCU~1.TXT, and that is what makes the copy take the
  // source's long host name.
  CopyFile(P(), Dialogs(), "MYDOCU~1.TXT", "C:\\DST\\MYDOCU~1.TXT", sys::attr::kReadOnly | 0x20);
  CopyFile(P(), Dialogs(), "README.TXT", "C:\\DST\\README.TXT", 0x20);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(HostNames(tree.Path("dst")),
            (std::vector<std::string>{"My Documents.txt", "readme.txt"}));
  EXPECT_EQ(FileChecksum(tree.Path("dst/My Documents.txt")), ChecksumOf(PatternBytes(70'000, 1)));
  EXPECT_EQ(HostStat(tree.Path("dst/My Documents.txt")).st_mtime, kOld);
  uint8_t attributes = 0;
  ASSERT_EQ(system->GetAttributes("C:\\DST\\MYDOCU~1.TXT", attributes), 0);
  EXPECT_EQ(attributes, sys::attr::kReadOnly | 0x20);
}

TEST_F(EngineTest, ACopyToThePrinterSendsTheBytesWithoutAQuestion) {
  tree.File("note.txt", PatternBytes(3000, 9));
  Start();
  settings.Overwrite = '3';
  CopyFile(P(), Dialogs(), "NOTE.TXT", "PRN", 0x20);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_TRUE(backend.shots.empty());
  // What is printed lands in a file beside the tree, named after its root with -printed added, and
  // each job is appended to it.
  EXPECT_EQ(FileChecksum(tree.root() + "-printed"), ChecksumOf(PatternBytes(3000, 9)));
}

// Names of DOS devices are files here: copied, moved and deleted as files. Only the printer's
// name typed as the target prints, and a move there keeps its source.
TEST_F(EngineTest, DeviceNamesAreFilesAndAMoveToThePrinterKeepsTheSource) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"con.log", "CON.LOG"}, {"nul.txt", "NUL.TXT"}, {"prn.doc", "PRN.DOC"},
      {"lpt1.txt", "LPT1.TXT"}, {"CON", "CON"}};
  for (const auto& [host, alias] : files) tree.File(host, "bytes of " + host);
  Start();
  settings.Overwrite = '3';
  std::string printed;
  for (const auto& [host, alias] : files) {
    SCOPED_TRACE(host);
    CopyFile(P(), Dialogs(), alias, "C:\\DST\\" + alias, 0x20);
    EXPECT_EQ(Dos().ReportCode, 0);
    // It keeps the source's host name.
    EXPECT_EQ(FileChecksum(tree.Path("dst/" + host)), ChecksumOf("bytes of " + host));
    // False says that the source was not moved away: the bytes are printed, and the file stays on
    // disk and in the list. Because the output grows with each job, the checksum is taken over
    // everything printed so far.
    EXPECT_FALSE(MoveFile(P(), Dialogs(), "PRN", IndexOf(alias)));
    printed += "bytes of " + host;
    EXPECT_EQ(FileChecksum(tree.root() + "-printed"), ChecksumOf(printed));
    EXPECT_EQ(FileChecksum(tree.Path(host)), ChecksumOf("bytes of " + host));
    EXPECT_NE(IndexOf(alias), 0);
  }
  // A move to a name that DOS took for the null device arrives as a file.
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\NUL.DAT", IndexOf("NUL.TXT")));
  // NUL.DAT differs from the source's alias NUL.TXT, so the typed name is kept, in capitals; the
  // host name nul.txt is carried over where the alias stays the same.
  EXPECT_EQ(FileChecksum(tree.Path("dst/NUL.DAT")), ChecksumOf("bytes of nul.txt"));
  EXPECT_EQ(IndexOf("NUL.TXT"), 0);
  DeleteListEntry(P(), IndexOf("CON.LOG"));
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_FALSE(HostExists(tree.Path("con.log")));
}

// A copy or a move that keeps its source's host name finds its destination by that name: a
// file there whose alias the name spells is another file.
TEST_F(EngineTest, AHostNameThatSpellsAnAliasIsNotTakenForThatAliasFile) {
  for (const bool moving : {true, false}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    // Both names compete for XLONG~1.TXT: xlong~1.txt spells it in full, and x long.txt would
    // shorten to it. In the source directory the long name therefore gets XLONG~2.TXT, but a
    // directory that holds it alone gives it XLONG~1.TXT.
    tree.File("x long.txt", "the long one", kOld);
    tree.File("xlong~1.txt", "the short one", kNew);
    ::rmdir(tree.Path("dst").c_str());
    tree.Dir("dst");
    if (!moving) tree.File("dst/x long.txt", "older long one", kOld);
    Start();
    // Read together, the name that is its own 8.3 form keeps it; the long one steps around.
    ASSERT_NE(IndexOf("XLONG~1.TXT"), 0);
    ASSERT_NE(IndexOf("XLONG~2.TXT"), 0);
    if (moving) {
      // The long one first: at the destination it is then the first to spell XLONG~1.TXT.
      EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\XLONG~2.TXT", IndexOf("XLONG~2.TXT")));
      // DST holds x long.txt alone at this point, and it answers to XLONG~1.TXT. Looking the
      // destination up by alias would take it for the file to be replaced and lose its bytes.
      EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\XLONG~1.TXT", IndexOf("XLONG~1.TXT")));
      EXPECT_FALSE(HostExists(tree.Path("x long.txt")));
      EXPECT_FALSE(HostExists(tree.Path("xlong~1.txt")));
      EXPECT_EQ(FileChecksum(tree.Path("dst/x long.txt")), ChecksumOf("the long one"));
    } else {
      uint8_t a = 0;
      // The code 0 proves the premise: the alias does find a file there, the older x long.txt,
      // which must outlive the copy.
      ASSERT_EQ(system->GetAttributes("C:\\DST\\XLONG~1.TXT", a), 0);  // the destination is read
      CopyFile(P(), Dialogs(), "XLONG~1.TXT", "C:\\DST\\XLONG~1.TXT", 0x20);
      EXPECT_EQ(Dos().ReportCode, 0);
      EXPECT_TRUE(backend.shots.empty());  // nothing there to ask about
      EXPECT_EQ(FileChecksum(tree.Path("dst/x long.txt")), ChecksumOf("older long one"));
      ::unlink(tree.Path("x long.txt").c_str());
      ::unlink(tree.Path("xlong~1.txt").c_str());
    }
    EXPECT_EQ(FileChecksum(tree.Path("dst/xlong~1.txt")), ChecksumOf("the short one"));
    EXPECT_EQ(HostNames(tree.Path("dst")).size(), 2u);
    ::unlink(tree.Path("dst/x long.txt").c_str());
    ::unlink(tree.Path("dst/xlong~1.txt").c_str());
    // The program works on the system it was built with, so it is let go first; the next round
    // then starts on a directory made afresh.
    program.reset();
    system.reset();
  }
}

// A destination of eighty characters is taken; one more is refused before anything is made.
TEST_F(EngineTest, ADestinationOfEightyCharactersIsTakenAndEightyOneRefused) {
  std::string hostDir = "dst", dosDir = "C:\\DST";
  // C:\DST has 6 characters, and seven steps of 9 make it 69. Adding \ABCDEF.TXT, 11 characters,
  // gives 80; \ABCDEFG.TXT gives 81. The move below is likewise refused at 81 with CDCDCDC.TXT and
  // taken at 80 with CDCDCD.TXT.
  for (int i = 0; i < 7; ++i) {
    hostDir += "/dddddddd";
    dosDir += "\\DDDDDDDD";
  }
  tree.Dir(hostDir);
  tree.File("abcdef.txt", "eighty");
  tree.File("abcdefg.txt", "eighty-one");
  tree.File("cd.txt", "moved");
  Start();
  ASSERT_EQ((dosDir + "\\ABCDEF.TXT").size(), 80u);
  CopyFile(P(), Dialogs(), "ABCDEF.TXT", dosDir + "\\ABCDEF.TXT", 0x20);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(FileChecksum(tree.Path(hostDir + "/abcdef.txt")), ChecksumOf("eighty"));
  CopyFile(P(), Dialogs(), "ABCDEFG.TXT", dosDir + "\\ABCDEFG.TXT", 0x20);
  EXPECT_EQ(Dos().ReportCode, sys::dos::kPathNotFound);
  EXPECT_FALSE(MoveFile(P(), Dialogs(), dosDir + "\\CDCDCDC.TXT", IndexOf("CD.TXT")));
  EXPECT_EQ(Dos().ReportCode, sys::dos::kPathNotFound);
  EXPECT_EQ(HostNames(tree.Path(hostDir)), std::vector<std::string>{"abcdef.txt"});
  EXPECT_TRUE(HostExists(tree.Path("cd.txt")));
  EXPECT_TRUE(MoveFile(P(), Dialogs(), dosDir + "\\CDCDCD.TXT", IndexOf("CD.TXT")));
  EXPECT_EQ(FileChecksum(tree.Path(hostDir + "/CDCDCD.TXT")), ChecksumOf("moved"));
}

TEST_F(EngineTest, ANameTheCodePageCannotHoldArrivesAsItIs) {
  const std::string copied = "\xe6\x97\xa5\xe6\x9c\xac.txt", moved = "\xe4\xb8\xad.txt";
  tree.File(copied, "copied");
  tree.File(moved, "moved");
  // Without a second file system only the last part of the test is left out; the copy and the move
  // within the drive still run.
  const bool otherDrive = MountOther(1 << 20);
  Start();
  // Their aliases, as the list shows them.
  std::string copiedAlias, movedAlias;
  // The alias is looked up rather than written down: each entry's DOS name is resolved to its host
  // path, and the entry that leads to the wanted file supplies it. Entries run from 1 to count.
  for (int i = 1; i <= P().state.list.count; ++i) {
    const std::string name = P().state.list.entries[i].name.str();
    std::string host;
    system->HostPathOf("C:\\" + name, host);
    if (host == tree.Path(copied)) copiedAlias = name;
    if (host == tree.Path(moved)) movedAlias = name;
  }
  ASSERT_FALSE(copiedAlias.empty());
  ASSERT_FALSE(movedAlias.empty());
  CopyFile(P(), Dialogs(), copiedAlias, "C:\\DST\\" + copiedAlias, 0x20);
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\" + movedAlias, IndexOf(movedAlias)));
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(HostNames(tree.Path("dst")), (std::vector<std::string>{moved, copied}));
  EXPECT_EQ(FileChecksum(tree.Path("dst/" + moved)), ChecksumOf("moved"));
  if (otherDrive) {
    EXPECT_TRUE(MoveFile(P(), Dialogs(), "D:\\" + copiedAlias, IndexOf(copiedAlias)));
    EXPECT_EQ(HostNames(other->path()), std::vector<std::string>{copied});
    EXPECT_EQ(FileChecksum(other->path() + "/" + copied), ChecksumOf("copied"));
  }
}

TEST_F(EngineTest, ANameTheCodePageCannotHoldIsNotTakenForAnotherFileOfTheSameAlias) {
  // Each is the only such name in its directory, so both get the same alias.
  const std::string source = "\xe6\x97\xa5.txt", unrelated = "\xe4\xb8\xad.txt";
  tree.File(source, "new", kOld);
  tree.File("dst/" + unrelated, "unrelated", kNew);
  Start();
  std::string alias;
  for (int i = 1; i <= P().state.list.count; ++i) {
    std::string host;
    system->HostPathOf("C:\\" + P().state.list.entries[i].name.str(), host);
    if (host == tree.Path(source)) alias = P().state.list.entries[i].name.str();
  }
  ASSERT_FALSE(alias.empty());
  std::string otherHost;
  // The test rests on this: resolved at the destination, the alias leads to the unrelated file, so
  // a lookup by alias would replace that file instead of adding a second one.
  ASSERT_EQ(system->HostPathOf("C:\\DST\\" + alias, otherHost), 0);
  ASSERT_EQ(otherHost, tree.Path("dst/" + unrelated));  // the alias names the other file there
  settings.Overwrite = '3';  // a question would show that it was taken for the other file
  // The second round runs as a marked copy does, through the directories the run holds.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    system->ForgetPlaced();  // each round is a command of its own
    if (round == 1) system->BeginCopyRun("C:\\DST");
    CopyFile(P(), Dialogs(), alias, "C:\\DST\\" + alias, 0x20);
    system->EndCopyRun();
    EXPECT_EQ(Dos().ReportCode, 0);
    EXPECT_TRUE(backend.shots.empty()) << LastQuestion();
    // After the second round there are still two files: the copy finds its own earlier copy by
    // host name and replaces that, neither adding a third file nor touching the unrelated one.
    EXPECT_EQ(HostNames(tree.Path("dst")), (std::vector<std::string>{unrelated, source}));
    EXPECT_EQ(FileChecksum(tree.Path("dst/" + unrelated)), ChecksumOf("unrelated"));
    EXPECT_EQ(FileChecksum(tree.Path("dst/" + source)), ChecksumOf("new"));
    // The second time the first copy is the one replaced.
    settings.Overwrite = '1';
  }
}

TEST_F(EngineTest, AMoveUnderANameTheCodePageCannotHoldLeavesAnotherFileOfTheSameAliasAlone) {
  const std::string source = "\xe6\x97\xa5.txt", unrelated = "\xe4\xb8\xad.txt";
  tree.File(source, "moved", kOld);
  tree.File("dst/" + unrelated, "unrelated", kNew);
  const bool otherDrive = MountOther(1 << 20);
  if (otherDrive) {
    int fd = ::open((other->path() + "/" + unrelated).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "unrelated", 9), 9);
    ::close(fd);
  }
  Start();
  // The root lists two entries, DST and the file. If DST is entry 1 the file is 2, and otherwise
  // it is 1, which finds the alias without knowing its spelling.
  const std::string alias = P().state.list.entries[IndexOf("DST") == 1 ? 2 : 1].name.str();
  std::string host;
  ASSERT_EQ(system->HostPathOf("C:\\" + alias, host), 0);
  ASSERT_EQ(host, tree.Path(source));
  ASSERT_EQ(system->HostPathOf("C:\\DST\\" + alias, host), 0);
  ASSERT_EQ(host, tree.Path("dst/" + unrelated));  // the alias names the other file there
  settings.Overwrite = '3';  // a question would show that it was taken for the other file
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\" + alias, IndexOf(alias)));
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_TRUE(backend.shots.empty()) << LastQuestion();
  EXPECT_EQ(HostNames(tree.Path("dst")), (std::vector<std::string>{unrelated, source}));
  EXPECT_EQ(FileChecksum(tree.Path("dst/" + unrelated)), ChecksumOf("unrelated"));
  EXPECT_EQ(FileChecksum(tree.Path("dst/" + source)), ChecksumOf("moved"));
  if (otherDrive) {
    // Across file systems the move copies, and the copy keeps the name the same way.
    ASSERT_EQ(system->ChangeDirectory("C:\\DST"), 0);
    paths::NoteCurrentDir(P());
    // MoveFile takes an index into the program's list, so DST is made current and its list read
    // before the second move.
    filelist::RefreshList(P(), false);
    std::string moved;
    for (int i = 1; i <= P().state.list.count; ++i) {
      system->HostPathOf("C:\\DST\\" + P().state.list.entries[i].name.str(), host);
      // Two names in DST now compete for one alias, so the file may be listed under another alias
      // than the one it had in the root.
      if (host == tree.Path("dst/" + source)) moved = P().state.list.entries[i].name.str();
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(MoveFile(P(), Dialogs(), "D:\\" + moved, IndexOf(moved)));
    EXPECT_EQ(Dos().ReportCode, 0);
    EXPECT_TRUE(backend.shots.empty()) << LastQuestion();
    EXPECT_EQ(HostNames(other->path()), (std::vector<std::string>{unrelated, source}));
    EXPECT_EQ(FileChecksum(other->path() + "/" + unrelated), ChecksumOf("unrelated"));
    EXPECT_EQ(FileChecksum(other->path() + "/" + source), ChecksumOf("moved"));
  }
}

TEST_F(EngineTest, ACopyToAnotherNameKeepsThatName) {
  tree.File("My Documents.txt", "text");
  Start();
  // NOTES.TXT is not the source's alias, so the long name My Documents.txt is dropped and the
  // typed name is used as it stands.
  CopyFile(P(), Dialogs(), "MYDOCU~1.TXT", "C:\\DST\\NOTES.TXT", 0x20);
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"NOTES.TXT"});
}

TEST_F(EngineTest, ReadOnlyHiddenAndSystemDestinationsAreReplaced) {
  // ro.txt is newer than the file it replaces, so no question about an older source can arise, and
  // the read-only attribute is the one thing in its way.
  tree.File("ro.txt", "new ro", kNew);
  tree.File("hid.txt", "new hid", kOld);
  tree.File("sys.txt", "new sys", kOld);
  tree.File("dst/RO.TXT", "old ro", kOld);
  tree.File("dst/HID.TXT", "old hid", kNew);  // newer, but hidden: not found, so not asked
  tree.File("dst/SYS.TXT", "old sys", kNew);
  Start();
  ASSERT_EQ(system->SetAttributes("C:\\DST\\RO.TXT", sys::attr::kReadOnly), 0);
  // Storing these two attributes may fail on the host; the contents of both files are then left
  // unchecked further down.
  const bool stored = system->SetAttributes("C:\\DST\\HID.TXT", sys::attr::kHidden) == 0 &&
                      system->SetAttributes("C:\\DST\\SYS.TXT", sys::attr::kSystem) == 0;
  for (const char* name : {"RO.TXT", "HID.TXT", "SYS.TXT"}) {
    CopyFile(P(), Dialogs(), name, std::string("C:\\DST\\") + name, 0x20);
  }
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_TRUE(backend.shots.empty());
  // Each arrives under its source's host name.
  EXPECT_EQ(FileChecksum(tree.Path("dst/ro.txt")), ChecksumOf("new ro"));
  if (stored) {
    EXPECT_EQ(FileChecksum(tree.Path("dst/hid.txt")), ChecksumOf("new hid"));
    EXPECT_EQ(FileChecksum(tree.Path("dst/sys.txt")), ChecksumOf("new sys"));
  }
  EXPECT_EQ(HostNames(tree.Path("dst")).size(), 3u);
}

TEST_F(EngineTest, DecliningTheQuestionLeavesEverythingAndReportsNothing) {
  tree.File("a.txt", "new", kOld);
  tree.File("dst/A.TXT", "old", kNew);
  Start();
  // A is one of the answers that decline. Declining is a decision and no failure, unlike a stop by
  // Esc, which sets Failed.
  Keys("A");
  CopyFile(P(), Dialogs(), "A.TXT", "C:\\DST\\A.TXT", 0x20);
  EXPECT_FALSE(Dos().Failed);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(FileChecksum(tree.Path("dst/A.TXT")), ChecksumOf("old"));
}

TEST_F(EngineTest, AFullDiskReportsOutputDiskFullAndKeepsTheOldDestination) {
  if (!MountOther(256 << 10)) GTEST_SKIP() << other->why();
  tree.File("big.bin", PatternBytes(1 << 20, 2));
  Start();
  {
    int fd = ::open((other->path() + "/BIG.BIN").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
  }
  settings.Overwrite = '1';
  CopyFile(P(), Dialogs(), "BIG.BIN", "D:\\BIG.BIN", 0x20);
  EXPECT_EQ(Dos().ReportCode, code::kDiskFull);
  EXPECT_EQ(Dos().ReportFunction, fn::kWrite);
  EXPECT_EQ(ui::ErrorMessage(Dos().ReportCode), "Output Disk Full!");
  EXPECT_EQ(HostNames(other->path()), std::vector<std::string>{"BIG.BIN"});
  EXPECT_EQ(FileChecksum(other->path() + "/BIG.BIN"), ChecksumOf("old"));
}

TEST_F(EngineTest, FailuresAreReportedByWhatFailedAndKeepTheOldDestination) {
  struct Case {
    const char* what;
    // A member pointer picks the fault to arm in each row, so the same steps run for a read that
    // fails and for a commit that fails.
    sys::DosCode FaultySystem::*fault;
    sys::DosCode code;
    // The code reported need not be the one raised: the DOS disk-full code becomes code::kDiskFull
    // and is put down to writing, though it arose when the finished copy was committed, while a
    // read fault passes unchanged.
    uint8_t reported, function;
  } cases[] = {
      {"reading", &FaultySystem::dataFault, sys::dos::kReadFault, sys::dos::kReadFault, fn::kRead},
      {"a full disk at the commit", &FaultySystem::commitFault, sys::dos::kDiskFull,
       code::kDiskFull, fn::kWrite},
  };
  tree.File("a.txt", "new", kNew);
  tree.File("dst/A.TXT", "old", kOld);
  settings.Overwrite = '1';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    (*system).*c.fault = c.code;
    CopyFile(P(), Dialogs(), "A.TXT", "C:\\DST\\A.TXT", 0x20);
    EXPECT_EQ(Dos().ReportCode, c.reported);
    EXPECT_EQ(Dos().ReportFunction, c.function);
    EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(FileChecksum(tree.Path("dst/A.TXT")), ChecksumOf("old"));
  }
}

// A file made at the destination by someone else while the copy ran is theirs: the copy does not
// replace it, whichever way the file system stages the copy.
TEST_F(EngineTest, AFileThatAppearsAtTheDestinationDuringTheCopyIsKept) {
  const std::string data = PatternBytes(24 << 20, 14);
  tree.File("big.bin", data);
  // The copy is staged either in a file without a name or under a temporary name. Both ways must
  // refuse, at the last step, to put it over a name that was free when the copy began.
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    ::unlink(tree.Path("dst/big.bin").c_str());
    Start();
    system->StageUnderNames(named);
    // Creating the file from this hook places it between the first check of the destination and
    // the commit, too late for a question. The hook is spent after one call, so each round sets it
    // again.
    backend.onKeyLook = [&] { tree.File("dst/big.bin", "theirs"); };
    CopyFile(P(), Dialogs(), "BIG.BIN", "C:\\DST\\BIG.BIN", 0x20);
    EXPECT_TRUE(Dos().Failed);
    EXPECT_EQ(Dos().ReportCode, sys::dos::kAccessDenied);
    EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(FileChecksum(tree.Path("dst/big.bin")), ChecksumOf("theirs"));
  }
}

TEST_F(EngineTest, ASourceGoneSinceTheListWasReadIsReportedAndNothingIsMade) {
  tree.File("gone.txt", "x");
  Start();
  ::unlink(tree.Path("gone.txt").c_str());
  CopyFile(P(), Dialogs(), "GONE.TXT", "C:\\DST\\GONE.TXT", 0x20);
  EXPECT_EQ(Dos().ReportCode, sys::dos::kFileNotFound);
  // The failure belongs to the opening of the source, which comes before anything is created in
  // DST.
  EXPECT_EQ(Dos().ReportFunction, fn::kOpen);
  EXPECT_TRUE(HostNames(tree.Path("dst")).empty());
}

// Runs `body` in a child process without root's privileges; its exit status.
template <typename Body>
int AsNobody(Body body) {
  // The child has a copy of the program's memory, so what body changes there is lost to the
  // parent; the answer comes back as the exit status, which holds 0 to 255.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since a process that has given up root may no longer change it. Status
    // 99 means that the privileges could not be dropped, and 98 below that the child did not exit
    // by itself.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(EngineTest, AnUnreadableSourceAndAnUnwritableDirectoryAreReported) {
  // The modes set below deny the owner too: 0200 takes away reading from secret.txt, and 0555
  // takes away writing in locked. They do not bind root, hence the child without privileges. The
  // tree's root and DST are opened to everyone so that nothing else stands in the way.
  tree.File("secret.txt", "s");
  tree.File("open.txt", "o");
  tree.Dir("locked");
  ::chmod(tree.root().c_str(), 0777);
  ::chmod(tree.Path("dst").c_str(), 0777);
  ::chmod(tree.Path("secret.txt").c_str(), 0200);
  ::chmod(tree.Path("open.txt").c_str(), 0644);
  ::chmod(tree.Path("locked").c_str(), 0555);
  Start();
  auto report = [&](const char* source, const char* destination) {
    return AsNobody([&] {
      CopyFile(P(), Dialogs(), source, destination, 0x20);
      return static_cast<int>(Dos().ReportCode);
    });
  };
  EXPECT_EQ(report("SECRET.TXT", "C:\\DST\\SECRET.TXT"), sys::dos::kAccessDenied);
  EXPECT_EQ(report("OPEN.TXT", "C:\\LOCKED\\OPEN.TXT"), sys::dos::kAccessDenied);
  EXPECT_TRUE(HostNames(tree.Path("dst")).empty());
  EXPECT_TRUE(HostNames(tree.Path("locked")).empty());
}

TEST_F(EngineTest, EscDuringALargeFileStopsItAtOnceAndRemovesThePartialCopy) {
  const std::size_t size = std::size_t{64} << 20;
  {
    int fd = ::open(tree.Path("large.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block = PatternBytes(1 << 20, 3);
    for (std::size_t i = 0; i < size; i += block.size()) ASSERT_EQ(::write(fd, block.data(), block.size()), 1 << 20);
    ::close(fd);
  }
  tree.File("dst/LARGE.BIN", "old");
  Start();
  settings.Overwrite = '1';
  // 27 is Esc, queued before the copy begins, so that the first look at the keyboard finds it. A
  // copy that looked only between files would run through all 64 MiB first.
  backend.PushKey({27, 1});
  const auto start = std::chrono::steady_clock::now();
  CopyFile(P(), Dialogs(), "LARGE.BIN", "C:\\DST\\LARGE.BIN", 0x20);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_TRUE(Dos().Failed);  // a move would keep its source
  // Code 0 with Failed set is the mark of a stop by the user: there is no error to show, and
  // NotAborted, now false, ends a marked run as well.
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_FALSE(P().state.keys.NotAborted);
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"LARGE.BIN"});
  EXPECT_EQ(FileChecksum(tree.Path("dst/LARGE.BIN")), ChecksumOf("old"));
}

TEST_F(EngineTest, ALongCopyShowsItsPercentageOnThePopupFrameAndPutsTheFrameBack) {
  tree.File("long.bin", PatternBytes(48 << 20, 4));
  Start();
  ui::PopupWindow popup = nullptr;
  // The popup opens at row 9, so its text stands in row 10 and its bottom frame, where the
  // percentage goes, in row 11.
  ui::OpenPopup(P(), popup, 39, 9, 25, 2, "");
  ui::HiWrite(P(), " |Copying LONG.BIN");
  const std::string before = Screen(toolkit.screen());
  backend.tick = 150;
  backend.presented.clear();
  CopyFile(P(), Dialogs(), "LONG.BIN", "C:\\DST\\LONG.BIN", 0x20);
  EXPECT_EQ(Dos().ReportCode, 0);
  std::vector<std::string> shown;
  for (const auto& s : backend.presented) {
    std::string frame = backend.RowText(s, 11);  // the popup's bottom frame
    std::size_t at = frame.find('%');
    // The figure takes three columns before the sign: with % at position 60, positions 57 to 60
    // are cut out.
    if (at != std::string::npos) shown.push_back(frame.substr(at - 3, 4));
    EXPECT_EQ(backend.RowText(s, 10), backend.RowText(toolkit.screen(), 10));  // text unchanged
  }
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(Screen(toolkit.screen()), before);
  EXPECT_EQ(FileChecksum(tree.Path("dst/long.bin")), FileChecksum(tree.Path("long.bin")));
}

// ---- MoveFile ------------------------------------------------------------------------------------

TEST_F(EngineTest, AMoveWithinADriveRenamesKeepingStampAndAttributes) {
  tree.File("keep.txt", "kept", kOld);
  tree.File("stay.txt", "s");
  Start();
  ASSERT_EQ(system->SetAttributes("C:\\KEEP.TXT", sys::attr::kReadOnly | 0x20), 0);
  // The list was read before the attributes changed, so it is read again for the entry to match
  // the disk.
  filelist::RefreshList(P(), false);
  // A rename keeps the inode, while a copy followed by a delete would give the file a new one.
  // That tells the two ways apart below.
  const ino_t inode = HostStat(tree.Path("keep.txt")).st_ino;
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\KEEP.TXT", IndexOf("KEEP.TXT")));
  EXPECT_EQ(IndexOf("KEEP.TXT"), 0);
  EXPECT_NE(IndexOf("STAY.TXT"), 0);
  EXPECT_EQ(HostStat(tree.Path("dst/keep.txt")).st_ino, inode);
  EXPECT_EQ(HostStat(tree.Path("dst/keep.txt")).st_mtime, kOld);
  uint8_t attributes = 0;
  ASSERT_EQ(system->GetAttributes("C:\\DST\\KEEP.TXT", attributes), 0);
  EXPECT_EQ(attributes, sys::attr::kReadOnly | 0x20);
}

TEST_F(EngineTest, AMoveOverAnExistingFileReplacesItOnlyAfterTheQuestion) {
  tree.File("a.txt", "moved", kOld);
  tree.File("b.txt", "second", kOld);
  tree.File("dst/A.TXT", "old a", kNew);
  tree.File("dst/B.TXT", "old b", kNew);
  Start();
  Keys("N");
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "C:\\DST\\A.TXT", IndexOf("A.TXT")));
  EXPECT_EQ(FileChecksum(tree.Path("dst/A.TXT")), ChecksumOf("old a"));
  EXPECT_EQ(FileChecksum(tree.Path("a.txt")), ChecksumOf("moved"));
  Keys("Y");
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "C:\\DST\\B.TXT", IndexOf("B.TXT")));
  EXPECT_EQ(FileChecksum(tree.Path("dst/B.TXT")), ChecksumOf("second"));
  EXPECT_FALSE(HostExists(tree.Path("b.txt")));
  EXPECT_EQ(Dos().ReportCode, 0);
}

TEST_F(EngineTest, AMoveOverADestinationDatedAfter2043AsksAsTheSettingSays) {
  for (char mode : {'2', '3'}) {
    SCOPED_TRACE(mode);
    tree.File("far.txt", "moved", kNew);
    // A stamp from 2044 on has its top bit set. Taken as a signed number it would be negative and
    // look older than the source, and mode '2' would replace the file without asking.
    tree.File("dst/FAR.TXT", "from the future", kFar);
    settings.Overwrite = mode;
    Start();
    Keys("N");
    EXPECT_FALSE(MoveFile(P(), Dialogs(), "C:\\DST\\FAR.TXT", IndexOf("FAR.TXT")));
    EXPECT_EQ(backend.PendingKeys(), 0u);
    EXPECT_NE(LastQuestion().find(" is Older than the destination"), std::string::npos);
    EXPECT_EQ(FileChecksum(tree.Path("dst/FAR.TXT")), ChecksumOf("from the future"));
    EXPECT_EQ(FileChecksum(tree.Path("far.txt")), ChecksumOf("moved"));
  }
}

TEST_F(EngineTest, AMoveOntoItselfReturnsFalseAndKeepsTheFile) {
  tree.File("self.txt", "me");
  Start();
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "SELF.TXT", IndexOf("SELF.TXT")));
  // The second spelling differs in case and goes through a dot, so comparing the typed text with
  // the list's name would miss it.
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "C:\\.\\self.txt", IndexOf("SELF.TXT")));
  EXPECT_EQ(FileChecksum(tree.Path("self.txt")), ChecksumOf("me"));
  EXPECT_NE(IndexOf("SELF.TXT"), 0);
}

TEST_F(EngineTest, AMoveOntoItselfThroughABindMountKeepsTheFile) {
  // The rename fails there as across devices; the copy and delete after it would lose the file.
  tree.File("self.txt", PatternBytes(5000, 8));
  tree.Dir("bound");
  // Bound inside itself, the tree shows self.txt at two paths with one inode, and rename still
  // refuses to cross between the mounts. Mounting needs privileges, hence the skip.
  if (::mount(tree.root().c_str(), tree.Path("bound").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  Start();
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "C:\\BOUND\\SELF.TXT", IndexOf("SELF.TXT")));
  CopyFile(P(), Dialogs(), "SELF.TXT", "C:\\BOUND\\SELF.TXT", 0x20);
  ::umount2(tree.Path("bound").c_str(), MNT_DETACH);
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_EQ(FileChecksum(tree.Path("self.txt")), ChecksumOf(PatternBytes(5000, 8)));
  EXPECT_NE(IndexOf("SELF.TXT"), 0);
}

// Where the file system folds case, each spelling of a name has an inode of its own (cp of
// Report.txt to report.txt there empties the file): identity must come from the entry the
// directory holds.
TEST_F(EngineTest, OnAFileSystemThatFoldsCaseNoSpellingOfTheSourceLosesIt) {
  if (!MountExfat()) GTEST_SKIP() << exfat->why();
  const std::string bytes = PatternBytes(70'000, 11);
  {
    std::string d = exfat->path();
    ::mkdir((d + "/Docs").c_str(), 0777);
    FILE* f = std::fopen((d + "/Docs/Report.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The case rests on this: if two spellings shared an inode, comparing inode numbers would be
    // enough, and the test would prove nothing about looking up the directory's entry.
    ASSERT_NE(HostStat(d + "/Docs/Report.txt").st_ino, HostStat(d + "/docs/REPORT.txt").st_ino)
        << "this exFAT gives every spelling the same inode: the case is not shown here";
  }
  Start();
  paths::ChangeDir(P(), "D:\\DOCS");
  filelist::RefreshList(P(), false);
  ASSERT_NE(IndexOf("REPORT.TXT"), 0);
  for (const char* destination : {"D:\\DOCS\\REPORT.TXT", "D:\\DOCS\\.\\REPORT.TXT",
                                  "D:\\.\\DOCS\\..\\DOCS\\REPORT.TXT", "report.txt"}) {
    SCOPED_TRACE(destination);
    CopyFile(P(), Dialogs(), "REPORT.TXT", destination, 0x20);
    EXPECT_FALSE(MoveFile(P(), Dialogs(), destination, IndexOf("REPORT.TXT")));
    EXPECT_EQ(FileChecksum(exfat->path() + "/Docs/Report.txt"), ChecksumOf(bytes));
    EXPECT_EQ(HostNames(exfat->path() + "/Docs"), std::vector<std::string>{"Report.txt"});
  }
  EXPECT_EQ(Dos().ReportCode, 0);
}

TEST_F(EngineTest, OnAFileSystemThatFoldsCaseAnotherSpellingIsOverwrittenOnlyAfterTheQuestion) {
  if (!MountExfat()) GTEST_SKIP() << exfat->why();
  const std::string old = PatternBytes(5'000, 12), incoming = PatternBytes(9'000, 13);
  tree.File("report.txt", incoming, kNew);
  {
    FILE* f = std::fopen((exfat->path() + "/REPORT.TXT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
  }
  // Mode '3' asks even about a newer source, so a question is due for the file already there. Were
  // it mistaken for the source itself because the names match, nothing would be asked and Y would
  // not replace it.
  settings.Overwrite = '3';
  Start();
  Keys("N");
  CopyFile(P(), Dialogs(), "REPORT.TXT", "D:\\REPORT.TXT", 0x20);
  EXPECT_EQ(FileChecksum(exfat->path() + "/REPORT.TXT"), ChecksumOf(old));
  Keys("Y");
  CopyFile(P(), Dialogs(), "REPORT.TXT", "D:\\REPORT.TXT", 0x20);
  const std::vector<std::string> names = HostNames(exfat->path());
  ASSERT_EQ(names.size(), 1u) << "one entry, whatever its spelling";
  EXPECT_EQ(FileChecksum(exfat->path() + "/" + names[0]), ChecksumOf(incoming));
  EXPECT_EQ(FileChecksum(tree.Path("report.txt")), ChecksumOf(incoming));
  EXPECT_EQ(Dos().ReportCode, 0);
}

// Two names that differ only in case are one name there: the second must not silently replace
// the file the first has just become.
TEST_F(EngineTest, OnAFileSystemThatFoldsCaseARunNeverSilentlyReplacesWhatItPutThere) {
  if (!MountExfat()) GTEST_SKIP() << exfat->why();
  for (bool move : {false, true}) {
    // Neither mode would ask by stamps here: '1' does not ask, and '2' asks about an older source,
    // but both files have the same stamp. So a question can come only from the record of what the
    // run has placed.
    for (char mode : {'1', '2'}) {
      SCOPED_TRACE(std::string(move ? "move " : "copy ") + mode);
      for (const std::string& name : HostNames(exfat->path())) {
        ::unlink((exfat->path() + "/" + name).c_str());
      }
      tree.File("Readme.md", "first", kOld);
      tree.File("readme.MD", "second", kOld);
      settings.Overwrite = mode;
      Start();
      P().state.copy.MultiFileRun = true;
      std::vector<std::string> aliases;
      for (int i = 1; i <= P().state.list.count; ++i) {
        const std::string alias = P().state.list.entries[i].name.str();
        if (alias.rfind("README", 0) == 0) aliases.push_back(alias);
      }
      ASSERT_EQ(aliases.size(), 2u);
      Keys("A");  // the question, if asked: keep the file there
      // A marked copy runs into a directory it holds open; a marked move looks each file up.
      if (!move) system->BeginCopyRun("D:\\");
      for (const std::string& alias : aliases) {
        if (move) {
          MoveFile(P(), Dialogs(), "D:\\" + alias, IndexOf(alias));
        } else {
          CopyFile(P(), Dialogs(), alias, "D:\\" + alias, 0x20);
        }
      }
      system->EndCopyRun();
      // The one A queued must have been read, which shows that the second file raised a question;
      // A declines, so the first file to arrive stays.
      EXPECT_EQ(backend.PendingKeys(), 0u) << "asked nothing";
      const std::vector<std::string> there = HostNames(exfat->path());
      ASSERT_EQ(there.size(), 1u);
      const uint64_t arrived = FileChecksum(exfat->path() + "/" + there[0]);
      // The other file's bytes are still at the source; a copy keeps both sources.
      const bool firstArrived = arrived == ChecksumOf("first");
      EXPECT_TRUE(firstArrived || arrived == ChecksumOf("second"));
      // Which file goes first depends on the order of the list, so it is read from the bytes that
      // arrived. If they are "first", readme.MD must still hold "second" at the source.
      EXPECT_EQ(FileChecksum(tree.Path(firstArrived ? "readme.MD" : "Readme.md")),
                ChecksumOf(firstArrived ? "second" : "first"));
      EXPECT_EQ(HostExists(tree.Path(firstArrived ? "Readme.md" : "readme.MD")), !move);
      while (backend.PendingKeys() > 0) backend.ReadKey();
    }
  }
}

TEST_F(EngineTest, AMoveToAnotherFileSystemCopiesThenDeletesAReadOnlySourceToo) {
  if (!MountOther(8 << 20)) GTEST_SKIP() << other->why();
  tree.File("My Notes.txt", PatternBytes(300'000, 5), kOld);
  Start();
  // A read-only source has to be deleted after the copy, so its attribute must not stop the
  // delete, and the copy must still carry it on D:.
  ASSERT_EQ(system->SetAttributes("C:\\MYNOTE~1.TXT", sys::attr::kReadOnly | 0x20), 0);
  filelist::RefreshList(P(), false);
  EXPECT_TRUE(MoveFile(P(), Dialogs(), "D:\\MYNOTE~1.TXT", IndexOf("MYNOTE~1.TXT")));
  EXPECT_EQ(Dos().ReportCode, 0);
  EXPECT_FALSE(HostExists(tree.Path("My Notes.txt")));
  EXPECT_EQ(IndexOf("MYNOTE~1.TXT"), 0);
  EXPECT_EQ(FileChecksum(other->path() + "/My Notes.txt"), ChecksumOf(PatternBytes(300'000, 5)));
  EXPECT_EQ(HostStat(other->path() + "/My Notes.txt").st_mtime, kOld);
  uint8_t attributes = 0;
  ASSERT_EQ(system->GetAttributes("D:\\MYNOTE~1.TXT", attributes), 0);
  EXPECT_TRUE(attributes & sys::attr::kReadOnly);
}

TEST_F(EngineTest, AMoveToAnotherFileSystemKeepsASourceThatChangedDuringTheCopy) {
  if (!MountOther(64 << 20)) GTEST_SKIP() << other->why();
  const std::string data = PatternBytes(24 << 20, 15);
  tree.File("grows.log", data, kOld);
  Start();
  // The hook appends in the middle of the copy, so what reaches D: may lack those 4 bytes;
  // deleting the source then would lose them.
  backend.onKeyLook = [&] {
    int fd = ::open(tree.Path("grows.log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(::write(fd, "more", 4), 4);
    ::close(fd);
  };
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "D:\\GROWS.LOG", IndexOf("GROWS.LOG")));
  EXPECT_EQ(backend.onKeyLook, nullptr);  // the change came during the copy
  // The refusal is put down to the delete that follows the copy, with a sharing violation, and the
  // entry stays in the list along with the file.
  EXPECT_EQ(Dos().ReportCode, sys::dos::kSharingViolation);
  EXPECT_EQ(Dos().ReportFunction, fn::kDelete);
  EXPECT_EQ(FileChecksum(tree.Path("grows.log")), ChecksumOf(data + "more"));
  EXPECT_NE(IndexOf("GROWS.LOG"), 0);
}

TEST_F(EngineTest, AFailedMoveToAnotherFileSystemKeepsSourceAndDestination) {
  if (!MountOther(256 << 10)) GTEST_SKIP() << other->why();
  tree.File("big.bin", PatternBytes(1 << 20, 6), kNew);
  Start();
  {
    int fd = ::open((other->path() + "/BIG.BIN").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
  }
  settings.Overwrite = '1';
  EXPECT_FALSE(MoveFile(P(), Dialogs(), "D:\\BIG.BIN", IndexOf("BIG.BIN")));
  EXPECT_EQ(Dos().ReportCode, code::kDiskFull);
  EXPECT_EQ(FileChecksum(tree.Path("big.bin")), ChecksumOf(PatternBytes(1 << 20, 6)));
  EXPECT_EQ(FileChecksum(other->path() + "/BIG.BIN"), ChecksumOf("old"));
  EXPECT_EQ(HostNames(other->path()), std::vector<std::string>{"BIG.BIN"});
  EXPECT_NE(IndexOf("BIG.BIN"), 0);
}

// ---- DeleteListEntry ----------------------------------------------------------------------------

TEST_F(EngineTest, DeletingAListEntryRemovesAReadOnlyFileFromDiskAndList) {
  tree.File("ro.txt", "x");
  tree.File("other.txt", "y");
  Start();
  // The attribute is set behind the list, which is not read again, so the entry passed to
  // DeleteListEntry still dates from before the change.
  ASSERT_EQ(system->SetAttributes("C:\\RO.TXT", sys::attr::kReadOnly), 0);
  const int count = P().state.list.count;
  DeleteListEntry(P(), IndexOf("RO.TXT"));
  EXPECT_FALSE(Dos().Failed);
  EXPECT_FALSE(HostExists(tree.Path("ro.txt")));
  EXPECT_EQ(IndexOf("RO.TXT"), 0);
  EXPECT_EQ(P().state.list.count, count - 1);
  EXPECT_NE(IndexOf("OTHER.TXT"), 0);
}


// ---- a kill during a copy -------------------------------------------------------------------------

TEST_F(EngineTest, SigtermDuringALargeCopyLeavesNoPartialFile) {
  // A file without a name has no directory entry, so the kernel frees it when the process dies.
  // Where the probe fails, a killed copy cannot vanish in this way, and the test is skipped.
  int probe = ::open(tree.Path("dst").c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) {
    GTEST_SKIP() << "no unnamed files on this file system: a kill leaves the hidden temporary name";
  }
  ::close(probe);
  const std::size_t size = std::size_t{96} << 20;
  {
    int fd = ::open(tree.Path("large.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block = PatternBytes(1 << 20, 7);
    for (std::size_t i = 0; i < size; i += block.size()) ASSERT_EQ(::write(fd, block.data(), block.size()), 1 << 20);
    ::close(fd);
  }
  tree.File("dst/LARGE.BIN", "old");
  Start();
  settings.Overwrite = '1';
  // The pipe lets the child say that the copy is under way, so that the parent does not send the
  // signal before the copy has begun.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Every look at the keyboard takes a while: the copy is still running when the signal comes.
    struct SlowKeys : tk::HeadlessBackend {
      int fd = -1;
      SlowKeys() : tk::HeadlessBackend(80, 25) {}
      // The first call sends one byte and closes the pipe, and setting fd to -1 keeps later calls
      // from writing again. Returning false lets the copy go on, each look costing it 20 ms.
      bool KeyAvailable() override {
        if (fd >= 0) {
          (void)::write(fd, "r", 1);
          ::close(fd);
          fd = -1;
        }
        ::usleep(20'000);
        return false;
      }
    } keysBackend;
    keysBackend.fd = ready[1];
    tk::Toolkit childToolkit(keysBackend);
    Program child(settings, *system, childToolkit);
    paths::NoteCurrentDir(child);
    CopyDialogs childDialogs(child);
    CopyFile(child, childDialogs, "LARGE.BIN", "C:\\DST\\LARGE.BIN", 0x20);
    ::_exit(0);
  }
  ::close(ready[1]);
  char c;
  // With the parent's own write end closed, a child that ends without a look at the keyboard makes
  // read return 0, and the test fails instead of waiting for ever.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::usleep(50'000);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by the signal, and not an end through _exit(0), proves that the copy was still running
  // when SIGTERM came.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(HostNames(tree.Path("dst")), std::vector<std::string>{"LARGE.BIN"});
  EXPECT_EQ(FileChecksum(tree.Path("dst/LARGE.BIN")), ChecksumOf("old"));
}

}  // namespace
}  // namespace fileops
