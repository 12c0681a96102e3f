#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/cp437.h"

namespace tk {
namespace {

using sys::KeyPair;

constexpr char kEsc = 0x1B;
// Longer than any key sequence; a runaway sequence is dropped rather than held forever.
constexpr size_t kMaxSequence = 64;

constexpr KeyPair Char(uint8_t ch) { return {ch, 0}; }
constexpr KeyPair Extended(uint8_t scan) { return {0, scan}; }

// Modifier bits as xterm numbers them: the parameter is 1 + the bits.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// The extended keys terminals send as sequences, with their PC scan codes.
enum KeyId {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCentre,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBackTab,
};

struct ScanSet {
  uint8_t plain, shift, ctrl, alt;  // 0: the PC keyboard has no such combination
};

constexpr ScanSet kScans[] = {
    /* Up     */ {0x48, 0x48, 0x8D, 0x98},
    /* Down   */ {0x50, 0x50, 0x91, 0xA0},
    /* Right  */ {0x4D, 0x4D, 0x74, 0x9D},
    /* Left   */ {0x4B, 0x4B, 0x73, 0x9B},
    /* Home   */ {0x47, 0x47, 0x77, 0x97},
    /* End    */ {0x4F, 0x4F, 0x75, 0x9F},
    /* PgUp   */ {0x49, 0x49, 0x84, 0x99},
    /* PgDn   */ {0x51, 0x51, 0x76, 0xA1},
    /* Ins    */ {0x52, 0x52, 0x92, 0xA2},
    /* Del    */ {0x53, 0x53, 0x93, 0xA3},
    /* Centre */ {0x4C, 0x4C, 0x8F, 0x00},
    /* F1     */ {0x3B, 0x54, 0x5E, 0x68},
    /* F2     */ {0x3C, 0x55, 0x5F, 0x69},
    /* F3     */ {0x3D, 0x56, 0x60, 0x6A},
    /* F4     */ {0x3E, 0x57, 0x61, 0x6B},
    /* F5     */ {0x3F, 0x58, 0x62, 0x6C},
    /* F6     */ {0x40, 0x59, 0x63, 0x6D},
    /* F7     */ {0x41, 0x5A, 0x64, 0x6E},
    /* F8     */ {0x42, 0x5B, 0x65, 0x6F},
    /* F9     */ {0x43, 0x5C, 0x66, 0x70},
    /* F10    */ {0x44, 0x5D, 0x67, 0x71},
    /* F11    */ {0x85, 0x87, 0x89, 0x8B},
    /* F12    */ {0x86, 0x88, 0x8A, 0x8C},
    /* BackTab*/ {0x0F, 0x0F, 0x94, 0xA5},
};

// Final bytes of CSI and SS3 key sequences that name a key by letter.
struct FinalKey {
  char final;
  KeyId key;
  int implied;  // modifier bits the sequence itself stands for
};
constexpr FinalKey kLetterFinals[] = {
    {'A', kUp, 0},    {'B', kDown, 0},   {'C', kRight, 0}, {'D', kLeft, 0},
    {'H', kHome, 0},  {'F', kEnd, 0},    {'E', kCentre, 0}, {'G', kCentre, 0},
    {'P', kF1, 0},    {'Q', kF2, 0},     {'R', kF3, 0},    {'S', kF4, 0},
    {'Z', kBackTab, 0},
};
// rxvt: Shift-arrows as CSI a..d, Ctrl-arrows as SS3 a..d.
constexpr FinalKey kRxvtCsiFinals[] = {
    {'a', kUp, kShift}, {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift}};
constexpr FinalKey kRxvtSs3Finals[] = {
    {'a', kUp, kCtrl}, {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl}};

// Numbered keys, CSI n ~ (VT220, xterm, the Linux console, tmux, rxvt).
struct NumberKey {
  int code;
  KeyId key;
  int implied;
};
constexpr NumberKey kNumberKeys[] = {
    {1, kHome, 0}, {2, kIns, 0},  {3, kDel, 0},  {4, kEnd, 0},   {5, kPgUp, 0}, {6, kPgDn, 0},
    {7, kHome, 0}, {8, kEnd, 0},  {11, kF1, 0},  {12, kF2, 0},   {13, kF3, 0},  {14, kF4, 0},
    {15, kF5, 0},  {17, kF6, 0},  {18, kF7, 0},  {19, kF8, 0},   {20, kF9, 0},  {21, kF10, 0},
    {23, kF11, 0}, {24, kF12, 0},
};
constexpr NumberKey kLegacyShiftedStandard[] = {
    {25, kF1, kShift}, {26, kF2, kShift}, {28, kF3, kShift}, {29, kF4, kShift},
    {31, kF5, kShift}, {32, kF6, kShift}, {33, kF7, kShift}, {34, kF8, kShift},
};
constexpr NumberKey kLegacyShiftedRxvt[] = {
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift},  {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// Keypad keys in application mode, SS3 j..y, M and X: characters like the main keyboard's.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyMX";
constexpr std::string_view kKeypadChars = "*+,-./0123456789\r=";

// PC scan codes of the letter keys, for Alt-letters.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
};
// Alt with a digit or a punctuation key of the US layout; a shifted symbol is its key's Alt.
struct AltSymbol {
  char plain, shifted;
  uint8_t scan;
};
constexpr AltSymbol kAltSymbols[] = {
    {'1', '!', 0x78}, {'2', '@', 0x79}, {'3', '#', 0x7A}, {'4', '$', 0x7B}, {'5', '%', 0x7C},
    {'6', '^', 0x7D}, {'7', '&', 0x7E}, {'8', '*', 0x7F}, {'9', '(', 0x80}, {'0', ')', 0x81},
    {'-', '_', 0x82}, {'=', '+', 0x83}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
    {'/', '?', 0x35},
};

// What one step of decoding found.
struct Found {
  enum Kind { kNothing, kNamed, kPair } kind = kNothing;
  KeyId id = kUp;
  int mods = 0;
  KeyPair pair;
};

bool PairFor(KeyId id, int mods, KeyPair& out) {
  const ScanSet& s = kScans[id];
  uint8_t scan = (mods & (kAlt | kMeta)) ? s.alt : (mods & kCtrl) ? s.ctrl
                 : (mods & kShift)       ? s.shift
                                         : s.plain;
  if (scan == 0) return false;
  out = Extended(scan);
  return true;
}

int ModsFromParam(int param) { return param > 1 ? param - 1 : 0; }

// A plain character byte as the BIOS delivers it.
KeyPair PlainByte(uint8_t b) {
  switch (b) {
    case '\n':
      return Char('\r');
    case 0x7F:
      return Char(8);
    case 0:
      return Extended(0x03);  // Ctrl-2 / Ctrl-@
    default:
      return Char(b);
  }
}

bool AltOfChar(uint32_t c, KeyPair& out) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c >= 'A' && c <= 'Z') {
    out = Extended(kLetterScans[c - 'A']);
    return true;
  }
  for (const AltSymbol& s : kAltSymbols) {
    if (c == static_cast<uint8_t>(s.plain) || c == static_cast<uint8_t>(s.shifted)) {
      out = Extended(s.scan);
      return true;
    }
  }
  switch (c) {
    case 27:
      out = Extended(0x01);
      return true;
    case '\r':
    case '\n':
      out = Extended(0x1C);
      return true;
    case '\t':
      out = Extended(0xA5);
      return true;
    case 8:
    case 0x7F:
      out = Extended(0x0E);
      return true;
    default:
      return false;
  }
}

