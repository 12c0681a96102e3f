// The pull-down menu of F10: zoltmenu shows the menus of BV9MAIN.ZLT, and bv9 runs the chosen
// item's command (its template fields expanded) from the batch file the menu leaves, then deletes
// it. Every item of the shipped main menu is run here once.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

using testing_support::TempTree;

constexpr const char* kAnyKey = "Any Key to Return to BV9.";
constexpr const char* kMenuShown = "Esc: Cancel";
constexpr const char* kBatch = "BV9MENU.BAT";
// Pasted into a shell line between single quotes, the name's own quote would end the quoting and
// $(touch PWNED) would run, so the tests look for that file afterwards.
constexpr const char* kOddName = "it's $(touch PWNED).txt";

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A directory that cannot be opened gives the same empty list as an empty one, so a check for
// emptiness needs a directory known to exist, as tmp does.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// Goes through the shell, so callers quote paths themselves. The exit status is dropped: a failed
// command shows only in missing output or files.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

// A drive with files to pack, an archive to unpack, a git tree, a home directory, and on PATH an
// opener and a pager that record what they are given.
struct MenuDrive {
  MenuDrive() {
    tree.File("work/a.txt", "alpha\n");
    tree.File("work/b.txt", "a needle here\n");
    tree.File(std::string("work/") + kOddName, "odd\n");
    tree.Dir("work/sub/deep");
    tree.File("work/sub/deep/c.txt", "c\n");
    tree.File("stage/inner.txt", "inner\n");
    tree.Dir("arch");
    // With -C the archive stores the bare name inner.txt, not stage/inner.txt. Unpacked inside
    // arch it therefore gives arch/inner.txt, the path the unpack case reads.
    Run("tar -cf '" + tree.Path("arch/a.tar") + "' -C '" + tree.Path("stage") + "' inner.txt");
    // The repository's root is work, so from work/sub/deep the top of the tree is two levels up,
    // which the screen shows as C:\WORK\.
    Run("git init -q '" + tree.Path("work") + "' 2>/dev/null");
    tree.Dir("home");
    tree.Dir("tmp");
    // Each argument goes in its own brackets, so a name split at a space would show as two pairs.
    // This stub overwrites the record, while the record script below appends, so that calls for
    // several files add up.
    tree.File("bin/xdg-open", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"$RECORD\"\n");
    tree.File("bin/pager", "#!/bin/sh\ncat > \"$RECORD\"\n");
    tree.File("bin/record", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$RECORD\"; done\n");
    ::chmod(tree.Path("bin/record").c_str(), 0755);
    ::chmod(tree.Path("bin/xdg-open").c_str(), 0755);
    ::chmod(tree.Path("bin/pager").c_str(), 0755);
  }
  std::string Record() const { return tree.Path("record.out"); }
  // The tree's bin comes first on PATH, so its xdg-open is found before an installed one. HOME,
  // TMPDIR and the git setting keep the host's files and system git configuration out of the
  // results.
  std::unique_ptr<Session> Start(const std::string& cwd) {
    Bv9Start start;
    start.cwd = cwd;
    start.env["PATH"] = tree.Path("bin") + ":/usr/local/bin:/usr/bin:/bin";
    start.env["RECORD"] = Record();
    start.env["HOME"] = tree.Path("home");
    start.env["TMPDIR"] = tree.Path("tmp");
    start.env["PAGER"] = tree.Path("bin/pager");
    start.env["GIT_CONFIG_NOSYSTEM"] = "1";
    return StartBv9(tree, start);
  }
  TempTree tree;
};

// Keys typed into the menu program are not counted in bv9's key waits: what follows F10 waits
// for what the screen shows.
bool OpenMenu(Session& s) {
  s.Send(keys::kF10);
  return s.WaitFor(kMenuShown);
}

// Between checks it keeps reading the program's output for up to 20 ms; the default of 5000 gives
// 250 rounds. The limit counts rounds, not the time done() takes, and one last check follows the
// loop.
bool WaitUntil(Session& s, const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    s.WaitQuiet(20, 20);
  }
  return done();
}

