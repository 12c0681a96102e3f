/*
 * Runs the setup menu on queued keystrokes and checks where a choice lands: in the stored
 * settings, in the live toolkit or program state, and in the restart request. The keys for a
 * SetupMenu run have to carry their own way out, so they end in Esc, once for each level still
 * open. The question and palette functions are also called directly on a local value, which they
 * change through the reference they are given.
 */
#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "exec/fkey_table.h"
#include "support/test_program.h"

namespace setup {
namespace {

constexpr uint8_t kRight = 0x4D, kLeft = 0x4B, kUp = 0x48, kDown = 0x50;

struct SetupMenuTest : ::testing::Test {
  void SetUp() override {
    tp.BuildMainScreen();
    tp.system.ChangeDirectory("C:\\");
  }
  testing_support::TestProgram tp;
  Program& p = tp.p;
  config::Settings& s = tp.settings;
};

TEST_F(SetupMenuTest, ATogglePutBackAsItWasNeedsNoRestart) {
  // A opens the question and Y turns the flag over, from 0 to 1 and then back to 0. The restart
  // therefore depends on where the flag ends up, not on its having been touched.
  tp.backend.PushChars("AYAY\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.Explode, 0);
  EXPECT_FALSE(p.toolkit.explode);
  EXPECT_FALSE(p.state.core.restartRequested);
}

TEST_F(SetupMenuTest, ATurnedWindowEffectIsLiveAtOnceAndRestartsTheScreen) {
  tp.backend.PushChars("A");
  tp.backend.PushChars("Y\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.Explode, 1);
  EXPECT_TRUE(p.toolkit.explode);
  EXPECT_TRUE(p.state.core.restartRequested);
}

TEST_F(SetupMenuTest, TheToggleQuestionOffersTheOtherStateAndNoKeepsTheFlag) {
  tp.backend.PushChars("KN\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.Novice, 0);
  s.Novice = 1;
  uint8_t flag = 1;
  tp.backend.PushChars("Y");
  AskToggle(p, "NOVICE MODE", flag);
  EXPECT_EQ(flag, 0);
}

TEST_F(SetupMenuTest, AnEscapeInsideAQuestionLeavesTheMenuOpen) {
  // Esc answers the toggle question; the menu then still takes B.
  tp.backend.PushChars("A\x1b" "BY\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.Explode, 0);
  EXPECT_EQ(s.Shadow, 0);
  EXPECT_FALSE(p.toolkit.shadow);
}

TEST_F(SetupMenuTest, TheDelayFieldTakesTwoDigitsAndTextThatIsNoNumberGivesZero) {
  uint8_t value = 12;
  // Ctrl-Y (\x19) empties the field, so 7 replaces the old 12. The literal is split because 7 is a
  // hex digit and would otherwise be read as part of the escape.
  tp.backend.PushChars("\x19" "7\r");
  AskNumber(p, "EXPLODE DELAY", value);
  EXPECT_EQ(value, 7);
  // The field holds two characters, so the third 9 is dropped.
  tp.backend.PushChars("\x19" "999\r");
  AskNumber(p, "EXPLODE DELAY", value);
  EXPECT_EQ(value, 99);
  tp.backend.PushChars("D\x19" "x\x1b" "\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.ExplodeDelay, 0);
  EXPECT_EQ(p.toolkit.explodeDelay, 0);
  EXPECT_FALSE(p.state.core.restartRequested);
}

TEST_F(SetupMenuTest, ProgramNamesAreTakenAsEditedAlsoWhenLeftWithEscape) {
  // The patch field is emptied and left with Esc, and the empty text is still taken.
  tp.backend.PushChars("G\x19" "JOE\r" "I\x19\x1b" "\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.Editor.str(), "JOE");
  EXPECT_EQ(s.Patch.str(), "");
}

TEST_F(SetupMenuTest, ANewEditorOrViewerIsWhatEAndVRunNext) {
  // The table is loaded while the old programs are still set, so the rules found below show that
  // the menu's change reached it.
  exec::LoadFKeyTable(p);
  tp.backend.PushChars("G\x19" "VI\r" "H\x19" "LESS\r" "\x1b");
  SetupMenu(p);
  EXPECT_EQ(exec::FindRule(p, "A.TXT", "EDIT"), " VI {File}");
  EXPECT_EQ(exec::FindRule(p, "A.TXT", "VIEW"), " LESS {File}");
  // The built-in run rules stay first.
  EXPECT_EQ(exec::FindRule(p, "A.BAT", "RUN"), "{File}");
}

TEST_F(SetupMenuTest, TheTempPathBecomesTheWorkingTemporaryDirectory) {
  tp.backend.PushChars("JC:\\TMP\r\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.TempPath.str(), "C:\\TMP");
  EXPECT_EQ(p.state.core.WorkingTempDir, "C:\\TMP");
}

TEST_F(SetupMenuTest, NoviceModeWithholdsOverwriteModeOne) {
  s.Novice = 1;
  tp.backend.PushChars("1");
  OverwriteModeMenu(p);
  // Novice mode refuses the 1. The setting holds the digit as a character, not as a number.
  EXPECT_EQ(s.Overwrite, '2');
  tp.backend.PushChars("3");
  OverwriteModeMenu(p);
  EXPECT_EQ(s.Overwrite, '3');
  s.Novice = 0;
  tp.backend.PushChars("1");
  OverwriteModeMenu(p);
  EXPECT_EQ(s.Overwrite, '1');
}

TEST_F(SetupMenuTest, AColourTakenOnItsStartingCellOrLeftWithEscapeStaysAndNeedsNoRestart) {
  tp.backend.PushChars("LA");
  tp.backend.PushChars("\r");
  tp.backend.PushChars("B");
  tp.backend.PushExtended(kRight);
  tp.backend.PushExtended(kDown);
  // The first Esc leaves the palette without taking the cell moved to; the next two close the
  // colour menu and the setup menu.
  tp.backend.PushChars("\x1b\x1b\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.MainBorderColor, 0x12);
  EXPECT_EQ(s.MainDimColor, 0x17);
  EXPECT_FALSE(p.state.core.restartRequested);
}

TEST_F(SetupMenuTest, TheArrowsWalkThePaletteRoundAndEnterTakesTheColour) {
  uint8_t colour = 0x17;  // white on blue
  // The low four bits are the foreground and the bits above them the background. The value goes
  // 0x17, 0x18, 0x08, 0x78, 0x77, 0x76.
  tp.backend.PushExtended(kRight);  // 0x18
  tp.backend.PushExtended(kUp);     // background 0
  tp.backend.PushExtended(kUp);     // background 7, round the top
  tp.backend.PushExtended(kLeft);
  tp.backend.PushExtended(kLeft);   // foreground 6
  tp.backend.PushChars("\r");
  ChooseColor(p, colour);
  EXPECT_EQ(colour, 0x76);

  // The foreground wraps within its own four bits with no carry into the background, so 0x0F goes
  // to 0x00 and not to 0x10.
  colour = 0x0F;
  tp.backend.PushExtended(kRight);  // foreground 0, round the right edge
  tp.backend.PushChars("\r");
  ChooseColor(p, colour);
  EXPECT_EQ(colour, 0x00);
}

TEST_F(SetupMenuTest, AChangedColourRestartsTheScreen) {
  tp.backend.PushChars("LG");
  // Down raises the background by one, so the 0x6E expected below means the colour stood at 0x5E.
  tp.backend.PushExtended(kDown);
  tp.backend.PushChars("\r\x1b\x1b");
  SetupMenu(p);
  EXPECT_EQ(s.HeaderColor, 0x6E);
  EXPECT_TRUE(p.state.core.restartRequested);
}

TEST_F(SetupMenuTest, LoadFromFileAlwaysRestarts) {
  tp.backend.PushChars("P\x1b\x1b");
  SetupMenu(p);
  EXPECT_TRUE(p.state.core.restartRequested);
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// Every toggle of the menu turns its own flag over; only those the screen shows restart it.
TEST_F(SetupMenuTest, EachToggleKeyTurnsItsFlagAndRestartsOnlyForTheScreen) {
  struct Case {
    char key;
    uint8_t config::Settings::*field;
    bool restarts;
  };
  const Case cases[] = {
      {'A', &config::Settings::Explode, true},   {'B', &config::Settings::Shadow, true},
      {'C', &config::Settings::Sound, true},     {'E', &config::Settings::MonoOnly, false},
      {'F', &config::Settings::Snow, false},     {'K', &config::Settings::Novice, false},
      {'N', &config::Settings::EgaMode, true},   {'R', &config::Settings::Resident, false},
  };
  for (const Case& c : cases) {
    const uint8_t before = s.*c.field;
    // The cases share one program, so a request left by an earlier case is cleared here, and the
    // flag is put back at the end of the round.
    p.state.core.restartRequested = false;
    tp.backend.PushChars(std::string(1, c.key) + "Y\x1b");
    SetupMenu(p);
    EXPECT_NE(s.*c.field, before) << c.key;
    EXPECT_EQ(p.state.core.restartRequested, c.restarts) << c.key;
    s.*c.field = before;
  }
  EXPECT_EQ(p.toolkit.snow, false) << "F changes the stored flag only";
}

}  // namespace
}  // namespace setup