// A character named by its code point with modifiers (CSI u and xterm's modifyOtherKeys).
bool CharWithMods(uint32_t code, int mods, KeyPair& out) {
  if (mods & (kAlt | kMeta)) return AltOfChar(code, out);
  if (mods & kCtrl) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (code >= '@' && code <= '_') {
      out = code == '@' ? Extended(0x03) : Char(static_cast<uint8_t>(code & 0x1F));
      return true;
    }
    if (code == ' ') {
      out = Extended(0x03);
      return true;
    }
  }
  if (code == '\t' && (mods & kShift)) {
    out = Extended(kScans[kBackTab].plain);
    return true;
  }
  if (code < 0x80) {
    out = PlainByte(static_cast<uint8_t>(code));
    return true;
  }
  int b = cp437::FromUnicode(static_cast<char32_t>(code));
  if (b < 0x80) {
    // Only as text: a character the code page lacks (or shows as a control glyph) is no key.
    if (code < 0xA0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    out = KeyPair{0, 0, static_cast<char32_t>(code)};
    return true;
  }
  out = Char(static_cast<uint8_t>(b));
  return true;
}

// Numeric parameters of a sequence; sub-parameters after ':' are ignored.
std::vector<int> Params(std::string_view text) {
  std::vector<int> out;
  int value = 0;
  bool sub = false;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = 0;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = std::min(value * 10 + (c - '0'), 100000);
    }
  }
  out.push_back(value);
  return out;
}

