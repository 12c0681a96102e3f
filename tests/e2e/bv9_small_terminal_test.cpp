// The usual 80x24 terminal gets the whole screen; a smaller one asks to be enlarged and still
// lets the user quit.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "e2e/bv9_fixture.h"

namespace e2e {
namespace {

TEST(TwentyFourRows, TheMainScreenTheTallestMiniHelpPageAndTheQuitDialogFit) {
  testing_support::TempTree drive;
  for (int i = 0; i < 30; ++i) drive.File("D/f" + std::to_string(100 + i) + ".txt");
  auto s = StartBv9(drive, {.cwd = "D", .rows = 24});
  ASSERT_FALSE(Contains(s->Screen(), "enlarge")) << s->Screen();
  // The list runs from row 2 to row 23, its bottom frame on row 24.
  EXPECT_TRUE(Contains(s->Row(2), "F100.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(23), "F121.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(24), "\u2584\u2584\u2584")) << s->Row(24);
  EXPECT_TRUE(Contains(s->Screen(), "<*> Borvane <*>"));
  // Page down moves by the 22 rows shown.
  Type(*s, keys::kPgDn);
  EXPECT_TRUE(Contains(s->Row(2), "F108.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(16), "-\u25BA" "F122.TXT")) << s->Screen();

  Type(*s, "?");  // page 1, the tallest
  EXPECT_TRUE(Contains(s->Screen(), "? Next MiniHelp     F1 Main Help")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(23), "Z Show Time          Q Quit BV9")) << s->Screen();
  Type(*s, "??");  // page 3, the function keys: the tenth key still shows
  EXPECT_TRUE(Contains(s->Row(23), "F10")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(22), "F9")) << s->Screen();

  Type(*s, "q");
  EXPECT_TRUE(Contains(s->Screen(), "Are you Ready to Quit (Y,N) ")) << s->Screen();
  Type(*s, "y");
  int status = -1;
  ASSERT_TRUE(s->WaitExit(3000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(TooSmall, TheEnlargeScreenSaysHowToQuitAndItsQuitKeysWork) {
  struct Case {
    const char* name;
    int cols, rows;
    std::string keys;
  };
  const Case cases[] = {
      {"Alt-X on 23 rows", 80, 23, keys::kAltX},
      {"Q then Y on 79 columns", 79, 24, "qy"},
      {"Esc then Y", 80, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempTree drive;
    drive.File("START/a.txt");
    const std::string chosen = drive.Path("chosen");
    Options o;
    o.binary = ProgramPath();
    o.env = {{"BV9_DRIVE_C", drive.root()}, {"BV9_CHOOSEDIR", chosen}};
    o.cwd = drive.Path("START");
    o.cols = c.cols;
    o.rows = c.rows;
    Session s(o);
    ASSERT_TRUE(s.WaitFor("please enlarge the terminal to 80x24")) << s.Screen();
    EXPECT_TRUE(s.WaitFor("Alt-X, or Q then Y, quits")) << s.Screen();
    s.Send("x");  // any other key does nothing
    s.WaitQuiet(100);
    EXPECT_TRUE(s.Running());
    if (c.keys.empty()) {  // Esc and Y typed together would be Alt-Y
      s.Send(keys::kEsc);
      s.WaitQuiet(100);
      s.Send("Y");
    } else {
      s.Send(c.keys);
    }
    int status = -1;
    ASSERT_TRUE(s.WaitExit(3000, status)) << s.Screen();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(chosen), drive.Path("START") + "\n");
  }
}

TEST(TooSmall, QFollowedByAnotherKeyDoesNotQuit) {
  testing_support::TempTree drive;
  drive.File("D/a.txt");
  Options o;
  o.binary = ProgramPath();
  o.env = {{"BV9_DRIVE_C", drive.root()}};
  o.cwd = drive.Path("D");
  o.rows = 20;
  Session s(o);
  ASSERT_TRUE(s.WaitFor("please enlarge")) << s.Screen();
  s.Send("qny");
  s.WaitQuiet(150);
  EXPECT_TRUE(s.Running());
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitFor("Path:")) << s.Screen();
}

}  // namespace
}  // namespace e2e
