/*
 * Feeds a KeyDecoder the bytes terminals send and compares the keys that come out, as BIOS pairs
 * of character and scan code. Feed queues finished keys, which TakeKey hands out in order. Bytes
 * that may still grow into a longer sequence are held, as Incomplete reports, until more arrive or
 * Expire stands in for the escape delay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using sys::KeyPair;
using tk::KeyDecoder;

KeyPair C(uint8_t ch) { return {ch, 0}; }
KeyPair X(uint8_t scan) { return {0, scan}; }

// Everything a byte string decodes to once the escape delay has passed.
std::vector<KeyPair> DecodeAll(const std::string& bytes,
                               KeyDecoder::Flavour flavour = KeyDecoder::Flavour::kStandard) {
  KeyDecoder d(flavour);
  d.Feed(bytes);
  // Without this a lone Esc, or the Esc [ that stands for Alt-[, would stay held and the loop
  // below would miss it.
  d.Expire();
  std::vector<KeyPair> out;
  while (d.HasKey()) out.push_back(d.TakeKey());
  return out;
}

// Up becomes 00:48. Text is added only when it is set, so a character with a code page 437 byte
// must come without text to match its C() pair: e acute gives 82:00 and nothing more. The number
// after U+ is decimal, 8364 for the euro sign.
std::string Show(const std::vector<KeyPair>& keys) {
  std::string s;
  char buf[16];
  for (const KeyPair& k : keys) {
    snprintf(buf, sizeof buf, "%02X:%02X ", k.ch, k.scan);
    s += buf;
    if (k.text != 0) s += "U+" + std::to_string(static_cast<uint32_t>(k.text)) + " ";
  }
  return s;
}

// In the xterm forms the number after the semicolon is 1, plus 1 for Shift, 2 for Alt and 4 for
// Ctrl. So 15;5~ is F5 with Ctrl: Ctrl-F1 is 0x5E, and four keys on gives 0x62. A 6 is Ctrl with
// Shift, for which the table expects the Ctrl code.
struct Case {
  const char* what;
  std::string bytes;
  KeyPair key;
};

// Each sequence as xterm, tmux, rxvt or the Linux console sends it, and the BIOS pair it stands for.
const Case kCases[] = {
    {"Up CSI", "\x1b[A", X(0x48)},
    {"Down CSI", "\x1b[B", X(0x50)},
    {"Right CSI", "\x1b[C", X(0x4D)},
    {"Left CSI", "\x1b[D", X(0x4B)},
    {"Up SS3", "\x1bOA", X(0x48)},
    {"Down SS3", "\x1bOB", X(0x50)},
    {"Right SS3", "\x1bOC", X(0x4D)},
    {"Left SS3", "\x1bOD", X(0x4B)},
    {"Home CSI H", "\x1b[H", X(0x47)},
    {"End CSI F", "\x1b[F", X(0x4F)},
    {"Home SS3 H", "\x1bOH", X(0x47)},
    {"End SS3 F", "\x1bOF", X(0x4F)},
    {"Home tmux 1~", "\x1b[1~", X(0x47)},
    {"End tmux 4~", "\x1b[4~", X(0x4F)},
    {"Home rxvt 7~", "\x1b[7~", X(0x47)},
    {"End rxvt 8~", "\x1b[8~", X(0x4F)},
    {"Ins", "\x1b[2~", X(0x52)},
    {"Del", "\x1b[3~", X(0x53)},
    {"PgUp", "\x1b[5~", X(0x49)},
    {"PgDn", "\x1b[6~", X(0x51)},
    {"F1 SS3", "\x1bOP", X(0x3B)},
    {"F2 SS3", "\x1bOQ", X(0x3C)},
    {"F3 SS3", "\x1bOR", X(0x3D)},
    {"F4 SS3", "\x1bOS", X(0x3E)},
    {"F1 11~", "\x1b[11~", X(0x3B)},
    {"F4 14~", "\x1b[14~", X(0x3E)},
    {"F5", "\x1b[15~", X(0x3F)},
    {"F6", "\x1b[17~", X(0x40)},
    {"F7", "\x1b[18~", X(0x41)},
    {"F8", "\x1b[19~", X(0x42)},
    {"F9", "\x1b[20~", X(0x43)},
    {"F10", "\x1b[21~", X(0x44)},
    {"F1 Linux console", "\x1b[[A", X(0x3B)},
    {"F3 Linux console", "\x1b[[C", X(0x3D)},
    {"F5 Linux console", "\x1b[[E", X(0x3F)},
    {"Shift-F1 xterm", "\x1b[1;2P", X(0x54)},
    {"Shift-F4 xterm", "\x1b[1;2S", X(0x57)},
    {"Shift-F5 xterm", "\x1b[15;2~", X(0x58)},
    {"Shift-F10 xterm", "\x1b[21;2~", X(0x5D)},
    {"Ctrl-F1 xterm", "\x1b[1;5P", X(0x5E)},
    {"Ctrl-F5 xterm", "\x1b[15;5~", X(0x62)},
    {"Ctrl-F10 xterm", "\x1b[21;5~", X(0x67)},
    {"Alt-F1 xterm", "\x1b[1;3P", X(0x68)},
    {"Alt-F3 xterm", "\x1b[1;3R", X(0x6A)},
    {"Alt-F10 xterm", "\x1b[21;3~", X(0x71)},
    {"Ctrl-Shift-F2 counts as Ctrl", "\x1b[1;6Q", X(0x5F)},
    {"Ctrl-F1 old xterm SS3 5P", "\x1bO5P", X(0x5E)},
    {"Shift-F1 Linux console 25~", "\x1b[25~", X(0x54)},
    {"Shift-F8 Linux console 34~", "\x1b[34~", X(0x5B)},
    {"Ctrl-F1 rxvt 11^", "\x1b[11^", X(0x5E)},
    {"Ctrl-Left", "\x1b[1;5D", X(0x73)},
    {"Ctrl-Right", "\x1b[1;5C", X(0x74)},
    {"Ctrl-Left old form", "\x1b[5D", X(0x73)},
    {"Ctrl-Right rxvt", "\x1bOc", X(0x74)},
    {"Ctrl-Home", "\x1b[1;5H", X(0x77)},
    {"Ctrl-End", "\x1b[1;5F", X(0x75)},
    {"Ctrl-Home rxvt", "\x1b[7^", X(0x77)},
    {"Ctrl-End rxvt", "\x1b[8^", X(0x75)},
    {"Ctrl-PgUp", "\x1b[5;5~", X(0x84)},
    {"Ctrl-PgDn", "\x1b[6;5~", X(0x76)},
    {"Ctrl-PgUp rxvt", "\x1b[5^", X(0x84)},
    {"Alt-Down xterm", "\x1b[1;3B", X(0xA0)},
    {"Alt-Down ESC-prefixed", "\x1b\x1b[B", X(0xA0)},
    {"Alt-Down ESC-prefixed SS3", "\x1b\x1bOB", X(0xA0)},
    {"Alt-F2 ESC-prefixed", "\x1b\x1b[12~", X(0x69)},
    {"Shift-Up is Up", "\x1b[1;2A", X(0x48)},
    {"Shift-Up rxvt is Up", "\x1b[a", X(0x48)},
    {"Shift-Tab", "\x1b[Z", X(0x0F)},
    {"Alt-C", "\x1b" "c", X(0x2E)},
    {"Alt-C upper", "\x1b" "C", X(0x2E)},
    {"Alt-D", "\x1b" "d", X(0x20)},
    {"Alt-M", "\x1bm", X(0x32)},
    {"Alt-A", "\x1b" "a", X(0x1E)},
    {"Alt-V", "\x1bv", X(0x2F)},
    {"Alt-X", "\x1bx", X(0x2D)},
    {"Alt-X upper", "\x1bX", X(0x2D)},
    {"Alt-T", "\x1bt", X(0x14)},
    {"Alt-S", "\x1bs", X(0x1F)},
    {"Alt-Y", "\x1by", X(0x15)},
    {"Alt-P", "\x1bp", X(0x19)},
    {"Alt-O", "\x1bo", X(0x18)},
    {"Alt-O upper held until the delay", "\x1bO", X(0x18)},
    {"Alt-Q", "\x1bq", X(0x10)},
    {"Alt-Z", "\x1bz", X(0x2C)},
    {"Alt-B", "\x1b" "b", X(0x30)},
    {"Alt-1", "\x1b" "1", X(0x78)},
    {"Alt-0", "\x1b" "0", X(0x81)},
    {"Alt-[ held until the delay", "\x1b[", X(0x1A)},
    {"Alt-x CSI u", "\x1b[120;3u", X(0x2D)},
    {"Alt-x modifyOtherKeys", "\x1b[27;3;120~", X(0x2D)},
    {"Ctrl-c CSI u", "\x1b[99;5u", C(3)},
    {"Esc alone", "\x1b", C(27)},
    {"Enter CR", "\r", C(13)},
    {"Enter LF", "\n", C(13)},
    {"Tab", "\t", C(9)},
    {"Backspace DEL", "\x7f", C(8)},
    {"Backspace BS", "\x08", C(8)},
    {"Ctrl-A", "\x01", C(1)},
    {"Ctrl-C", "\x03", C(3)},
    {"Ctrl-Z", "\x1a", C(26)},
    {"Ctrl-S", "\x13", C(19)},
    {"Ctrl-Q", "\x11", C(17)},
    {"Alt-Backspace", "\x1b\x7f", X(0x0E)},
    {"keypad 8 application mode", "\x1bOx", C('8')},
    {"keypad Enter application mode", "\x1bOM", C(13)},
    {"e acute to code page 437", "\xc3\xa9", C(0x82)},
    {"box line to code page 437", "\xe2\x94\x80", C(0xC4)},
    {"plain letter", "a", C('a')},
};

TEST(KeyDecoder, EveryTerminalSequenceGivesItsBiosPair) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Show(DecodeAll(c.bytes)), Show({c.key})) << c.what;
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
  for (const Case& c : kCases) {
    KeyDecoder d;
    // One byte per Feed splits a sequence at every possible place. Expire comes only after the
    // last byte; earlier, it would turn a held Esc into a key of its own.
    for (char b : c.bytes) d.Feed(std::string(1, b));
    d.Expire();
    std::vector<KeyPair> keys;
    while (d.HasKey()) keys.push_back(d.TakeKey());
    EXPECT_EQ(Show(keys), Show({c.key})) << c.what;
  }
}

TEST(KeyDecoder, CompleteSequencesNeedNoDelay) {
  KeyDecoder d;
  d.Feed("\x1b[A\x1bOP\x1b[15;5~x");
  EXPECT_FALSE(d.Incomplete());
  // A braced list is evaluated from left to right, so the four calls take the keys in the order
  // they were decoded.
  EXPECT_EQ(Show({d.TakeKey(), d.TakeKey(), d.TakeKey(), d.TakeKey()}),
            Show({X(0x48), X(0x3B), X(0x62), C('x')}));
  EXPECT_FALSE(d.HasKey());
}

TEST(KeyDecoder, LoneEscIsHeldUntilTheDelayPasses) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.Incomplete());
  d.Expire();
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey(), C(27));
  EXPECT_FALSE(d.Incomplete());
}

TEST(KeyDecoder, TwoEscapesAreTwoEscKeys) {
  // Two Esc bytes also begin the prefixed Alt forms, such as Esc Esc [ B for Alt-Down, so only the
  // delay settles that they are two keys.
  EXPECT_EQ(Show(DecodeAll("\x1b\x1b")), Show({C(27), C(27)}));
}

TEST(KeyDecoder, EscBeforeAControlKeyIsEscThenThatKey) {
  EXPECT_EQ(Show(DecodeAll("\x1b\x03")), Show({C(27), C(3)}));
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // Focus reports, cursor reports, an unknown number key, a private reply, an unknown SS3 key.
  EXPECT_EQ(Show(DecodeAll("\x1b[Ia\x1b[99~c\x1b[?1;2cd\x1bO~e\x1b[1;5Xf")),
            Show({C('a'), C('c'), C('d'), C('e'), C('f')}));
  // 200~ is the mark a terminal sends before pasted text; the mark goes and the text stays.
  EXPECT_EQ(Show(DecodeAll("\x1b[200~x")), Show({C('x')}));
  // Esc [ alone falls back to Alt-[, but once parameters follow it the held bytes are dropped.
  EXPECT_EQ(Show(DecodeAll("\x1b[1;5")), "") << "a sequence cut off by the delay leaves nothing";
}

TEST(KeyDecoder, ASequenceBrokenByAControlByteLeavesThatByte) {
  // The carriage return cannot belong to the sequence: the unfinished part is dropped and Enter
  // comes through.
  EXPECT_EQ(Show(DecodeAll("\x1b[1;\r")), Show({C(13)}));
}

// No key code stands for such a character, but a host name may hold it (the goto types it).
TEST(KeyDecoder, Utf8WithoutACodePage437CharacterComesAsTextAlone) {
  const auto text = [](char32_t ch) { return KeyPair{0, 0, ch}; };
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(Show(DecodeAll("a\xe2\x82\xac" "b")), Show({C('a'), text(0x20AC), C('b')}))
      << "euro sign";
  // Code page 437 has its heart at byte 3, which as a key is Ctrl-C.
  EXPECT_EQ(Show(DecodeAll("\xe2\x99\xa5")), Show({text(0x2665)}))
      << "a heart must not become Ctrl-C";
  EXPECT_EQ(Show(DecodeAll("\xd0\xb6")), Show({text(0x436)})) << "Cyrillic zhe";
  EXPECT_EQ(Show(DecodeAll("\xf0\x9f\x98\x80")), Show({text(0x1F600)})) << "beyond 16 bits";
  EXPECT_EQ(Show(DecodeAll("\xc2\x85")), "") << "a C1 control is no text";
  // 80 is a continuation byte with no lead byte before it, and FF never occurs in UTF-8.
  EXPECT_EQ(Show(DecodeAll("\x80\xff" "c")), Show({C('c')})) << "stray bytes";
  // C3 promises a second byte; d is not a continuation byte, so C3 is dropped and d is kept.
  EXPECT_EQ(Show(DecodeAll("\xc3" "d")), Show({C('d')})) << "broken sequence";
}

TEST(KeyDecoder, IncompleteUtf8WaitsForItsLastByte) {
  KeyDecoder d;
  d.Feed("\xc3");
  EXPECT_FALSE(d.HasKey());
  // C3 BC is u umlaut, 0x81 in code page 437, and the key is ready without Expire once the second
  // byte is in.
  d.Feed("\xbc");
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey(), C(0x81));
}

TEST(KeyDecoder, AltWithANonAsciiCharacterGivesNothing) {
  EXPECT_EQ(Show(DecodeAll("\x1b\xc3\xa9x")), Show({C('x')}));
}

TEST(KeyDecoder, RxvtShiftedFunctionKeysFollowRxvt) {
  // The same bytes mean other keys on rxvt: 25~ is Shift-F3 (0x56) and 34~ is Shift-F10 (0x5D),
  // where the table above has Shift-F1 and Shift-F8.
  EXPECT_EQ(Show(DecodeAll("\x1b[25~\x1b[34~", KeyDecoder::Flavour::kRxvt)),
            Show({X(0x56), X(0x5D)}));
  EXPECT_EQ(KeyDecoder::FlavourForTerm("rxvt-unicode-256color"), KeyDecoder::Flavour::kRxvt);
  EXPECT_EQ(KeyDecoder::FlavourForTerm("linux"), KeyDecoder::Flavour::kStandard);
}

TEST(KeyDecoder, TerminalSequencesAddedWinOverTheTable) {
  KeyDecoder d;
  // The built-in table gives F1 (0x3B) for these bytes; the added entry must win with 0x44.
  d.AddSequence("\x1b[11~", X(0x44));
  d.AddSequence("\x1bZZ", X(0x3B));
  // Esc with a letter is otherwise an Alt key; the added Esc Z Z makes Esc Z wait for a further
  // byte.
  d.Feed("\x1b[11~\x1bZ");
  EXPECT_TRUE(d.Incomplete()) << "a prefix of an added sequence waits";
  d.Feed("Z");
  EXPECT_EQ(Show({d.TakeKey(), d.TakeKey()}), Show({X(0x44), X(0x3B)}));
}

TEST(KeyDecoder, ResetForgetsHeldBytes) {
  KeyDecoder d;
  // The a is already a finished key and Esc [ 1 is held. Reset drops both: otherwise a would come
  // out first, and the ~ would complete Home.
  d.Feed("a\x1b[1");
  d.Reset();
  d.Feed("~");
  EXPECT_EQ(Show({d.TakeKey()}), Show({C('~')}));
}

}  // namespace
