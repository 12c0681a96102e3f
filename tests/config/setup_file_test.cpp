/*
 * Tests the text form of the settings: single keyword lines, the complete text written from the
 * settings, and saving and loading it through the name prompt. ParseSetupLine returns true only
 * for a line it applied, and a line it applies can reach the settings block, the toolkit and the
 * live colours, so a refused line is checked against all three. The disk tests queue the keys for
 * the prompt before they call the save or load, because the prompt reads them during the call. The
 * last test sends keyword lines through the function key file.
 */
#include "config/setup_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/settings.h"
#include "exec/fkey_table.h"
#include "calls/dos_call.h"
#include "ui/error_report.h"
#include "support/test_program.h"
#include "support/host_files.h"

namespace config {
namespace {

using testing_support::Slurp;

std::string Block(const Settings& s) {
  return std::string(reinterpret_cast<const char*>(&s), kInstallAreaSize);
}

struct SetupFile : ::testing::Test {
  testing_support::TestProgram tp;
  Program& p = tp.p;
  Settings& s = tp.settings;
};

TEST_F(SetupFile, TheWrittenCasesOfTheKeywordLinesApply) {
  // Keywords count in either letter case, and the comment is dropped together with the blank
  // before it. The toolkit gets the switch at once, without a separate call to ApplySettings.
  EXPECT_TRUE(ParseSetupLine(p, "explode on ; comment"));
  EXPECT_EQ(s.Explode, 1);
  EXPECT_TRUE(p.toolkit.explode);

  EXPECT_TRUE(ParseSetupLine(p, "ORDER 3R"));
  EXPECT_EQ(s.Order, '3');
  EXPECT_EQ(s.ReverseOrder, 1);
  // A digit without R leaves the direction alone, so ReverseOrder is still 1 from the line before.
  // The R can only switch it on.
  EXPECT_TRUE(ParseSetupLine(p, "ORDER 1"));
  EXPECT_EQ(s.Order, '1');
  EXPECT_EQ(s.ReverseOrder, 1);

  EXPECT_TRUE(ParseSetupLine(p, "EDITOR vi.exe"));
  EXPECT_EQ(s.Editor.str(), "VI.EXE");

  // A value that is no number at all reads as 0 and is accepted, while a number out of range, such
  // as 300, is refused in a later test.
  EXPECT_TRUE(ParseSetupLine(p, "EXPLODEDELAY x"));
  EXPECT_EQ(s.ExplodeDelay, 0);
  EXPECT_EQ(p.toolkit.explodeDelay, 0);

  EXPECT_TRUE(ParseSetupLine(p, "MINIHELP 9"));
  EXPECT_EQ(s.MiniHelp, 9);
  // Only a number skips the blanks after the first one.
  EXPECT_TRUE(ParseSetupLine(p, "minihelp   4"));
  EXPECT_EQ(s.MiniHelp, 4);

  EXPECT_TRUE(ParseSetupLine(p, "SubHiColor 31"));
  EXPECT_EQ(s.SubHiColor, 31);
  EXPECT_EQ(p.state.ui.live.subHi, 31);

  // A leading tab, trailing blanks and the character 0x1A, the old DOS end-of-file mark, do not
  // belong to the value.
  EXPECT_TRUE(ParseSetupLine(p, "\tSNOW ON  \x1a"));
  EXPECT_EQ(s.Snow, 1);
  EXPECT_TRUE(p.toolkit.snow);
}

TEST_F(SetupFile, ATempPathFillsItsFieldAndNamesKeepTwelveCharacters) {
  // "C:\" and 73 letters make 76 characters, which just fills the field; with 74 letters the line
  // is refused.
  const std::string path76 = "C:\\" + std::string(73, 'T');
  EXPECT_TRUE(ParseSetupLine(p, "TEMPPATH " + path76));
  EXPECT_EQ(s.TempPath.str(), path76);
  EXPECT_TRUE(ParseSetupLine(p, "PATCH hexedit12.ex"));
  EXPECT_EQ(s.Patch.str(), "HEXEDIT12.EX");
}

// Lines that name no keyword, or whose value the keyword cannot hold, change nothing at all.
TEST_F(SetupFile, LinesWithoutAKeywordOrOutsideItsRangeChangeNothing) {
  // Values too long for a field are refused and not cut. The VIEW line is built with an explicit
  // length of 10, since a plain literal would end at its zero byte and leave the acceptable "VIEW
  // LE".
  const std::vector<std::string> lines = {
      ";Saved BV9 Defaults",
      "",
      "   ",
      "EXPLODE",
      "EXPLODE  ON",  // the value is " ON"
      "EXPLODE YES",
      "NOSUCH 1",
      "; EXPLODE ON",
      "EDITOR ABCDEFGHIJKLM",  // one more than the field holds
      "TEMPPATH C:\\" + std::string(74, 'T'),
      "MAINDIMCOLOR 256",
      "HEADERCOLOR -1",
      "MINIHELP 99999999999999999999",
      "EXPLODEDELAY 300",
      "OVERWRITE 4",
      "OVERWRITE X",
      "ORDER 6",
      "ORDER R",
      std::string("EDITOR VI\x1b[2J"),
      std::string("VIEW LE\0SS", 10),
      "EDITOR " + std::string(250, 'A'),  // a line over 255 characters
  };
  // The three places a line can write to are recorded before the loop and compared after it, the
  // block even after each line.
  const std::string before = Block(s);
  const bool explode = p.toolkit.explode;
  const uint16_t delay = p.toolkit.explodeDelay;
  const auto live = p.state.ui.live;
  for (const std::string& line : lines) {
    EXPECT_FALSE(ParseSetupLine(p, line)) << line;
    EXPECT_EQ(Block(s), before) << line;
  }
  EXPECT_EQ(p.toolkit.explode, explode);
  EXPECT_EQ(p.toolkit.explodeDelay, delay);
  EXPECT_EQ(0, std::memcmp(&live, &p.state.ui.live, sizeof live));
}

TEST_F(SetupFile, TheFileOfTheDefaultsReadsLineByLineAsWritten) {
  tk::Toolkit& t = p.toolkit;
  // The toolkit gets the same values as the factory settings, so the expected text holds whichever
  // of the two a line is taken from.
  t.explode = false;
  t.shadow = true;
  t.sound = false;
  t.snow = false;
  t.explodeDelay = 12;
  // Numbers are written in decimal, so the colour 0x17 appears as 23 and 0x5E as 94. An empty
  // TempPath still keeps its keyword and the blank after it.
  const std::string expected =
      ";Saved BV9 Defaults\r\n"
      "\r\n"
      "Explode Off\r\nShadow On\r\nSound Off\r\nMonoOnly Off\r\nSnow Off\r\nNovice Off\r\n"
      "TreeMode Off\r\nEgaMode Off\r\nResident Off\r\nMiniHelp 0\r\nExplodeDelay 12\r\n"
      "Overwrite 2\r\nOrder 1\r\nEditor ME.EXE\r\nView ME.EXE\r\nPatch PATCH.EXE\r\n"
      "TempPath \r\n"
      "\r\n"
      "MainBorderColor 18\r\nMainDimColor 23\r\nMainHiColor 27\r\nSubBorderColor 98\r\n"
      "SubDimColor 103\r\nSubHiColor 110\r\nHeaderColor 94\r\n";
  EXPECT_EQ(SetupFileText(p), expected);
}

TEST_F(SetupFile, WrittenAndLoadedAgainGivesTheSameSettings) {
  for (const char* line : {"EXPLODE ON", "SOUND ON", "SHADOW OFF", "MONOONLY ON", "NOVICE ON",
                           "TREEMODE ON", "EGAMODE ON", "RESIDENT ON", "MINIHELP 4",
                           "EXPLODEDELAY 40", "OVERWRITE 3", "ORDER 4R", "EDITOR JOE",
                           "VIEW LESS", "PATCH HX", "TEMPPATH C:\\TMP", "MAINBORDERCOLOR 1",
                           "MAINDIMCOLOR 2", "MAINHICOLOR 3", "SUBBORDERCOLOR 4", "SUBDIMCOLOR 5",
                           "SUBHICOLOR 6", "HEADERCOLOR 7"}) {
    ASSERT_TRUE(ParseSetupLine(p, line)) << line;
  }
  const std::string text = SetupFileText(p);
  EXPECT_NE(text.find("Order 4R\r\n"), std::string::npos);

  testing_support::TestProgram other;
  int applied = 0;
  ForEachTextLine(text, [&](std::string_view line) { applied += ParseSetupLine(other.p, line); });
  // The 23 keywords set above and Snow, which is written although it was never set, make 24. The
  // title and the blank lines return false and add nothing.
  EXPECT_EQ(applied, 24);
  EXPECT_EQ(Block(other.settings), Block(s));
  EXPECT_EQ(SetupFileText(other.p), text);
}

TEST(TextLines, EndAtEveryLineEndAndDropAnOverLongLineWhole) {
  const std::string longLine = "EDITOR " + std::string(300, 'X');
  const std::string text = "A\r\nB\nC\rD\r\n\r\n" + longLine + "\nE";
  std::vector<std::string> got;
  TextLines lines;
  // Fed in pieces that split the CR LF pair and the long line.
  const std::size_t cut1 = 2, cut2 = 20;
  auto keep = [&](std::string_view l) { got.emplace_back(l); };
  lines.Feed(std::string_view(text).substr(0, cut1), keep);
  lines.Feed(std::string_view(text).substr(cut1, cut2 - cut1), keep);
  lines.Feed(std::string_view(text).substr(cut2), keep);
  // The final "E" has no line end and is only delivered by Finish. The real empty line after "D"
  // is kept, while the long line leaves no trace, not even an empty one.
  lines.Finish(keep);
  EXPECT_EQ(got, (std::vector<std::string>{"A", "B", "C", "D", "", "E"}));
}

struct SetupFileOnDisk : SetupFile {
  void SetUp() override {
    tp.BuildMainScreen();
    tp.system.ChangeDirectory("C:\\");
  }
  std::string dft = tp.tree.Path("BV9.DFT");
};

TEST_F(SetupFileOnDisk, SaveToFileWritesTheTextUnderTheOfferedName) {
  // Enter alone accepts the name that the prompt offers.
  tp.backend.PushChars("\r");
  SaveSetupFile(p);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  EXPECT_EQ(Slurp(dft), SetupFileText(p));
}

TEST_F(SetupFileOnDisk, EscapeInTheNamePromptWritesNothing) {
  tp.backend.PushChars("\x1b");
  SaveSetupFile(p);
  struct stat st {};
  EXPECT_NE(stat(dft.c_str(), &st), 0);
}

TEST_F(SetupFileOnDisk, AReadOnlyOldFileStaysAsItWas) {
  tp.tree.File("BV9.DFT", "old\r\n");
  // Unlike CreateReplacing, the save must not clear the read-only attribute and write anyway; it
  // reports the refusal.
  chmod(dft.c_str(), 0444);
  tp.backend.PushChars("\r");
  SaveSetupFile(p);
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kAccessDenied);
  EXPECT_EQ(Slurp(dft), "old\r\n");
}

// A write that cannot complete (here a file-size limit standing for a full disk) leaves the
// previous file whole.
TEST_F(SetupFileOnDisk, AWriteThatCannotCompleteLeavesThePreviousFile) {
  tp.tree.File("BV9.DFT", "previous\r\n");
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Without this the signal would end the test process at the first write past the limit. The text
  // is longer than 100 bytes, so the save cannot complete.
  auto handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  tp.backend.PushChars("\r");
  SaveSetupFile(p);
  // The limit is lifted before the checks, so that it cannot disturb anything they write.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  EXPECT_NE(p.state.dos.ReportCode, 0);
  EXPECT_EQ(Slurp(dft), "previous\r\n");
  // A failed save must also clean up after itself: no file whose name starts with ".bv9" may be
  // left in the directory.
  for (const auto& entry : std::filesystem::directory_iterator(tp.tree.root())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".bv9", 0), std::string::npos)
        << "temporary file left behind: " << entry.path();
  }
}