template <typename Table>
const auto* FindFinal(const Table& table, char final) {
  for (const auto& entry : table) {
    if (entry.final == final) return &entry;
  }
  return static_cast<decltype(&table[0])>(nullptr);
}

template <typename Table>
const auto* FindNumber(const Table& table, int code) {
  for (const auto& entry : table) {
    if (entry.code == code) return &entry;
  }
  return static_cast<decltype(&table[0])>(nullptr);
}

Found Named(KeyId id, int mods) {
  Found f;
  f.kind = Found::kNamed;
  f.id = id;
  f.mods = mods;
  return f;
}

Found Pair(KeyPair pair) {
  Found f;
  f.kind = Found::kPair;
  f.pair = pair;
  return f;
}

// Modifiers of a letter-final sequence: "1;5A" (xterm) or "5A" (older xterm, screen).
int LetterMods(const std::vector<int>& p) {
  if (p.size() >= 2) return ModsFromParam(p[1]);
  return ModsFromParam(p[0]);
}

Found InterpretCsi(std::string_view params, char final, KeyDecoder::Flavour flavour) {
  if (!params.empty() && std::strchr("<=>?", params[0]) != nullptr) return {};  // replies
  std::vector<int> p = Params(params);
  if (const auto* k = FindFinal(kLetterFinals, final)) return Named(k->key, LetterMods(p) | k->implied);
  if (const auto* k = FindFinal(kRxvtCsiFinals, final)) return Named(k->key, k->implied);
  int mods = 0;
  switch (final) {
    case '~':
      if (p[0] == 27 && p.size() >= 3) {  // modifyOtherKeys: 27 ; mods ; code ~
        KeyPair pair;
        return CharWithMods(p[2], ModsFromParam(p[1]), pair) ? Pair(pair) : Found{};
      }
      mods = p.size() >= 2 ? ModsFromParam(p[1]) : 0;
      break;
    case 'u': {
      KeyPair pair;
      int m = p.size() >= 2 ? ModsFromParam(p[1]) : 0;
      return CharWithMods(p[0], m, pair) ? Pair(pair) : Found{};
    }
    case '$':  // rxvt's own modifier finals
      mods = kShift;
      break;
    case '^':
      mods = kCtrl;
      break;
    case '@':
      mods = kCtrl | kShift;
      break;
    default:
      return {};
  }
  if (const auto* k = FindNumber(kNumberKeys, p[0])) return Named(k->key, mods | k->implied);
  const auto* k = flavour == KeyDecoder::Flavour::kRxvt ? FindNumber(kLegacyShiftedRxvt, p[0])
                                                        : FindNumber(kLegacyShiftedStandard, p[0]);
  if (k) return Named(k->key, mods | k->implied);
  return {};
}

Found InterpretSs3(std::string_view params, char final) {
  std::vector<int> p = Params(params);
  if (const auto* k = FindFinal(kLetterFinals, final)) return Named(k->key, LetterMods(p) | k->implied);
  if (const auto* k = FindFinal(kRxvtSs3Finals, final)) return Named(k->key, k->implied);
  size_t at = kKeypadFinals.find(final);
  if (at != std::string_view::npos) return Pair(Char(static_cast<uint8_t>(kKeypadChars[at])));
  return {};
}

