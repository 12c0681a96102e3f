// Code page 437: the character set of every name and text the program holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The glyph a cell byte shows (control codes show their PC glyphs; 0 shows as a blank).
char32_t ToUnicode(uint8_t byte);
// The byte for a Unicode character, or -1 when code page 437 has none.
int FromUnicode(char32_t ch);
// UTF-8 text (a host name) as code page 437 bytes; characters without a byte become `missing`.
std::string FromUtf8(const std::string& utf8, char missing = '_');
// Code page 437 bytes as UTF-8.
std::string ToUtf8(const std::string& bytes);
// The UTF-8 character that starts at `at`, moving `at` past it: true with its code point in `ch`.
// A byte that starts no well-formed character (a stray or cut sequence, an overlong form, a
// surrogate, a value past Unicode) gives false with the byte in `ch`, and `at` moves one byte.
bool NextUtf8(std::string_view text, std::size_t& at, char32_t& ch);
// One character appended as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace cp437