// An item that pauses needs a text in shown, even if only the pause line itself as in the opener's
// case, because the test sends the key that ends the pause only when shown is set.
struct ItemCase {
  const char* name;
  const char* cwd;
  std::string marks;  // keys before F10
  std::string keys;   // in the menu
  const char* text;   // typed at the {Text} prompt, or nullptr
  const char* shown;  // on the screen the item leaves before its key pause, or nullptr: no pause
  const char* path;   // the Path line afterwards, or nullptr: the directory stays
  std::function<bool(const MenuDrive&)> done;  // what the run leaves, or nullptr
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

// This becomes part of the test's name, so it must be unique within the suite and hold only
// letters, digits or underscores.
std::string ItemName(const testing::TestParamInfo<ItemCase>& item) { return item.param.name; }

class ShippedMenuItem : public testing::TestWithParam<ItemCase> {};

TEST_P(ShippedMenuItem, RunsFromF10AndLeavesNoBatchFile) {
  const ItemCase& c = GetParam();
  MenuDrive d;
  auto s = d.Start(c.cwd);
  if (!c.marks.empty()) Type(*s, c.marks);
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send(c.keys);
  if (c.text != nullptr) {
    ASSERT_TRUE(s->WaitFor("Add Text to Command")) << s->Screen();
    s->Send(std::string(c.text) + keys::kEnter);
  }
  if (c.shown != nullptr) {
    // The pause must be up before the screen is compared, because the key sent next lets the
    // program draw the list over the output.
    ASSERT_TRUE(s->WaitFor(kAnyKey, 8000)) << s->Screen();
    EXPECT_TRUE(Contains(s->Screen(), c.shown)) << s->Screen();
    s->Send("x");
  }
  const std::string after = c.path != nullptr ? std::string("Path: ") + c.path : kReady;
  EXPECT_TRUE(s->WaitFor(after, 8000)) << s->Screen();
  // The list comes back over the menu before a command without a pause has run.
  if (c.done) {
    EXPECT_TRUE(WaitUntil(*s, [&] { return c.done(d); })) << s->Screen();
  }
  const std::string batch = d.tree.Path(std::string(c.cwd) + "/" + kBatch);
  EXPECT_TRUE(WaitUntil(*s, [&] { return !Exists(batch); }));
  EXPECT_TRUE(Entries(d.tree.Path("tmp")).empty());
  EXPECT_FALSE(Exists(d.tree.Path("work/PWNED")));
}

// The keys follow the shipped menu's layout: a plain letter picks from the first menu, Right moves
// to the next, and Alt with a letter opens a menu by its own letter. A changed hot key there needs
// the same change here.
INSTANTIATE_TEST_SUITE_P(
    Items, ShippedMenuItem,
    testing::Values(
        ItemCase{"PackTheMarkedFiles", "work", keys::kCtrlRight, "p", "out.tar.gz", "a.txt",
                 nullptr,
                 [](const MenuDrive& d) {
                   // Comparing the whole listing checks the order, that the odd name went in as
                   // one entry, and that the marked set left out the directory sub.
                   const std::string list = Run("tar -tzf '" + d.tree.Path("work/out.tar.gz") + "'");
                   return list == std::string("a.txt\nb.txt\n") + kOddName + "\n";
                 }},
        ItemCase{"UnpackThePointedArchive", "arch", "", "u", nullptr, "inner.txt", nullptr,
                 [](const MenuDrive& d) { return Slurp(d.tree.Path("arch/inner.txt")) == "inner\n"; }},
        ItemCase{"ListThePointedArchive", "arch", "", "l", nullptr, nullptr, nullptr,
                 [](const MenuDrive& d) {
                   return Slurp(d.Record()).find("inner.txt") != std::string::npos;
                 }},
        ItemCase{"UsageOfTheDirectory", "work", "", std::string(keys::kRight) + "u", nullptr,
                 "./sub ", nullptr, nullptr},
        ItemCase{"FreeSpace", "work", "", std::string(keys::kRight) + "f", nullptr, "Filesystem",
                 nullptr, nullptr},
        ItemCase{"FindFilesByName", "work", "", keys::Alt('f') + "n", "C.TXT", "./sub/deep/c.txt",
                 nullptr, nullptr},
        ItemCase{"FindFilesContainingText", "work", "", keys::Alt('f') + "c", "needle", "./b.txt",
                 nullptr, nullptr},
        ItemCase{"GoHome", "work", "", keys::Alt('g') + "h", nullptr, nullptr, "C:\\HOME\\",
                 nullptr},
        ItemCase{"GoToTheTopOfTheGitTree", "work/sub/deep", "", keys::Alt('g') + "t", nullptr,
                 nullptr, "C:\\WORK\\", nullptr},
        ItemCase{"OpenWithTheDesktopsOpener", "arch", "", keys::Alt('t') + "o", nullptr,
                 "Any Key", nullptr,
                 [](const MenuDrive& d) { return Slurp(d.Record()) == "[a.tar]\n"; }},
        ItemCase{"GitStatus", "work", "", keys::Alt('t') + "g", nullptr, "On branch", nullptr,
                 nullptr}),
    ItemName);

TEST(ZoltMenuE2e, EscLeavesTheMenuAndRunsNothing) {
  MenuDrive d;
  auto s = d.Start("work");
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(1), "Archive")) << s->Screen();
  s->Send(keys::kEsc);
  ASSERT_TRUE(s->WaitFor(kReady)) << s->Screen();
  // To check that something did not happen, the test must first give it time: 200 ms without
  // output lets a command started by mistake show itself.
  s->WaitQuiet(200);
  EXPECT_TRUE(Contains(s->Screen(), "Path: C:\\WORK\\")) << s->Screen();
  EXPECT_FALSE(Contains(s->Screen(), "Executing")) << s->Screen();
  EXPECT_FALSE(Exists(d.tree.Path(std::string("work/") + kBatch)));
  EXPECT_TRUE(Entries(d.tree.Path("tmp")).empty());
}