bool IsParamByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// One decoding step over the front of the input: how many bytes it took and what they were.
struct Parse {
  size_t used = 0;  // 0: more bytes are needed
  Found found;
};

Parse Used(size_t used, Found found = {}) { return {used, found}; }

// A control sequence from its introducer at `start` ("ESC [" or "ESC O"): parameters, then a final.
// Returns the index of the final byte, 0 when more is needed, or npos when it breaks off.
size_t FindSequenceEnd(std::string_view in, size_t start, bool allowRxvtDollar) {
  for (size_t i = start; i < in.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(in[i]);
    if (allowRxvtDollar && b == '$') return i;
    if (IsParamByte(b) || IsIntermediate(b)) continue;
    if (IsFinalByte(b)) return i;
    return std::string_view::npos;
  }
  return 0;
}

Parse DecodeUtf8Char(std::string_view in, bool final, KeyPair& out, bool& has) {
  has = false;
  auto c = static_cast<uint8_t>(in[0]);
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0) return Used(1);
  uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < len; ++i) {
    if (i >= in.size()) return final ? Used(i) : Used(0);
    auto b = static_cast<uint8_t>(in[i]);
    if ((b & 0xC0) != 0x80) return Used(i);  // broken off: drop what came so far
    cp = (cp << 6) | (b & 0x3F);
  }
  KeyPair pair;
  if (CharWithMods(cp, 0, pair)) {
    out = pair;
    has = true;
  }
  return Used(len);
}

Parse DecodeSequence(std::string_view in, bool final, KeyDecoder::Flavour flavour);

// ESC ESC <key sequence>: the Alt form of that key (rxvt, and xterm with metaSendsEscape).
Parse DecodeAltPrefixed(std::string_view in, bool final, KeyDecoder::Flavour flavour) {
  if (in.size() < 3) return final ? Used(1, Pair(Char(27))) : Used(0);
  if (in[2] != '[' && in[2] != 'O') return Used(1, Pair(Char(27)));
  if (in.size() == 3 && final) return Used(1, Pair(Char(27)));
  Parse inner = DecodeSequence(in.substr(1), final, flavour);
  if (inner.used == 0) return inner;
  inner.used += 1;
  if (inner.found.kind == Found::kNamed) {
    inner.found.mods |= kAlt;
  } else if (inner.found.kind == Found::kPair) {
    KeyPair alt;
    inner.found = AltOfChar(inner.found.pair.ch, alt) ? Pair(alt) : Found{};
  }
  return inner;
}

// Input starting with ESC.
Parse DecodeSequence(std::string_view in, bool final, KeyDecoder::Flavour flavour) {
  if (in.size() < 2) return final ? Used(1, Pair(Char(27))) : Used(0);
  auto second = static_cast<uint8_t>(in[1]);
  KeyPair pair;
  if (second == '[') {
    if (in.size() < 3) return final ? Used(2, Pair(Extended(0x1A))) : Used(0);  // Alt-[
    if (in[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
      if (in.size() < 4) return final ? Used(3) : Used(0);
      char c = in[3];
      if (c >= 'A' && c <= 'E') return Used(4, Named(static_cast<KeyId>(kF1 + (c - 'A')), 0));
      return Used(4);
    }
    size_t end = FindSequenceEnd(in, 2, true);
    if (end == std::string_view::npos) {
      size_t stop = 2;
      while (IsParamByte(in[stop]) || IsIntermediate(in[stop])) ++stop;
      return Used(stop);  // broken off: swallow it, the byte that broke it starts anew
    }
    if (end == 0) return final || in.size() >= kMaxSequence ? Used(in.size()) : Used(0);
    return Used(end + 1, InterpretCsi(in.substr(2, end - 2), in[end], flavour));
  }
  if (second == 'O') {
    if (in.size() < 3) return final ? Used(2, Pair(Extended(kLetterScans['O' - 'A']))) : Used(0);
    size_t end = FindSequenceEnd(in, 2, false);
    if (end == std::string_view::npos) {
      size_t stop = 2;
      while (IsParamByte(in[stop]) || IsIntermediate(in[stop])) ++stop;
      return Used(stop);
    }
    if (end == 0) return final || in.size() >= kMaxSequence ? Used(in.size()) : Used(0);
    return Used(end + 1, InterpretSs3(in.substr(2, end - 2), in[end]));
  }
  if (second == 0x1B) return DecodeAltPrefixed(in, final, flavour);
  if (second >= 0x80) {  // Alt with a non-ASCII character: no PC key, swallow it whole
    bool has = false;
    Parse p = DecodeUtf8Char(in.substr(1), final, pair, has);
    if (p.used == 0) return p;
    return Used(p.used + 1);
  }
  if (AltOfChar(second, pair)) return Used(2, Pair(pair));
  if (second >= 0x20) return Used(2);  // Alt with a key the PC has no code for
  return Used(1, Pair(Char(27)));      // Esc, then the control key on its own
}

}  // namespace

