// The setup menu as a user meets it: its questions, the palette, the setup text file on disk,
// the settings saved into a copy of the program file, and BV9.SET edited from the menu.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/bv9_fixture.h"
#include "support/host_files.h"

namespace e2e {
namespace {

using testing_support::Slurp;

using testing_support::TempTree;

// A copy of the program in the drive's bin directory: the settings tests write only into it.
std::string CopyProgram(const TempTree& drive) {
  const std::string copy = drive.Path("bin/bv9");
  // The directory has to be made first, since copy_file creates no parent directories. Called
  // without options it also throws when the target already exists, so this helper can run once for
  // a given drive.
  std::filesystem::create_directories(drive.Path("bin"));
  std::filesystem::copy_file(ProgramPath(), copy);
  ::chmod(copy.c_str(), 0755);
  return copy;
}

TEST(SetupE2e, TheMenuListsEveryCommandAndItsHelpIsTheSetupTopic) {
  TempTree drive;
  drive.File("A.TXT", "a");
  auto s = OpenSetup(drive);
  const std::string screen = s->Screen();
  // The labels are looked up in one snapshot taken before any key, so they must all be visible at
  // the same time. EXPECT lets the loop go on and report each missing label.
  for (const char* label : {"Explode", "Shadow", "Sound", "Delay", "Mono Only", "Snow", "Editor",
                            "View", "Patch", "TempPath", "Novice", "Colors", "FunKeys",
                            "Ega Mode", "Overwrite", "Load from File", "Save to File",
                            "Execute Mode", "Save to BV9", "Select:"}) {
    EXPECT_TRUE(Contains(screen, label)) << label << "\n" << screen;
  }
  Type(*s, keys::kF1);
  EXPECT_TRUE(s->WaitFor("BV9 Setup Help")) << s->Screen();
  // Esc closes one level at a time: the first leaves the help for the menu, the second leaves the
  // menu for the file list.
  Type(*s, keys::kEsc);
  EXPECT_TRUE(s->WaitFor("Change BV9 Setup")) << s->Screen();
  Type(*s, keys::kEsc);
  EXPECT_FALSE(Contains(s->Screen(), "Change BV9 Setup")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "A.TXT")) << s->Screen();
}

// The mode goes from 2 to 3 before novice mode is turned on. Since 3 differs from the starting 2,
// the last question can tell a refused 1 (still 3) from a mode that was stored as 1 or reset to 2.
TEST(SetupE2e, TheOverwriteQuestionOffersModeOneOnlyOutsideNoviceMode) {
  TempTree drive;
  drive.File("A.TXT", "a");
  auto s = OpenSetup(drive);
  Type(*s, "o");
  EXPECT_TRUE(s->WaitFor("Overwrite Mode (1,2,3): 2")) << s->Screen();
  Type(*s, "3");
  // The screen must settle before the next key, so that K reaches the menu and not the question
  // just answered.
  s->WaitQuiet(600);
  Type(*s, "k");
  EXPECT_TRUE(s->WaitFor("Turn NOVICE MODE On? (Y/N)")) << s->Screen();
  Type(*s, "y");
  s->WaitQuiet(400);
  Type(*s, "o");
  EXPECT_TRUE(s->WaitFor("Overwrite Mode (2,3): 3")) << s->Screen();
  Type(*s, "1");
  s->WaitQuiet(600);
  // Asking again is how the test reads the stored value: the question shows the current mode after
  // the colon.
  Type(*s, "o");
  EXPECT_TRUE(s->WaitFor("Overwrite Mode (2,3): 3")) << "1 is refused in novice mode\n"
                                                     << s->Screen();
  Type(*s, keys::kEsc);
}

TEST(SetupE2e, SaveToFileWritesBv9DftInTheCurrentDirectory) {
  TempTree drive;
  drive.File("WORK/A.TXT", "a");
  auto s = OpenSetup(drive, {.cwd = "WORK"});
  Type(*s, "a");
  ASSERT_TRUE(s->WaitFor("Turn EXPLODE On? (Y/N)")) << s->Screen();
  Type(*s, "y");
  s->WaitQuiet(400);
  Type(*s, "q");
  ASSERT_TRUE(s->WaitFor("Save Setup to File")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "BV9.DFT")) << s->Screen();
  // Enter accepts the offered name BV9.DFT, which has no directory part, so the file lands in
  // WORK, the current directory.
  Type(*s, keys::kEnter);
  Type(*s, keys::kEsc);
  // Explode changed: the screen starts again and shows the list.
  ASSERT_TRUE(s->WaitFor("A.TXT")) << s->Screen();
  const std::string text = Slurp(drive.Path("WORK/BV9.DFT"));
  // rfind with position 0 can match at index 0 alone, so comparing with 0 means "the text starts
  // with this". Explode On is the change made a moment ago; it reaches the file without having
  // been saved into the program.
  EXPECT_EQ(text.rfind(";Saved BV9 Defaults\r\n\r\nExplode On\r\nShadow On\r\nSound Off\r\n", 0),
            0u)
      << text;
  // The line ends on both sides make these whole-line matches: Overwrite 2 could not be satisfied
  // by a longer value such as 25.
  EXPECT_TRUE(Contains(text, "\r\nOverwrite 2\r\nOrder 1\r\nEditor ME.EXE\r\n")) << text;
  // A blank line divides the settings from the colours. A colour is background times 16 plus
  // foreground: MainDimColor 23 is 1 * 16 + 7, white on blue.
  EXPECT_TRUE(Contains(text, "\r\n\r\nMainBorderColor 18\r\nMainDimColor 23\r\n")) << text;
  EXPECT_TRUE(text.ends_with("HeaderColor 94\r\n")) << text;
}

