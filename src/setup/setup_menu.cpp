#include "setup/setup_menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "config/program_file.h"
#include "base/settings.h"
#include "config/setup_file.h"
#include "ui/keyboard.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "exec/fkey_table.h"
#include "exec/launcher.h"
#include "exec/templates.h"
#include "nav/navigation.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "view/viewer.h"

namespace setup {
namespace {

namespace key = core::key;
using config::Settings;

constexpr int kQuestionRow = 16;
constexpr int kEchoDelayMs = 400;

constexpr std::array<std::string_view, 7> kMenuLines = {
    "|  A|Explode        |B|Shadow        |C|Sound",
    "|  D|Delay          |E|Mono Only     |F|Snow",
    "|  G|Editor         |H|View          |I|Patch",
    "|  J|TempPath       |K|Novice        |L|Colors",
    "|  M|FunKeys        |N|Ega Mode      |O|Overwrite",
    "|  P|Load from File |Q|Save to File  |R|Execute Mode",
    "|  S|Save to BV9",
};
constexpr std::string_view kSelectLine = "| Select:                             F1|Help";

constexpr std::array<std::string_view, 7> kColourLines = {
    "|   A|Main Border", "|   B|Main Dim",     "|   C|Main HiLite", "|   D|Popup Border",
    "|   E|Popup Dim",   "|   F|Popup HiLite", "|   G|Inverse",
};
// Must keep the order of kColourLines, since SetColorsMenu indexes by letter: 'A' gives element 0
// and 'G' element 6.
constexpr std::array<uint8_t Settings::*, 7> kColourFields = {
    &Settings::MainBorderColor, &Settings::MainDimColor, &Settings::MainHiColor,
    &Settings::SubBorderColor,  &Settings::SubDimColor,  &Settings::SubHiColor,
    &Settings::HeaderColor,
};

// Code page 437 glyphs of the palette.
namespace glyph {
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kCurrent = '\xFE';  // small square
constexpr char kOther = '\x04';    // diamond
constexpr char kCursor = '\x0F';   // sun
}  // namespace glyph

constexpr int kPaletteRows = 8;     // the backgrounds without blink
constexpr int kPaletteColumns = 16;
constexpr int kPaletteInnerWidth = 18;

// What a restart would show differently: the window effects, the screen mode, the colours.
bool NeedsNewScreen(const Settings& before, const Settings& now) {
  // Only the first and last values count: an option turned off and on again asks for no restart.
  // The editor, the explode delay and novice mode are not compared, so changing them alone does
  // not cause one.
  if (before.Explode != now.Explode || before.Shadow != now.Shadow || before.Sound != now.Sound ||
      before.EgaMode != now.EgaMode) {
    return true;
  }
  return std::any_of(kColourFields.begin(), kColourFields.end(),
                     [&](uint8_t Settings::*field) { return before.*field != now.*field; });
}

// One setup command; returns true when it needs a restart whatever changed.
struct MenuCommand {
  core::KeyCode key;
  bool (*run)(Program&);
};

// Renews the toolkit's copy after the question whatever the answer was, so the running screen
// follows the setting without a restart.
bool ToggleWithLive(Program& p, std::string_view name, uint8_t Settings::*field,
                    bool tk::Toolkit::*live) {
  AskToggle(p, name, p.settings.*field);
  p.toolkit.*live = p.settings.*field != 0;
  return false;
}

bool Toggle(Program& p, std::string_view name, uint8_t Settings::*field) {
  AskToggle(p, name, p.settings.*field);
  return false;
}

// N is deduced from the member pointer, so fields of different capacity can share this code.
template <std::size_t N>
bool ProgramName(Program& p, std::string_view prompt, config::PString<N> Settings::*field) {
  std::string text = (p.settings.*field).str();
  AskProgramName(p, prompt, text);
  (p.settings.*field).set(text);
  // E and V run the new program from now on, not only after the next start.
  exec::RenewBuiltInRules(p);
  return false;
}

bool TempPathCommand(Program& p) {
  std::string text = p.settings.TempPath.str();
  // When the prompt returns false the setting stays as it was, and the working directory below is
  // set again from the old path.
  if (nav::BottomInput(p, "Enter Path for Temporary Files", text)) {
    p.settings.TempPath.set(text);
  }
  const std::string temp = p.settings.TempPath.str();
  // An empty path means the current directory, as at start-up.
  p.state.core.WorkingTempDir = temp.empty() ? "." : temp;
  return false;
}

bool DelayCommand(Program& p) {
  AskNumber(p, "EXPLODE DELAY", p.settings.ExplodeDelay);
  p.toolkit.explodeDelay = p.settings.ExplodeDelay;
  return false;
}

// M has no entry because it ends the menu and is handled in SetupMenu itself. P alone returns
// true, so loading a file leads to a restart even if the screen settings came out the same.
const std::array<MenuCommand, 18> kCommands = {{
    {'A', [](Program& p) { return ToggleWithLive(p, "EXPLODE", &Settings::Explode, &tk::Toolkit::explode); }},
    {'B', [](Program& p) { return ToggleWithLive(p, "SHADOW", &Settings::Shadow, &tk::Toolkit::shadow); }},
    {'C', [](Program& p) { return ToggleWithLive(p, "SOUND", &Settings::Sound, &tk::Toolkit::sound); }},
    {'D', DelayCommand},
    {'E', [](Program& p) { return Toggle(p, "FORCE MONO ONLY", &Settings::MonoOnly); }},
    {'F', [](Program& p) { return Toggle(p, "SNOW CHECKING", &Settings::Snow); }},
    {'G', [](Program& p) { return ProgramName(p, "Enter Name of your Editor", &Settings::Editor); }},
    {'H', [](Program& p) { return ProgramName(p, "Enter Name of your View Program", &Settings::View); }},
    {'I', [](Program& p) { return ProgramName(p, "Enter Name of your File Patch Program", &Settings::Patch); }},
    {'J', TempPathCommand},
    {'K', [](Program& p) { return Toggle(p, "NOVICE MODE", &Settings::Novice); }},
    {'L', [](Program& p) { SetColorsMenu(p); return false; }},
    {'N', [](Program& p) { return Toggle(p, "43/50 LINE MODE", &Settings::EgaMode); }},
    {'O', [](Program& p) { OverwriteModeMenu(p); return false; }},
    {'P', [](Program& p) { config::LoadSetupFile(p); return true; }},
    {'Q', [](Program& p) { config::SaveSetupFile(p); return false; }},
    {'R', [](Program& p) { return Toggle(p, "BV9 RESIDENT", &Settings::Resident); }},
    {'S', [](Program& p) { config::SaveSetupToProgramFile(p); return false; }},
}};

const MenuCommand* FindCommand(core::KeyCode k) {
  for (const MenuCommand& c : kCommands) {
    if (c.key == k) return &c;
  }
  return nullptr;
}

// The popup handle ends with this function; SetupMenu closes the popup through ClosePopup, which
// takes none. The cursor position set last is the one SetupMenu goes back to after each command.
void OpenSetupPopup(Program& p) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 14, 5, 53, 11, "Change BV9 Setup");
  p.toolkit.WriteLn();
  for (std::size_t i = 0; i + 1 < kMenuLines.size(); ++i) ui::HiWriteLn(p, kMenuLines[i]);
  ui::HiWritePara(p, kMenuLines.back());
  ui::HiWrite(p, kSelectLine);
  p.toolkit.GotoXY(10, 10);
}