TEST_F(SetupFileOnDisk, LoadFromFileOffersTheDefaultFileAndAppliesItsLines) {
  // The title and the blank line are not keyword lines, but they are passed over without a report.
  tp.tree.File("BV9.DFT", ";Saved BV9 Defaults\r\n\r\nExplode On\r\nOrder 2R\r\nMiniHelp 3\r\n");
  tp.backend.PushChars("\r");
  LoadSetupFile(p);
  EXPECT_EQ(p.state.dos.ReportCode, 0);
  EXPECT_EQ(s.Explode, 1);
  EXPECT_EQ(s.Order, '2');
  EXPECT_EQ(s.ReverseOrder, 1);
  EXPECT_EQ(s.MiniHelp, 3);
}

// A file whose name DOS took for a device loads as the file it is, never from the terminal.
TEST_F(SetupFileOnDisk, AFileNamedLikeADeviceLoadsAsAFile) {
  for (const char* name : {"CON", "con.txt", "NUL", "prn.dft", "LPT1.DFT"}) {
    SCOPED_TRACE(name);
    // Explode is reset for each name, otherwise the first successful load would make the later
    // ones pass too.
    s.Explode = 0;
    tp.tree.File(name, "Explode On\r\n");
    tp.backend.PushChars(std::string(name) + "\r");
    LoadSetupFile(p);
    EXPECT_EQ(p.state.dos.ReportCode, 0);
    EXPECT_EQ(s.Explode, 1);
  }
}