KeyDecoder::Flavour KeyDecoder::FlavourForTerm(std::string_view term) {
  return term.substr(0, 4) == "rxvt" ? Flavour::kRxvt : Flavour::kStandard;
}

void KeyDecoder::AddSequence(std::string sequence, sys::KeyPair key) {
  if (sequence.empty()) return;
  for (Custom& c : custom_) {
    if (c.sequence == sequence) {
      c.key = key;
      return;
    }
  }
  custom_.push_back({std::move(sequence), key});
}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  Decode(false);
  if (held_.size() > kMaxSequence) Decode(true);
}

sys::KeyPair KeyDecoder::TakeKey() {
  if (keys_.empty()) return {};
  KeyPair k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::Expire() { Decode(true); }

void KeyDecoder::Reset() {
  held_.clear();
  keys_.clear();
}

bool KeyDecoder::MatchCustom(std::string_view in, bool final, Step& step) const {
  const Custom* best = nullptr;
  bool longer = false;
  for (const Custom& c : custom_) {
    if (in.substr(0, c.sequence.size()) == c.sequence) {
      if (!best || c.sequence.size() > best->sequence.size()) best = &c;
    } else if (c.sequence.size() > in.size() && c.sequence.compare(0, in.size(), in) == 0) {
      longer = true;
    }
  }
  if (longer && !final) {
    step = Step{};
    return true;
  }
  if (!best) return false;
  step.used = best->sequence.size();
  step.hasKey = true;
  step.key = best->key;
  return true;
}

KeyDecoder::Step KeyDecoder::DecodeOne(std::string_view in, bool final) const {
  Step step;
  if (!custom_.empty() && MatchCustom(in, final, step)) return step;
  auto first = static_cast<uint8_t>(in[0]);
  if (first == 0x1B) return DecodeEscape(in, final);
  if (first >= 0x80) return DecodeUtf8(in, final);
  step.used = 1;
  step.hasKey = true;
  step.key = PlainByte(first);
  return step;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view in, bool final) const {
  Parse p = DecodeSequence(in, final, flavour_);
  Step step;
  step.used = p.used;
  if (p.found.kind == Found::kNamed) {
    step.hasKey = PairFor(p.found.id, p.found.mods, step.key);
  } else if (p.found.kind == Found::kPair) {
    step.hasKey = true;
    step.key = p.found.pair;
  }
  return step;
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view in, bool final) const {
  Step step;
  Parse p = DecodeUtf8Char(in, final, step.key, step.hasKey);
  step.used = p.used;
  return step;
}

void KeyDecoder::Decode(bool final) {
  while (!held_.empty()) {
    Step step = DecodeOne(held_, final);
    if (step.used == 0) break;
    if (step.hasKey) keys_.push_back(step.key);
    held_.erase(0, step.used);
  }
}

}  // namespace tk