// Text that is empty or holds anything but digits counts as 0, so "-5" gives 0. The length is up
// to the caller, since std::stoi throws once the number exceeds an int; AskNumber asks for two
// characters.
int DecimalValue(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return 0;
  }
  return std::stoi(text);
}

// M: the editor on BV9.SET where the function keys are read from; the restart reads it again.
void EditFunctionKeyFile(Program& p) {
  const std::string file = exec::FindProgram(p, exec::kFKeyFileName);
  std::string command = exec::EditorCommand(p);
  if (!file.empty()) command += " " + exec::ShellQuote(file);
  exec::RunCommand(p, command);
}

}  // namespace

void SetupMenu(Program& p) {
  const Settings before = p.settings;
  bool restart = false;
  bool editKeys = false;
  OpenSetupPopup(p);
  for (;;) {
    const core::KeyCode k = ui::ReadPromptKey(p);
    if (k == key::kEsc) break;
    if (k == 'M') {
      editKeys = true;
      break;
    }
    if (k == key::kF1) {
      view::ShowHelpTopic(p, view::HelpTopic::kSetup);
    } else if (const MenuCommand* c = FindCommand(k)) {
      restart = c->run(p) || restart;
    } else {
      continue;
    }
    // An Esc inside a question must not close the menu.
    p.state.keys.LastKey = key::kSpace;
    p.toolkit.GotoXY(10, 10);
  }
  ui::ClosePopup(p);
  if (editKeys) {
    EditFunctionKeyFile(p);
    restart = true;
  }
  if (restart || NeedsNewScreen(before, p.settings)) p.state.core.restartRequested = true;
}

