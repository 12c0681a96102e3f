/*
 * Converts between code page 437 bytes and UTF-8, using two constant tables and keeping no state
 * between calls. Towards the code page, NextUtf8 yields a code point and FromUnicode finds its
 * byte; the other way, ToUnicode yields the code point and AppendUtf8 writes it. The two
 * directions are not exact inverses: bytes 1 to 31 and 127 become glyphs that FromUnicode does not
 * map back.
 */
#include "base/cp437.h"

#include <algorithm>
#include <array>

namespace cp437 {
namespace {

constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Entry i belongs to byte 128 + i, so the order is the mapping in both directions: 0x00E9 at index
// 2 is byte 130.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t ToUnicode(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

int FromUnicode(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  // Control characters and 127 end here, so a tab or newline in UTF-8 text comes out of FromUtf8
  // as `missing`.
  if (ch < 128) return -1;
  // Only characters beyond ASCII get here; a scan of 128 entries is cheaper than building a map.
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == ch) return 128 + i;
  }
  return -1;
}

std::string FromUtf8(const std::string& utf8, char missing) {
  // Most names are printable ASCII, which is the same in both: one scan instead of a decode.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 32 && c < 127; })) {
    return utf8;
  }
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    // NextUtf8 moves i even when it fails, which ends the loop; a cut sequence E2 82 gives
    // `missing` twice, once per byte.
    const int b = NextUtf8(utf8, i, cp) ? FromUnicode(cp) : -1;
    out += b < 0 ? missing : static_cast<char>(b);
  }
  return out;
}

// `at` must be below text.size(), since the lead byte is read unchecked.
bool NextUtf8(std::string_view text, std::size_t& at, char32_t& ch) {
  const auto c = static_cast<unsigned char>(text[at]);
  // Length 0 marks bytes that cannot lead: continuation bytes, C0 and C1 (overlong only), and F5
  // upwards.
  const std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  char32_t cp = len == 1 ? c : c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  bool whole = len != 0 && at + len <= text.size();
  for (std::size_t k = 1; whole && k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    whole = (b & 0xC0) == 0x80;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms (an overlong "/" among them), surrogates and values past Unicode are bytes,
  // not characters.
  if (whole && len > 1) {
    // E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form needs, so it is refused.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    whole = cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  }
  if (!whole) {
    ch = c;
    // Skipping just one byte keeps what follows a broken lead: C3 41 gives the byte C3, then 'A'.
    ++at;
    return false;
  }
  ch = cp;
  at += len;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // 0xE9 becomes C3 A9: the top bits go in the lead, the low six in the continuation byte.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp >= 0x10000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The unsigned type keeps bytes from 128 up positive for the comparisons and the table index.
  for (unsigned char b : bytes) AppendUtf8(out, b < 128 && b >= 32 && b != 127 ? b : ToUnicode(b));
  return out;
}

}  // namespace cp437
