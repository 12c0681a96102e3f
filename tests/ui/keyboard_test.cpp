/*
 * Checks how raw key pairs become the program's key codes, and how command keys, pending keys,
 * redraw requests and aborts use the shared program state. Keys come from a scripted backend, so
 * both what a call returns and what it leaves queued can be checked.
 */
#include <gtest/gtest.h>

#include "base/redraw.h"
#include "calls/dos_call.h"
#include "support/test_program.h"
#include "ui/keyboard.h"

namespace ui {

namespace key = core::key;

namespace {

// One raw key and the code expected for it; lineInput tells whether a text field is being edited,
// which changes the meaning of digits and the full stop.
struct TranslationCase {
  sys::KeyPair pair;
  bool lineInput;
  core::KeyCode expected;
};

TEST(TranslateKey, FollowsTheKeyTable) {
  // Every pair fills one half only: a character with scan 0, or character 0 with a scan code. Thus
  // '8' is Up as a command but stays '8' in a field, while character 3 is PgDn in both.
  const TranslationCase cases[] = {
      {{'8', 0}, false, key::kUp},        {{'8', 0}, true, '8'},
      {{'2', 0}, false, key::kDown},      {{'5', 0}, false, '5'},
      {{'.', 0}, false, key::kDel},       {{'.', 0}, true, '.'},
      {{'0', 0}, false, key::kIns},       {{3, 0}, false, key::kPgDn},
      {{3, 0}, true, key::kPgDn},         {{11, 0}, false, key::kF10},
      {{25, 0}, false, key::kCtrlY},      {{13, 0}, false, key::kEnter},
      {{27, 0}, false, key::kEsc},        {{9, 0}, false, key::kTab},
      {{8, 0}, false, key::kBackspace},   {{'A', 0}, false, 'A'},
      {{0, 0x48}, false, key::kUp},       {{0, 0x3B}, false, key::kF1},
      {{0, 0x44}, false, key::kF10},      {{0, 0x54}, false, key::kShiftF1},
      {{0, 0x5D}, false, 229},            {{0, 0x5E}, false, key::kCtrlF1},
      {{0, 0x68}, false, key::kAltF1},    {{0, 0x71}, false, 209},
      {{0, 0x2D}, false, key::kAltX},     {{0, 0x18}, false, key::kAltO},
      {{0, 0xA0}, false, key::kCtrlW},    {{0, 0x84}, false, key::kCtrlPgUp},
      {{0, 0x76}, false, key::kCtrlPgDn}, {{0, 0x77}, false, key::kCtrlHome},
      {{0, 0x10}, false, key::kNone},     {{0, 0x85}, false, key::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateKey(c.pair, c.lineInput), c.expected)
        << "char " << int(c.pair.ch) << " scan " << int(c.pair.scan) << " line " << c.lineInput;
  }
}

TEST(ReadCommandKey, UpperCasesAndRemembersTheLastKey) {
  testing_support::TestProgram tp;
  tp.p.state.keys.upcase = true;
  tp.backend.PushChars("q");
  EXPECT_EQ(ReadCommandKey(tp.p), 'Q');
  EXPECT_EQ(tp.p.state.keys.LastKey, 'Q');
  EXPECT_TRUE(tp.p.state.keys.NotAborted);
  tp.backend.PushChars("\x1b");
  EXPECT_EQ(ReadCommandKey(tp.p), key::kEsc);
  EXPECT_FALSE(tp.p.state.keys.NotAborted);
}

TEST(ReadCommandKey, PendingKeyIsTakenFirstAndEmptiedToASpace) {
  testing_support::TestProgram tp;
  tp.p.state.keys.PendingKey = 'C';
  tp.backend.PushChars("x");
  EXPECT_EQ(ReadCommandKey(tp.p), 'C');
  EXPECT_EQ(tp.p.state.keys.PendingKey, core::kNoPendingKey);
  // The x is still queued, so the pending key was returned without reading the keyboard.
  EXPECT_EQ(tp.backend.PendingKeys(), 1u);
}

TEST(RequestRedraw, RaisesButNeverLowersExceptToZero) {
  testing_support::TestProgram tp;
  // A reference, so the checks below see each new level.
  auto& level = tp.p.state.core.RedrawLevel;
  core::RequestRedraw(tp.p, 2);
  core::RequestRedraw(tp.p, 1);
  EXPECT_EQ(level, 2);
  core::RequestRedraw(tp.p, 3);
  EXPECT_EQ(level, 3);
  core::RequestRedraw(tp.p, 0);
  EXPECT_EQ(level, 0);
}

TEST(CheckAbort, OnlyEscAbortsAndAnAbortSticksUntilTheNextRead) {
  testing_support::TestProgram tp;
  EXPECT_FALSE(CheckAbort(tp.p));  // no key waiting
  tp.backend.PushChars("\x03");    // Ctrl-C is PgDn, not an abort
  EXPECT_FALSE(CheckAbort(tp.p));
  tp.backend.PushChars("\x1b");
  // The first call reads the Esc; the second finds no key waiting and still reports the abort.
  EXPECT_TRUE(CheckAbort(tp.p));
  EXPECT_TRUE(CheckAbort(tp.p));
}

}  // namespace
}  // namespace ui