// Only 'Y' flips the flag; other answers keep it. A nonzero value counts as on, and switching on
// stores 1.
void AskToggle(Program& p, std::string_view name, uint8_t& flag) {
  const std::string question =
      "| Turn " + std::string(name) + (flag != 0 ? " Off" : " On");
  const int length = static_cast<int>(question.size());
  ui::PopupWindow popup = nullptr;
  // On an 80-column screen, questions of 17 characters or more keep column plus width at 75: a
  // length of 18 gives column 47 and width 28, one of 20 gives column 45 and width 30.
  ui::OpenPopup(p, popup, std::min(48, p.toolkit.Cols() - 15 - length), kQuestionRow,
                length + 10, 2, "");
  const uint8_t answer = ui::AskYesNo(p, question);
  ui::ClosePopup(p);
  if (answer == 'Y') flag = flag != 0 ? 0 : 1;
}

void AskNumber(Program& p, std::string_view name, uint8_t& value) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 48, kQuestionRow, static_cast<int>(name.size()) + 7, 2, "");
  ui::HiWrite(p, "| " + std::string(name) + ": ");
  const std::string text = ui::EditLine(p, std::to_string(value), 2);
  ui::ClosePopup(p);
  // Two digits give at most 99, which fits the byte; an emptied field gives 0.
  value = static_cast<uint8_t>(DecimalValue(text));
}

void AskProgramName(Program& p, std::string_view prompt, std::string& text) {
  config::AskFileName(p, prompt, text);
}

void OverwriteModeMenu(Program& p) {
  const bool novice = p.settings.Novice != 0;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 44, kQuestionRow, novice ? 26 : 28, 2, "");
  ui::HiWrite(p, "| Overwrite Mode (");
  if (!novice) ui::HiWrite(p, "|1,");
  ui::HiWrite(p, "|2,3): " + std::string(1, p.settings.Overwrite));
  tk::Toolkit& t = p.toolkit;
  t.GotoXY(t.WhereX() - 1, t.WhereY());
  const core::KeyCode k = ui::ReadPromptKey(p);
  namespace mode = config::overwrite;
  if (k == mode::kNewer || k == mode::kAlways || (k == mode::kNever && !novice)) {
    p.settings.Overwrite = static_cast<char>(k);
    t.Write(std::string(1, static_cast<char>(k)));
    t.Delay(kEchoDelayMs);
  }
  ui::ClosePopup(p);
}

