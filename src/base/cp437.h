// Code page 437: the character set of every name and text the program holds.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// The glyph a cell byte shows (control codes show their PC glyphs; 0 shows as a blank).
char32_t ToUnicode(uint8_t byte);
// The byte for a Unicode character, or -1 when code page 437 has none.
int FromUnicode(char32_t ch);
// UTF-8 text (a host name) as code page 437 bytes; characters without a byte become `missing`.
std::string FromUtf8(const std::string& utf8, char missing = '_');
// Code page 437 bytes as UTF-8.
std::string ToUtf8(const std::string& bytes);
// One character appended as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace cp437
