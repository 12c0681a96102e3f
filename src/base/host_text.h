// Host names as the program meets them beside the aliases: shown in the code page, compared as
// a Linux user types them (UTF-8, letter case ignored).
#pragma once

#include <string>
#include <string_view>

namespace host_text {

// Stands for a character the code page cannot show, a control character or a broken byte.
inline constexpr char kStandIn = '?';

// The host name in code page 437, every character it cannot hold as the stand-in.
std::string Shown(std::string_view host);
// Lower case of the letters that have one in Latin, Greek and Cyrillic; anything else as it is.
char32_t FoldCase(char32_t ch);
// Whether the host name begins with the typed text, both UTF-8, letter case ignored.
bool BeginsWith(std::string_view host, std::string_view typed);
// Name order of two host names with letter case ignored: negative, 0 or positive.
int Compare(std::string_view a, std::string_view b);

}  // namespace host_text