void SetColorsMenu(Program& p) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 11, 11, 23, 11, "Set Colors");
  tk::Toolkit& t = p.toolkit;
  t.WriteLn();
  for (std::size_t i = 0; i + 1 < kColourLines.size(); ++i) ui::HiWriteLn(p, kColourLines[i]);
  ui::HiWritePara(p, kColourLines.back());
  ui::HiWrite(p, "|  Select: ");
  const int echoCol = t.WhereX();
  const int echoRow = t.WhereY();
  for (;;) {
    const core::KeyCode k = ui::ReadPromptKey(p);
    if (k == key::kEsc) break;
    t.WriteAt(echoCol, echoRow, std::string(1, static_cast<char>(k < 128 ? k : ' ')),
              p.state.ui.live.subHi);
    if (k >= 'A' && k <= 'G') {
      ChooseColor(p, p.settings.*kColourFields[k - 'A']);
      ui::SelectWindow(p, popup);
    }
    t.WriteAt(echoCol, echoRow, " ", p.state.ui.live.subDim);
    t.GotoXY(echoCol, echoRow);
    // The new colour shows in every popup opened from now on.
    ui::SetupColours(p);
    p.state.ui.currentQuad = p.state.ui.popupQuad;
    p.state.keys.LastKey = key::kSpace;
  }
  ui::ClosePopup(p);
}

void ChooseColor(Program& p, uint8_t& colour) {
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 47, 11, 23, 11, "Colors");
  tk::Toolkit& t = p.toolkit;
  const std::string inner(kPaletteInnerWidth, glyph::kHorizontal);
  ui::HiWriteLn(p, std::string("| ") + glyph::kTopLeft + inner + glyph::kTopRight);
  for (int i = 0; i < kPaletteRows; ++i) {
    ui::HiWriteLn(p, std::string("| ") + glyph::kVertical +
                         std::string(kPaletteInnerWidth, ' ') + glyph::kVertical);
  }
  ui::HiWrite(p, std::string("| ") + glyph::kBottomLeft + inner + glyph::kBottomRight);

  const int startFore = colour & 0x0F;
  // A blinking background has no row of its own; the cursor starts on its steady twin.
  const int startBack = (colour >> 4) & (kPaletteRows - 1);
  auto cell = [](int fore, int back) { return static_cast<uint8_t>(fore + 16 * back); };
  auto glyphAt = [&](int fore, int back) {
    return std::string(1, fore == startFore && back == startBack ? glyph::kCurrent : glyph::kOther);
  };
  for (int back = 0; back < kPaletteRows; ++back) {
    for (int fore = 0; fore < kPaletteColumns; ++fore) {
      t.WriteAt(fore + 4, back + 2, glyphAt(fore, back), cell(fore, back));
    }
  }

  int fore = startFore;
  int back = startBack;
  core::KeyCode k;
  do {
    t.WriteAt(fore + 4, back + 2, std::string(1, glyph::kCursor), cell(fore, back));
    t.GotoXY(fore + 4, back + 2);
    k = ui::ReadCommandKey(p);
    t.WriteAt(fore + 4, back + 2, glyphAt(fore, back), cell(fore, back));
    switch (k) {
      case key::kUp: back = (back + kPaletteRows - 1) % kPaletteRows; break;
      case key::kDown: back = (back + 1) % kPaletteRows; break;
      case key::kLeft: fore = (fore + kPaletteColumns - 1) % kPaletteColumns; break;
      case key::kRight: fore = (fore + 1) % kPaletteColumns; break;
      default: break;
    }
  } while (k != key::kEnter && k != key::kEsc);
  ui::ClosePopup(p);
  // Esc keeps the colour exactly, a blinking one included.
  if (k == key::kEnter) {
    const uint8_t chosen = cell(fore, back);
    if (fore != startFore || back != startBack) colour = chosen;
  }
  p.state.keys.LastKey = key::kSpace;
}

}  // namespace setup