TEST(ZoltMenuE2e, EscAtTheItemsTextPromptRunsNothingAndRemovesTheBatchFile) {
  MenuDrive d;
  auto s = d.Start("work");
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send("p");
  ASSERT_TRUE(s->WaitFor("Add Text to Command")) << s->Screen();
  s->Send(std::string("out.tar.gz") + keys::kEsc);
  // The batch file exists by the time the prompt is up, since the prompt comes from running the
  // item, so its removal has to be awaited.
  EXPECT_TRUE(WaitUntil(*s, [&] { return !Exists(d.tree.Path(std::string("work/") + kBatch)); }));
  EXPECT_TRUE(s->WaitFor(kReady)) << s->Screen();
  s->WaitQuiet(200);
  EXPECT_FALSE(Contains(s->Screen(), "Add Text to Command")) << s->Screen();
  EXPECT_FALSE(Exists(d.tree.Path("work/out.tar.gz")));
  EXPECT_FALSE(Exists(d.tree.Path("work/BV9.TMP")));
}

// A batch file left in the listed directory (by a crash, or planted) is not the menu's answer.
TEST(ZoltMenuE2e, ABatchFileAlreadyThereIsNeitherRunNorRemoved) {
  MenuDrive d;
  d.tree.File(std::string("work/") + kBatch, "touch STALE_RAN\n");
  auto s = d.Start("work");
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send(keys::kEsc);
  ASSERT_TRUE(s->WaitFor(kReady)) << s->Screen();
  s->WaitQuiet(300);
  EXPECT_FALSE(Exists(d.tree.Path("work/STALE_RAN")));
  EXPECT_EQ(Slurp(d.tree.Path(std::string("work/") + kBatch)), "touch STALE_RAN\n");
}

// A script in the listed directory comes first; its item sees where its batch file is.
TEST(ZoltMenuE2e, AReadOnlyListedDirectoryGetsTheBatchFileInAPrivateTemporaryDirectory) {
  MenuDrive d;
  d.tree.File("ro/x.txt", "x\n");
  // The item reports on itself while it runs, as the directory is gone afterwards. stat prints
  // mode and path, first for the bv9-* directory and then for the batch file in it.
  d.tree.File("ro/BV9MAIN.ZLT",
              "[&Here]\n&Where = stat -c '%a %n' \"$TMPDIR\"/bv9-* \"$TMPDIR\"/bv9-*/BV9MENU.BAT "
              "> \"$RECORD\"\n");
  ::chmod(d.tree.Path("ro").c_str(), 0555);
  auto s = d.Start("ro");
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send("w");
  // The shell creates the record empty before stat writes to it, so its existence would be too
  // early a sign. The batch file's line comes last.
  EXPECT_TRUE(WaitUntil(*s, [&] { return Slurp(d.Record()).find(".BAT\n") != std::string::npos; }))
      << s->Screen();
  ASSERT_TRUE(s->WaitFor(kReady)) << s->Screen();
  const std::string record = Slurp(d.Record());
  const std::string tmp = d.tree.Path("tmp");
  EXPECT_NE(record.find("700 " + tmp + "/bv9-"), std::string::npos) << record;
  EXPECT_NE(record.find("600 " + tmp + "/bv9-"), std::string::npos) << record;
  EXPECT_NE(record.find("/BV9MENU.BAT\n"), std::string::npos) << record;
  EXPECT_FALSE(Exists(d.tree.Path(std::string("ro/") + kBatch)));
  EXPECT_TRUE(WaitUntil(*s, [&] { return Entries(tmp).empty(); })) << "removed after the run";
  ::chmod(d.tree.Path("ro").c_str(), 0755);
}

// {Marked} hands the marked files one by one to the line runner, whatever their names.
TEST(ZoltMenuE2e, AnItemWithMarkedRunsOncePerMarkedFile) {
  MenuDrive d;
  // A BV9MAIN.ZLT in the listed directory is used in place of the shipped menus. It is also a file
  // in the list, so Ctrl-Right marks it too and it appears among the expected names.
  d.tree.File("work/BV9MAIN.ZLT", "[&Mine]\n&Each = record {Marked}\n");
  auto s = d.Start("work");
  Type(*s, keys::kCtrlRight);
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send("e");
  // The names stand in list order without regard to case; plain byte order would put BV9MAIN.ZLT
  // before a.txt.
  const std::string want = std::string("[a.txt]\n[b.txt]\n[BV9MAIN.ZLT]\n[") + kOddName + "]\n";
  EXPECT_TRUE(WaitUntil(*s, [&] { return Slurp(d.Record()) == want; })) << Slurp(d.Record());
  EXPECT_FALSE(Exists(d.tree.Path("work/PWNED")));
  EXPECT_TRUE(WaitUntil(*s, [&] { return !Exists(d.tree.Path(std::string("work/") + kBatch)); }));
}

