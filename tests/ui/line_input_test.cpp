/*
 * Runs the line editor, the host name editor and the yes/no question on a headless screen, with
 * the keys scripted in advance. A test opens a popup, places the cursor where the field or prompt
 * begins, queues keys and makes the call, which reads them until one ends it. The results show up
 * in four places: the returned text or answer, the key state, the screen row and the keys left
 * unread. Some editor modes are flags set just before a call, and several tests check that the
 * call clears them again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posix/posix_system.h"
#include "support/temp_tree.h"
#include "support/test_program.h"
#include "ui/keyboard.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "support/headless_backend.h"

namespace ui {
namespace {

// BIOS scan codes of the extended keys the editor uses.
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
constexpr uint8_t kScanF10 = 0x44;

// Keys with a character code are queued as strings; those that have only a scan code go through
// PushExtended.
constexpr char kEnter[] = "\r";
constexpr char kEsc[] = "\x1b";
constexpr char kBackspace[] = "\b";
constexpr char kCtrlY[] = "\x19";

// An editor field at column 3 of row 2 of a popup, with upper-casing on as in the program.
struct Editor : testing_support::TestProgram {
  Editor() {
    SetupColours(p);
    p.state.keys.upcase = true;
    OpenPopup(p, window, 10, 5, 40, 4, "Edit");
    // The cursor position at the call is where the field starts, so it must be set after the popup
    // is open and its coordinates apply.
    toolkit.GotoXY(3, 2);
  }
  std::string Edit(const std::string& text, uint8_t width) { return EditLine(p, text, width); }
  void Extended(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) backend.PushExtended(scan);
  }
  // The field as the screen shows it (inner column 3 is screen column 13, row 2 is row 7).
  std::string Shown(int width) const { return Row(7).substr(12, width); }
  PopupWindow window = nullptr;
};

TEST(EditLine, InsertingIntoAFullFieldPushesTheLastCharacterOut) {
  Editor e;
  e.settings.InsertMode = 1;
  // Right moves to position 2; the x goes in there, giving AXBCDE, and the E no longer fits in
  // five columns.
  e.Extended(kScanRight);
  e.backend.PushChars("x");
  e.backend.PushChars(kEnter);
  EXPECT_EQ(e.Edit("ABCDE", 5), "AXBCD");
  EXPECT_EQ(e.Shown(5), "AXBCD");
}

TEST(EditLine, OvertypeAtTheLastPositionStaysThere) {
  Editor e;
  e.settings.InsertMode = 0;
  // Four moves reach position 5. The y replaces E and the cursor cannot go further, so the z
  // replaces the y.
  e.Extended(kScanRight, 4);
  e.backend.PushChars("yz");
  e.backend.PushChars(kEnter);
  EXPECT_EQ(e.Edit("ABCDE", 5), "ABCDZ");
}

TEST(EditLine, BackspaceAndDeleteRemoveCharactersAndPullInBlanks) {
  struct Case {
    const char* keys;  // plain keys after the set-up moves
    int rights;
    const char* start;
    const char* result;
  };
  const Case cases[] = {
      {"\b\r", 0, "ABC", "BC"},  // Backspace at position 1 deletes there
      {"\b\r", 2, "ABC", "AC"},
      {"\x07\r", 1, "ABC", "AC"},  // Ctrl-G is Del
      {"\x19\r", 2, "ABC", ""},    // Ctrl-Y clears
      {"\x19Q\r", 2, "ABC", "Q"},
  };
  for (const auto& c : cases) {
    Editor e;
    // With ABC and two moves the cursor is on C: Backspace takes the B before it. With one move it
    // is on B, which Del removes in place.
    e.Extended(kScanRight, c.rights);
    e.backend.PushChars(c.keys);
    EXPECT_EQ(e.Edit(c.start, 6), c.result) << c.start << " " << c.rights;
  }
}

TEST(EditLine, InitialTextLongerThanTheFieldComesBackCut) {
  Editor e;
  e.backend.PushChars(kEnter);
  EXPECT_EQ(e.Edit("ABCDEFGHIJ", 4), "ABCD");
  EXPECT_EQ(e.Row(7).substr(12, 6), "ABCD  ");  // nothing drawn beyond the field
}

TEST(EditLine, EscReturnsTheEditedTextAsAborted) {
  Editor e;
  e.backend.PushChars("ab");
  e.backend.PushChars(kEsc);
  // Esc does not discard the text, so a caller has to look at NotAborted to tell a cancelled edit
  // from a finished one.
  EXPECT_EQ(e.Edit("", 8), "AB");
  EXPECT_FALSE(e.p.state.keys.NotAborted);
  EXPECT_EQ(e.p.state.keys.LastKey, 27);
  // The flag must be off again after the edit, or later command digits would not be translated to
  // cursor keys.
  EXPECT_FALSE(e.p.state.keys.lineInput);
  EXPECT_FALSE(e.toolkit.CursorVisible());
}

TEST(EditLine, DigitsStayDigitsInsideTheField) {
  Editor e;
  // As commands 8 and 0 are Up and Ins and the full stop is Del; inside a field all three are
  // plain text.
  e.backend.PushChars("8.0");
  e.backend.PushChars(kEnter);
  EXPECT_EQ(e.Edit("", 8), "8.0");
  EXPECT_TRUE(e.p.state.keys.NotAborted);
}

TEST(EditLine, InsTogglesInsertModeBeyondTheCall) {
  Editor e;
  e.settings.InsertMode = 1;
  e.Extended(kScanIns);
  e.backend.PushChars("Z");
  e.backend.PushChars(kEnter);
  // Ins switched to overtyping, so Z replaces A; with inserting still on the result would be ZABC.
  EXPECT_EQ(e.Edit("ABC", 6), "ZBC");
  EXPECT_EQ(e.settings.InsertMode, 0);
}

TEST(EditLine, EndsOnTheEndingKeysAndIgnoresOthers) {
  struct Case {
    sys::KeyPair key;
    core::KeyCode lastKey;
  };
  const Case ending[] = {
      {{'\r', 0}, core::key::kEnter},    {{'\t', 0}, core::key::kTab},
      {{0, 0x3B}, core::key::kF1},       {{0, 0x43}, core::key::kF9},
      {{0, 0x48}, core::key::kUp},       {{0, 0x51}, core::key::kPgDn},
      {{3, 0}, core::key::kPgDn},        {{0, kScanHome}, core::key::kHome},
      {{0, kScanEnd}, core::key::kEnd},  {{0, 0x77}, core::key::kCtrlHome},
      {{23, 0}, core::key::kCtrlW},      {{26, 0}, core::key::kCtrlZ},
      {{0, 0x68}, core::key::kAltF1},    {{0, 0x5D}, 229},
  };
  for (const auto& c : ending) {
    Editor e;
    e.backend.PushChars("a");
    e.backend.PushKey(c.key);
    e.backend.PushChars("b\r");
    EXPECT_EQ(e.Edit("", 8), "A") << int(c.lastKey);
    EXPECT_EQ(e.p.state.keys.LastKey, c.lastKey);
    // The b and the Enter after it are still queued, so the edit ended at the key under test and
    // read nothing more.
    EXPECT_EQ(e.backend.PendingKeys(), 2u);
  }
  Editor e;
  // None of these three keys ends the edit or enters text, so the q that follows is still taken.
  e.Extended(kScanF10);
  e.backend.PushKey({0, 0x2D});  // Alt-X
  e.backend.PushKey({0, 0x85});  // untranslated
  e.backend.PushChars("q\r");
  EXPECT_EQ(e.Edit("", 8), "Q");
}

TEST(EditLine, HomeAndEndMoveInHomeEndModeWhichIsClearedAfterwards) {
  Editor e;
  // Without this flag Home and End end the edit, as the cases above show; with it they move to the
  // start and to the end of the text.
  e.p.state.ui.homeEndMode = true;
  e.Extended(kScanHome);
  e.backend.PushChars("X");
  e.Extended(kScanEnd);
  e.backend.PushChars("Y\r");
  EXPECT_EQ(e.Edit("AB", 8), "XABY");
  EXPECT_FALSE(e.p.state.ui.homeEndMode);
}

TEST(EditLine, StartAtEndBeginsAfterTheText) {
  Editor e;
  e.p.state.ui.startAtEnd = true;
  e.backend.PushChars("c\r");
  // The blanks inside the text count as part of it: the end is after D, at position 6, and not
  // after AB.
  EXPECT_EQ(e.Edit("AB  D", 8), "AB  DC");
  EXPECT_FALSE(e.p.state.ui.startAtEnd);
}

TEST(EditLine, CursorMovesWithinTheFieldAndEndsAtItsStart) {
  Editor e;
  // Three moves right and one left leave the cursor on C. Ctrl-F takes it past C for the "!", and
  // Ctrl-A back to position 1, where "<" is inserted.
  e.Extended(kScanRight, 3);
  e.Extended(kScanLeft);
  e.backend.PushKey({6, 0});  // Ctrl-F: end of text
  e.backend.PushChars("!");
  e.backend.PushKey({1, 0});  // Ctrl-A: start of field
  e.backend.PushChars("<\r");
  EXPECT_EQ(e.Edit("ABC", 8), "<ABC!");
  // Column 3 is where the field began; the cursor is put back there however far the editing moved
  // it.
  EXPECT_EQ(e.toolkit.WhereX(), 3);
  EXPECT_EQ(e.Shown(8), "<ABC!   ");
}

TEST(EditLine, FixedFieldSkipsTheSeparatorsAndNeverDeletes) {
  struct Case {
    int rights;
    int lefts;
    const char* typed;
    const char* result;
  };
  const Case cases[] = {
      {2, 0, "9", "12-94-56"},   // Right from 2 lands on 4
      {2, 1, "7", "17-34-56"},   // Left from 4 lands on 2
      {3, 0, "01", "12-30-16"},  // a digit at 5 moves the cursor to 7
  };
  // The separators of 12-34-56 are at positions 3 and 6. In the last case three moves go 1, 2, 4,
  // 5; the 0 replaces the 4, the cursor skips to 7 and the 1 replaces the 5, giving 12-30-16.
  for (const auto& c : cases) {
    Editor e;
    e.p.state.ui.fixedField = true;
    e.settings.InsertMode = 0;
    e.Extended(kScanRight, c.rights);
    e.Extended(kScanLeft, c.lefts);
    e.backend.PushChars(c.typed);
    e.backend.PushChars(kEnter);
    EXPECT_EQ(e.Edit("12-34-56", 8), c.result) << c.typed;
  }
  Editor e;
  e.p.state.ui.fixedField = true;
  e.settings.InsertMode = 0;
  e.Extended(kScanRight, 3);
  e.backend.PushChars(kBackspace);  // only moves left, to 4
  e.Extended(kScanDel);
  e.Extended(kScanIns);
  // Del and Ins had no effect, so the 8 replaces the 3 at position 4 and the overtype setting is
  // unchanged.
  e.backend.PushChars("8\r");
  EXPECT_EQ(e.Edit("12-34-56", 8), "12-84-56");
  EXPECT_EQ(e.settings.InsertMode, 0);
}

struct Question : testing_support::TestProgram {
  Question() {
    SetupColours(p);
    p.state.keys.upcase = true;
    OpenPopup(p, window, 10, 5, 40, 3, "Ask");
    toolkit.GotoXY(1, 2);
  }
  PopupWindow window = nullptr;
};

TEST(AskYesNo, AnswersYNOrEscAndBlanksThePopupAfterAPause) {
  struct Case {
    const char* keys;
    uint8_t answer;
  };
  const Case cases[] = {
      {"y", 'Y'}, {"T", 'Y'}, {"n", 'N'}, {"\x1b", 27}, {"x5\ry", 'Y'},
  };
  // T counts as yes and is returned as Y. In the last case x, 5 and Enter are read and ignored
  // until the y arrives.
  for (const auto& c : cases) {
    Question q;
    q.backend.PushChars(c.keys);
    // The headless clock moves on without real waiting, so the pause can be measured exactly and
    // costs no time.
    const uint64_t before = q.backend.clockMs;
    EXPECT_EQ(AskYesNo(q.p, " Delete|File"), c.answer) << c.keys;
    EXPECT_EQ(q.backend.PendingKeys(), 0u);
    EXPECT_GE(q.backend.clockMs - before, 200u);
    EXPECT_EQ(q.Row(7).substr(10, 39), std::string(39, ' '));
    // Only the prompt's row is blanked; the popup stays open, and closing it is left to the
    // caller.
    EXPECT_EQ(q.toolkit.Top(), q.window);
  }
}

// Keeps every screen presented, to see what a prompt showed before it was cleared.
struct CapturingBackend : tk::HeadlessBackend {
  CapturingBackend() : HeadlessBackend(80, 25) {}
  void Present(const tk::Screen& screen, int col, int row, bool visible) override {
    // The screen is copied, because the same object is drawn over after this call.
    frames.push_back(screen);
    HeadlessBackend::Present(screen, col, row, visible);
  }
  std::vector<tk::Screen> frames;
};

TEST(AskYesNo, ShowsThePromptWithTheQuestionAndTheAnswerBeforeThePause) {
  testing_support::BasicTestProgram<CapturingBackend> tp;
  CapturingBackend& backend = tp.backend;
  Program& p = tp.p;
  p.state.core.ColourFlag = true;
  tp.settings.SubDimColor = 0x1E;
  tp.settings.SubHiColor = 0x1F;
  SetupColours(p);
  p.state.keys.upcase = true;
  PopupWindow window = nullptr;
  OpenPopup(p, window, 10, 5, 40, 3, "Ask");
  tp.toolkit.GotoXY(1, 2);
  for (const char* keys : {"t", "\x1b"}) {
    // Drops the frames of the set-up and of the previous round, so the last one left comes from
    // this question.
    backend.frames.clear();
    backend.PushChars(keys);
    AskYesNo(p, " Delete|File");
    ASSERT_FALSE(backend.frames.empty());
    const tk::Screen& before = backend.frames.back();  // presented by the pause
    std::string row;
    // Columns 11 to 32 hold 22 characters: 20 of prompt, the answer at column 31 and a blank. The
    // bar in the prompt text shows as a blank and starts the highlighted part.
    for (int col = 11; col <= 32; ++col) row += static_cast<char>(before.at(col, 7).ch);
    // Esc is shown as N here, although the call itself returns 27 for it.
    const char answer = keys[0] == 't' ? 'Y' : 'N';
    EXPECT_EQ(row, std::string(" Delete File? (Y/N) ") + answer + " ");
    EXPECT_EQ(before.at(12, 7).attr, 0x1E);  // "Delete"
    EXPECT_EQ(before.at(19, 7).attr, 0x1F);  // "File? (Y/N) " stays highlighted
    EXPECT_EQ(before.at(31, 7).attr, 0x1F);  // the answer in the prompt's final colour
    // The question moved the cursor, so it goes back to where the next prompt must begin.
    tp.toolkit.GotoXY(1, 2);
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(EditLine, ATextLongerThanTheFieldScrollsInItUpToItsCapacity) {
  Editor e;
  const std::string path = "C:\\A LONG DIRECTORY NAME\\AND ANOTHER ONE\\BACKUP";
  e.backend.PushChars(path + kEnter);
  EXPECT_EQ(EditLine(e.p, "", 10, 80), path);
  // Back at its start when it ends, as any field, and never drawn past its width.
  EXPECT_EQ(e.Shown(11), "C:\\A LONG  ");
  e.backend.PushChars(std::string(90, 'X') + kEnter);
  EXPECT_EQ(EditLine(e.p, "", 10, 80), std::string(80, 'X'));
  // The editing keys over the hidden part: to the end, back over the last word, retyped.
  e.backend.PushChars(std::string("\x06") + "\b\b\b\b\b\bNEW" + kEnter);
  // Six Backspaces take away BACKUP but leave the backslash before it, so NEW becomes the last
  // part of the path.
  EXPECT_EQ(EditLine(e.p, path, 10, 80), "C:\\A LONG DIRECTORY NAME\\AND ANOTHER ONE\\NEW");
  // Ctrl-Y clears all of it; without a capacity the field is as wide as it shows.
  e.backend.PushChars(std::string(kCtrlY) + kEnter);
  EXPECT_EQ(EditLine(e.p, path, 10, 80), "");
  e.backend.PushChars(kEnter);
  // The ten columns hold the text up to the blank after LONG, and that trailing blank is not
  // returned, which leaves nine characters.
  EXPECT_EQ(EditLine(e.p, path, 10), "C:\\A LONG");
}

TEST(EditLine, APathFieldKeepsTheCaseOfAHostPathOnly) {
  const struct {
    std::string typed, result;
  } cases[] = {
      {"c:\\work\\*.pas", "C:\\WORK\\*.PAS"}, {"/tmp/x/Backup", "/tmp/x/Backup"},
      {"~/work", "~/work"},                   {"../notes", "../notes"},
      {"./Mixed Case", "./Mixed Case"},       {"work/x", "WORK/X"},
  };
  // Case is kept only for text that starts as a host path, with /, ~, ./ or ../ in these cases; a
  // slash further on, as in work/x, is not enough.
  for (const auto& c : cases) {
    Editor e;
    e.p.state.ui.hostPathField = true;
    e.backend.PushChars(c.typed + kEnter);
    EXPECT_EQ(EditLine(e.p, "", 30, 80), c.result) << c.typed;
    EXPECT_TRUE(e.p.state.keys.upcase);
  }
}

TEST(EditHostName, GivesBackEveryByteItWasNotToldToChange) {
  const std::string names[] = {
      "My Report (final).txt", "r\xc3\xa9sum\xc3\xa9.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt",
      "bad\xff\xfe.txt", "\xf0\x9f\x93\x81 box", "\xc0\xaf overlong", std::string(255, 'n'),
  };
  // Some of these names are not valid UTF-8 and one has 255 bytes in a field of 20, so neither
  // decoding nor the field width may alter the result.
  for (const std::string& name : names) {
    Editor e;
    e.backend.PushChars(kEnter);
    EXPECT_EQ(EditHostName(e.p, name, 20), name);
    EXPECT_FALSE(e.p.state.ui.lineEdited);
  }
}

TEST(EditHostName, ShowsOneCellACharacterAndTypesInTheCaseTyped) {
  Editor e;
  e.backend.PushChars(std::string("\x06") + "ab\x82" + kEnter);
  // Byte 0x82 is é in code page 437 and comes back as its UTF-8 form, C3 A9. The typed a and b
  // stay in lower case although upper-casing is on.
  EXPECT_EQ(EditHostName(e.p, "\xe6\x97\xa5 \xc3\xa9", 8), "\xe6\x97\xa5 \xc3\xa9" "ab\xc3\xa9");
  // A character code page 437 lacks stands in; one it has shows as itself.
  EXPECT_EQ(e.Shown(8), "\xfe \x82" "ab\x82  ");
  EXPECT_TRUE(e.p.state.keys.upcase);
}

TEST(EditHostName, TakesACharacterTheCodePageLacksAsTheTerminalSentIt) {
  Editor e;
  sys::KeyPair cyrillic;
  // The key carries its character as Unicode text; U+0414 is the two bytes D0 94 in UTF-8, which
  // is what the result starts with.
  cyrillic.text = U'\u0414';
  e.backend.PushKey(cyrillic);
  e.backend.PushChars(kEnter);
  EXPECT_EQ(EditHostName(e.p, ".txt", 8), "\xd0\x94.txt");
  // Outside a host name such a key types nothing.
  e.backend.PushKey(cyrillic);
  e.backend.PushChars(std::string("a") + kEnter);
  EXPECT_EQ(e.Edit("", 8), "A");
}

}  // namespace
}  // namespace ui