TEST(SetupE2e, LoadFromFileAppliesTheFileAndRestartsTheScreen) {
  TempTree drive;
  // The times decide what the row checks prove. A.TXT is newer than B.TXT, so ascending date order
  // would put B first and the reversed order puts A first. BV9.DFT is older than both and stays
  // below them, clear of rows 2 and 3.
  drive.File("WORK/B.TXT", "b", 1700000000);
  drive.File("WORK/A.TXT", "a", 1710000000);
  drive.File("WORK/BV9.DFT", ";Saved BV9 Defaults\r\n\r\nOrder 3R\r\nMiniHelp 2\r\n", 1600000000);
  auto s = OpenSetup(drive, {.cwd = "WORK"});
  Type(*s, "p");
  ASSERT_TRUE(s->WaitFor("Load Setup from File")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "BV9.DFT")) << s->Screen();
  Type(*s, keys::kEnter);
  Type(*s, keys::kEsc);
  // Order 3R is read in two parts: 3 selects the date, which the status panel shows here, and R
  // the direction, which the rows show.
  ASSERT_TRUE(s->WaitFor("Sort: Date")) << s->Screen();
  // Newest first: the reverse direction came from the file.
  EXPECT_TRUE(Contains(s->Row(2), "A.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Row(3), "B.TXT")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Alt-C Copy Marked Files")) << "mini-help page 2\n" << s->Screen();
}

TEST(SetupE2e, AColourChosenFromThePaletteShowsAfterTheMenuCloses) {
  TempTree drive;
  drive.File("A.TXT", "a");
  auto s = OpenSetup(drive);
  Type(*s, "l");
  ASSERT_TRUE(s->WaitFor("Set Colors")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "Popup HiLite")) << s->Screen();
  Type(*s, "b");
  ASSERT_TRUE(s->WaitFor("Colors *")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "┌──────────────────┐")) << s->Screen();
  EXPECT_TRUE(Contains(s->Screen(), "☼")) << "the cursor on the current colour\n" << s->Screen();
  // Main dim is white on blue; one step right is dark grey on blue.
  Type(*s, keys::kRight);
  // Enter takes the colour under the cursor; the two Esc keys then leave the menus until the list
  // is back.
  Type(*s, keys::kEnter);
  Type(*s, keys::kEsc);
  Type(*s, keys::kEsc);
  ASSERT_TRUE(s->WaitFor("A.TXT")) << s->Screen();
  // A.TXT may appear before the status panel is drawn, and the cell below is read just once, so
  // the whole screen has to settle first.
  s->WaitQuiet();
  // The status panel's labels are in the main dim colour.
  const int row = 4;
  const std::size_t at = s->Row(row).find("Sort:");
  // This has to be an ASSERT: going on with npos would turn it into a meaningless column.
  ASSERT_NE(at, std::string::npos) << s->Screen();
  const CellInfo cell = s->Cell(static_cast<int>(at) + 1, row);
  EXPECT_EQ(cell.fg, 8) << s->Screen();
  EXPECT_EQ(cell.bg, 1) << s->Screen();
}