// Without a cleared screen too: the batch file goes once the item has run.
TEST(ZoltMenuE2e, AnItemRunWithoutClearingTheScreenAlsoRemovesItsBatchFile) {
  MenuDrive d;
  d.tree.File("work/BV9MAIN.ZLT", "[&Mine]\n&Quiet = touch quiet.out {NoCls}\n");
  auto s = d.Start("work");
  ASSERT_TRUE(OpenMenu(*s)) << s->Screen();
  s->Send("q");
  // The item's own file is awaited first, because the batch file is also missing before the menu
  // has answered.
  EXPECT_TRUE(WaitUntil(*s, [&] { return Exists(d.tree.Path("work/quiet.out")); }));
  EXPECT_TRUE(WaitUntil(*s, [&] { return !Exists(d.tree.Path(std::string("work/") + kBatch)); }));
}

TEST(ZoltMenuE2e, AScriptWithAWrongLineIsShownWithItsLineAndRunsNothing) {
  MenuDrive d;
  d.tree.File("work/BV9MAIN.ZLT", "; mine\nPack = touch RAN\n");
  auto s = d.Start("work");
  s->Send(keys::kF10);
  ASSERT_TRUE(s->WaitFor("BV9MAIN.ZLT:2: an item before the first [menu]")) << s->Screen();
  s->Send("x");
  ASSERT_TRUE(s->WaitFor(kReady)) << s->Screen();
  s->WaitQuiet(200);
  EXPECT_FALSE(Exists(d.tree.Path("work/RAN")));
}

// Runs the menu program without bv9. The arguments carry no extensions: it reads BV9MAIN.ZLT from
// the working directory and writes its answer to RESULT.BAT, which nothing here runs.
Options MenuAlone(const TempTree& tree, int rows) {
  Options o;
  o.binary = ZOLTMENU_PROGRAM_PATH;
  o.args = {"BV9MAIN", "RESULT"};
  o.cwd = tree.root();
  o.rows = rows;
  return o;
}

TEST(ZoltMenuE2e, ASmallTerminalIsAskedToGrowAndTheMenuFollowsTheResize) {
  TempTree tree;
  tree.File("BV9MAIN.ZLT", "[&Only]\n&Touch = touch made\n");
  Session s(MenuAlone(tree, 20));
  ASSERT_TRUE(s.WaitFor("please enlarge the terminal to 80x24")) << s.Screen();
  s.Send("t");  // dropped while the screen cannot be shown
  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitFor(kMenuShown)) << s.Screen();
  EXPECT_TRUE(Contains(s.Screen(), "Touch")) << s.Screen();
  // This second t makes the choice; had the first been kept, the program could have ended before
  // the menu was seen.
  s.Send("t");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(3000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(tree.Path("RESULT.BAT")), "touch made\n");
  struct stat st {};
  ASSERT_EQ(::stat(tree.Path("RESULT.BAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each slip gives another answer: without the move down the file would hold one, and without the
// way back from the second menu it would hold three.
TEST(ZoltMenuE2e, ArrowsMoveAndEnterChoosesTheLitItem) {
  TempTree tree;
  tree.File("BV9MAIN.ZLT", "[&One]\n&First = one\n-\n&Second = two\n[&Two]\n&Third = three\n");
  Session s(MenuAlone(tree, 24));
  ASSERT_TRUE(s.WaitFor(kMenuShown)) << s.Screen();
  // Down skips the separator; Right and Left come back to the first item of the menu.
  s.Send(std::string(keys::kRight) + keys::kLeft + keys::kDown + keys::kEnter);
  int status = 0;
  ASSERT_TRUE(s.WaitExit(3000, status));
  EXPECT_EQ(Slurp(tree.Path("RESULT.BAT")), "two\n");
}

TEST(ZoltMenuE2e, HelpAnswersWithoutATerminalScreen) {
  TempTree tree;
  Options o = MenuAlone(tree, 24);
  // The tree has no BV9MAIN.ZLT, so the help has to come without a script to read.
  o.args = {"--help"};
  Session s(o);
  ASSERT_TRUE(s.WaitFor("EXIT STATUS")) << s.Screen();
  int status = 0;
  ASSERT_TRUE(s.WaitExit(3000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace e2e