TEST_F(SetupFileOnDisk, AFileThatCannotBeOpenedIsReportedAndChangesNothing) {
  const std::string before = Block(s);
  tp.backend.PushChars("NOSUCH.DFT\r");
  LoadSetupFile(p);
  EXPECT_EQ(p.state.dos.ReportCode, sys::dos::kFileNotFound);
  EXPECT_EQ(ui::ActivityName(p.state.dos.ReportFunction), "Opening File");
  EXPECT_EQ(Block(s), before);
}

}  // namespace
}  // namespace config

namespace config {
namespace {

TEST_F(SetupFileOnDisk, KeywordLinesOfTheFunctionKeyFileSetTheSettingsForTheRun) {
  // The first line defines a key and the second is its label. MINIHELP 300 is out of range, so the
  // value stays 0. The last line has 11 characters and 250 more, 261 in all; if it were cut at
  // 255, its comment would fall away and MORE would replace LESS.
  tp.tree.File("BV9.SET",
               "ALT-F3 = echo {File}\r\nEcho it\r\nexplode on\r\nMINIHELP 300\r\n"
               "VIEW LESS\r\nVIEW MORE ;" + std::string(250, 'x') + "\r\n");
  exec::LoadFKeyTable(p);
  EXPECT_EQ(s.Explode, 1);
  EXPECT_TRUE(p.toolkit.explode);
  EXPECT_EQ(s.MiniHelp, 0);
  EXPECT_EQ(s.View.str(), "LESS") << "a line over 255 characters is not cut and applied";
  // Index 33 is the entry for ALT-F3, and its label shows that keyword lines can follow a key
  // definition without disturbing it.
  EXPECT_EQ(exec::FKeyLabel(p, 33), "Echo it");
}

}  // namespace
}  // namespace config
