/*
 * Turns raw key pairs into key codes and keeps the key state that the rest of the program reads.
 * ReadCommandKey is the centre: it takes a pending key if there is one, otherwise shows a held
 * error and waits for the toolkit, then translates the pair. It also records the typed character,
 * the last key and whether Esc was pressed. ReadPromptKey wraps it with line input switched on,
 * and CheckAbort uses it to look for Esc during long work.
 */
#include "ui/keyboard.h"

#include <span>

#include "base/cp437.h"
#include "base/program.h"
#include "ui/error_report.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

namespace key = core::key;

namespace {

struct Translation {
  uint8_t from;
  core::KeyCode to;
};

// The keypad digits stand for the cursor keys outside line input.
constexpr Translation kDigitKeys[] = {
    {'1', key::kEnd},  {'2', key::kDown}, {'3', key::kPgDn}, {'4', key::kLeft},
    {'6', key::kRight}, {'7', key::kHome}, {'8', key::kUp},   {'9', key::kPgUp},
    {'0', key::kIns},  {'.', key::kDel},
};

// WordStar-style control letters.
constexpr Translation kControlKeys[] = {
    {19, key::kLeft},      {4, key::kRight},  {5, key::kUp},     {24, key::kDown},
    {1, key::kCtrlLeft},   {6, key::kCtrlRight}, {23, key::kCtrlW}, {26, key::kCtrlZ},
    {18, key::kPgUp},      {3, key::kPgDn},   {25, key::kCtrlY}, {7, key::kDel},
    {22, key::kIns},       {11, key::kF10},
};

// Extended keys by their BIOS scan code; ranges of function keys are handled apart.
constexpr Translation kScanKeys[] = {
    {0x4B, key::kLeft},     {0x4D, key::kRight},   {0x48, key::kUp},      {0x50, key::kDown},
    {0x49, key::kPgUp},     {0x51, key::kPgDn},    {0x47, key::kHome},    {0x4F, key::kEnd},
    {0x52, key::kIns},      {0x53, key::kDel},     {0x73, key::kCtrlLeft}, {0x74, key::kCtrlRight},
    {0x75, key::kCtrlEnd},  {0x77, key::kCtrlHome}, {0xA0, key::kCtrlW},   {0xA4, key::kCtrlZ},
    {0x2E, key::kAltC},     {0x20, key::kAltD},    {0x32, key::kAltM},    {0x1E, key::kAltA},
    {0x2F, key::kAltV},     {0xA6, key::kCtrlY},   {0x84, key::kCtrlPgUp}, {0x76, key::kCtrlPgDn},
    {0x2D, key::kAltX},     {0x14, key::kAltT},    {0x1F, key::kAltS},    {0x15, key::kAltY},
    {0x19, key::kAltP},     {0x18, key::kAltO},
};

struct ScanRange {
  uint8_t first, last;
  core::KeyCode to;
};

// Both ends are inclusive, and the key codes of a group must run consecutively: scan 0x3D is 2
// past 0x3B and gives kF1 + 2, which is F3.
constexpr ScanRange kScanRanges[] = {
    {0x3B, 0x44, key::kF1},
    {0x54, 0x5D, key::kShiftF1},
    {0x5E, 0x67, key::kCtrlF1},
    {0x68, 0x71, key::kAltF1},
};

core::KeyCode Lookup(std::span<const Translation> table, uint8_t from, core::KeyCode otherwise) {
  for (const auto& t : table) {
    if (t.from == from) return t.to;
  }
  return otherwise;
}

}  // namespace

// A nonzero character decides alone and the scan code is ignored. Outside line input '4' becomes
// kLeft, while '5' is in no table and comes back as itself; in line input both stay digits.
core::KeyCode TranslateKey(sys::KeyPair pair, bool lineInput) {
  if (pair.ch != 0) {
    if (!lineInput) {
      core::KeyCode digit = Lookup(kDigitKeys, pair.ch, key::kNone);
      if (digit != key::kNone) return digit;
    }
    if (pair.ch >= 128) return key::kNone;  // never a command code by accident
    return Lookup(kControlKeys, pair.ch, pair.ch);
  }
  for (const auto& r : kScanRanges) {
    if (pair.scan >= r.first && pair.scan <= r.last) {
      return static_cast<core::KeyCode>(r.to + (pair.scan - r.first));
    }
  }
  return Lookup(kScanKeys, pair.scan, key::kNone);
}

core::KeyCode ReadCommandKey(Program& p) {
  auto& keys = p.state.keys;
  core::KeyCode key;
  bool errorShown = false;
  // A pending key is used once and skips the error popup, so a held error waits for the next real
  // read.
  if (keys.PendingKey != core::kNoPendingKey) {
    key = keys.PendingKey;
    keys.PendingKey = core::kNoPendingKey;
    keys.typed = key >= key::kSpace && key < 127 ? key : 0;
  } else {
    if (p.state.dos.ReportCode != 0) {
      ui::ShowErrorReport(p);
      errorShown = true;
    }
    sys::KeyPair pair = p.toolkit.ReadKey();
    ++keys.keyCounter;
    keys.extended = pair.ch == 0 && pair.text == 0;
    // Set before upper-casing, so it keeps the case typed: with upcase on, 'a' gives typed 'a' but
    // key 'A'.
    keys.typed = pair.text != 0 ? pair.text
                 : pair.ch >= key::kSpace && pair.ch != 127 ? cp437::ToUnicode(pair.ch)
                                                           : 0;
    if (keys.upcase && pair.ch >= 'a' && pair.ch <= 'z') pair.ch = static_cast<uint8_t>(pair.ch - 32);
    key = TranslateKey(pair, keys.lineInput);
  }
  // The key that dismisses an error does nothing else.
  if (errorShown && ui::CloseErrorReport(p)) {
    // The typed character has to go too: the host name editor inserts it when the key is kNone.
    // With kNone, an Esc that dismisses the popup does not count as an abort, and LastKey keeps
    // its earlier value.
    key = key::kNone;
    keys.typed = 0;
  }
  keys.NotAborted = key != key::kEsc;
  if (key != key::kNone) keys.LastKey = key;
  return key;
}

// With lineInput on, digits arrive as digits rather than cursor keys. Cursor and flag are switched
// off afterwards, not put back to what they were.
core::KeyCode ReadPromptKey(Program& p) {
  ui::SetCursorVisible(p, 1);
  p.state.keys.lineInput = true;
  core::KeyCode key = ReadCommandKey(p);
  ui::SetCursorVisible(p, 0);
  p.state.keys.lineInput = false;
  return key;
}

// An Esc already seen answers at once without reading, and with no key waiting the call does not
// block. A waiting key is consumed even when it is not Esc.
bool CheckAbort(Program& p) {
  if (!p.state.keys.NotAborted) return true;
  if (!p.toolkit.KeyPressed()) return false;
  return ui::ReadCommandKey(p) == key::kEsc;
}

}  // namespace ui