TEST(SetupE2e, SaveToBv9PatchesTheRunningCopyAlsoPastEightyCharacters) {
  TempTree drive;
  drive.File("WORK/A.TXT", "a");
  TempTree outside;  // on no drive: the program's path is its host path
  std::filesystem::create_directories(outside.Path("bin"));
  // P is 80 characters long; the copy that runs is P + "-new".
  const std::string dir = outside.Path("bin") + "/";
  // The padding fills the path up to exactly 80 characters: a directory of 30 characters gets 50
  // times the letter p. The directory part must not exceed 80, because the subtraction is unsigned
  // and would wrap to a huge count.
  const std::string cut = dir + std::string(80 - dir.size(), 'p');
  const std::string running = cut + "-new";
  // Both paths hold a complete program, so a save that went to the shortened path would find a
  // file there and change it, which the comparison at the end would show.
  for (const std::string& path : {cut, running}) {
    std::filesystem::copy_file(ProgramPath(), path);
    ::chmod(path.c_str(), 0755);
  }
  const std::string built = Slurp(ProgramPath());
  {
    auto s = OpenSetup(drive, {.cwd = "WORK", .binary = running});
    Type(*s, "o");
    ASSERT_TRUE(s->WaitFor("Overwrite Mode (1,2,3): 2")) << s->Screen();
    Type(*s, "3");
    s->WaitQuiet(600);
    s->Send("s");
    EXPECT_TRUE(s->WaitFor("Saving Setup in ...", 15000)) << s->Screen();
    s->WaitForKeyWait(5000);
    EXPECT_FALSE(Contains(s->Screen(), "* Error *")) << s->Screen();
    Type(*s, keys::kEsc);
    Type(*s, keys::kAltX);
    int status = 0;
    // The program has to be gone before its file is read back and compared.
    EXPECT_TRUE(s->WaitExit(3000, status));
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binaries, as EXPECT_EQ
  // would.
  EXPECT_TRUE(Slurp(cut) == built) << "the file at the cut path is not the program";
  EXPECT_TRUE(Slurp(running) != built) << "the running copy holds the saved settings";
}

TEST(SetupE2e, SaveToBv9PutsTheSettingsIntoThatCopyOfTheProgram) {
  TempTree drive;
  drive.File("WORK/A.TXT", "a");
  const std::string copy = CopyProgram(drive);
  const std::string built = Slurp(ProgramPath());
  SaveOverwriteMode3(drive, {.cwd = "WORK", .binary = copy});
  const std::string saved = Slurp(copy);
  // Equal size with different content means the settings were written over existing bytes, not
  // appended to the file.
  ASSERT_EQ(saved.size(), built.size());
  EXPECT_NE(saved, built);
  EXPECT_EQ(Slurp(ProgramPath()), built) << "the built program is never written";

  // A second start of the same copy proves that the settings are read back. The test puts no setup
  // text file into WORK, so the 3 comes from the program file.
  auto again = OpenSetup(drive, {.cwd = "WORK", .binary = copy});
  Type(*again, "o");
  EXPECT_TRUE(again->WaitFor("Overwrite Mode (1,2,3): 3")) << again->Screen();
}

// BV9.SET on PATH sets the editor; M edits that file, and the key it defines works at once.
TEST(SetupE2e, FunKeysEditsBv9SetAndItsNewKeysWorkAtOnce) {
  TempTree drive;
  drive.File("WORK/A.TXT", "a");
  drive.File("bin/BV9.SET", "EDITOR addkey\r\nORDER 1\r\n");
  // This editor is a script that appends two lines to the file named by its first argument and
  // ends at once. The first line ties Alt-F3 to a command, the second is the text shown for it.
  // The doubled backslashes leave \r\n for the shell's printf to turn into line ends.
  drive.File("bin/addkey",
             "#!/bin/sh\nprintf 'ALT-F3 = touch made.txt\\r\\nMade by Alt-F3\\r\\n' >> \"$1\"\n");
  ::chmod(drive.Path("bin/addkey").c_str(), 0755);
  const std::string copy = CopyProgram(drive);
  const std::string before = Slurp(copy);
  Bv9Start start{.cwd = "WORK", .binary = copy};
  // The drive's bin directory comes first, so BV9.SET and addkey are both found there; the system
  // directories supply touch.
  start.env["PATH"] = drive.Path("bin") + ":/usr/bin:/bin";
  auto s = OpenSetup(drive, start);
  Type(*s, "m");
  ASSERT_TRUE(s->WaitFor("A.TXT", 5000)) << s->Screen();
  s->WaitQuiet(200);
  EXPECT_TRUE(Contains(Slurp(drive.Path("bin/BV9.SET")), "ALT-F3 = touch made.txt"));
  Type(*s, keys::kTab);
  EXPECT_TRUE(s->WaitFor("Made by Alt-F3")) << s->Screen();
  Type(*s, keys::kEsc);
  s->Send(keys::AltF(3));
  ASSERT_TRUE(s->WaitFor("A.TXT", 5000)) << s->Screen();
  s->WaitQuiet(300);
  struct stat st {};
  // A result of 0 from stat means the file exists. Its place in WORK shows that the key's command
  // ran in the current directory.
  EXPECT_EQ(::stat(drive.Path("WORK/made.txt").c_str(), &st), 0) << s->Screen();
  EXPECT_EQ(Slurp(copy), before) << "keywords of BV9.SET never reach the program file";
}

}  // namespace
}  // namespace e2e
