#include "base/host_text.h"

#include <cstddef>

#include "base/cp437.h"

namespace host_text {
namespace {

// A byte that begins no valid character stands for itself, apart from every real character.
constexpr char32_t kBrokenByte = 0x110000;

char32_t NextChar(std::string_view text, size_t& at) {
  char32_t ch = 0;
  return cp437::NextUtf8(text, at, ch) ? ch : kBrokenByte + ch;
}

// Upper and lower case next to each other, the upper one at an even or at an odd code.
bool InPairs(char32_t ch, char32_t first, char32_t last, bool upperEven) {
  return ch >= first && ch <= last && ((ch % 2 == 0) == upperEven);
}

}  // namespace

std::string Shown(std::string_view host) {
  return cp437::FromUtf8(std::string(host), kStandIn);
}

char32_t FoldCase(char32_t ch) {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch;
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
  if (ch == 0x130) return 'i';
  if (ch == 0x178) return 0xFF;
  if (InPairs(ch, 0x100, 0x137, true) || InPairs(ch, 0x139, 0x148, false) ||
      InPairs(ch, 0x14A, 0x177, true) || InPairs(ch, 0x179, 0x17E, false)) {
    return ch + 1;
  }
  // Greek: the capitals, those with a tonos, and the final sigma, which is a sigma.
  if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 32;
  if (ch == 0x386) return 0x3AC;
  if (ch >= 0x388 && ch <= 0x38A) return ch + 37;
  if (ch == 0x38C) return 0x3CC;
  if (ch == 0x38E || ch == 0x38F) return ch + 63;
  if (ch == 0x3C2) return 0x3C3;
  // Cyrillic.
  if (ch >= 0x410 && ch <= 0x42F) return ch + 32;
  if (ch >= 0x400 && ch <= 0x40F) return ch + 80;
  if (InPairs(ch, 0x460, 0x481, true) || InPairs(ch, 0x48A, 0x4BF, true)) return ch + 1;
  return ch;
}

bool BeginsWith(std::string_view host, std::string_view typed) {
  size_t h = 0;
  size_t t = 0;
  while (t < typed.size()) {
    if (h >= host.size()) return false;
    if (FoldCase(NextChar(host, h)) != FoldCase(NextChar(typed, t))) return false;
  }
  return true;
}

int Compare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t k = 0;
  while (i < a.size() && k < b.size()) {
    const char32_t x = FoldCase(NextChar(a, i));
    const char32_t y = FoldCase(NextChar(b, k));
    if (x != y) return x < y ? -1 : 1;
  }
  return (i < a.size()) - (k < b.size());
}

}  // namespace host_text
