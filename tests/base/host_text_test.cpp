#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "base/host_text.h"

namespace host_text {
namespace {

struct BeginCase {
  const char* host;
  const char* typed;
  bool begins;
};

// One decoder serves the code page, the host names and the name field: a sequence that is not
// well-formed UTF-8 is bytes, never the character it would spell (an overlong "/" is no "/").
TEST(NextUtf8, TakesWellFormedCharactersAndGivesEveryOtherByteAlone) {
  struct Case {
    const char* text;
    const char* shown;  // through FromUtf8, '_' for what has no byte
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"caf\xc3\xa9", "caf\x82"},            // é
      {"\xe6\x97\xa5", "_"},                  // a character code page 437 lacks
      {"a\xc0\xaf" "b", "a__b"},              // an overlong "/"
      {"\xe0\x80\xae", "___"},                // an overlong "."
      {"\xed\xa0\x80", "___"},                // a surrogate
      {"\xf4\x90\x80\x80", "____"},          // past Unicode
      {"x\xc3", "x_"},                        // cut at the end
      {"\x80z", "_z"},                        // a stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(cp437::FromUtf8(c.text), c.shown) << c.text;
  std::size_t at = 1;
  char32_t ch = 0;
  EXPECT_FALSE(cp437::NextUtf8("a\xc0\xaf", at, ch));
  EXPECT_EQ(at, 2u);
  EXPECT_EQ(ch, 0xC0u);
}

TEST(HostText, BeginsWithIgnoresLetterCaseInEveryScriptItKnows) {
  const BeginCase cases[] = {
      {"x86_64-linux-gnu-g++", "X86_64-LINUX-GNU-G++", true},
      {"x86_64-linux-gnu-g++", "x86_64-linux-gnu-gcc", false},
      {"My Report (final).txt", "MY REP", true},
      {"\xc3\x9c" "ber.txt", "\xc3\xbc" "b", true},             // Über, typed üb
      {"\xd0\x96\xd1\x83\xd0\xba.txt", "\xd0\xb6\xd0\xa3", true},  // Жук, typed жУ
      {"\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1", "\xcf\x83\xce\x9f", true},  // Σοφία, σΟ
      {"\xc5\x81\xc3\xb3""d\xc5\xba", "\xc5\x82\xc3\x93", true},  // Łódź, typed łÓ
      {"readme", "readme.txt", false},
      {"abc", "", true},
      {"a\xff" "b", "A\xff", true},  // a broken byte only matches itself
      {"a\xfe" "b", "A\xff", false},
  };
  for (const BeginCase& c : cases) {
    EXPECT_EQ(BeginsWith(c.host, c.typed), c.begins) << c.host << " / " << c.typed;
  }
}

TEST(HostText, CompareOrdersByFoldedCharacters) {
  EXPECT_LT(Compare("x86_64-linux-gnu-g++", "x86_64-linux-gnu-g++-12"), 0);
  EXPECT_EQ(Compare("README.md", "readme.MD"), 0);
  EXPECT_GT(Compare("b", "A"), 0);
  EXPECT_LT(Compare("", "a"), 0);
}

TEST(HostText, ShownHoldsOnlyCodePageCharactersAndStandIns) {
  EXPECT_EQ(Shown("notes.txt"), "notes.txt");
  EXPECT_EQ(Shown("\xc3\xa9t\xc3\xa9"), "\x82t\x82");       // été
  EXPECT_EQ(Shown("\xe6\x97\xa5\xe6\x9c\xac.txt"), "??.txt");  // 日本.txt
  EXPECT_EQ(Shown("a\nb\x7f" "c"), "a?b?c");                  // control characters
  EXPECT_EQ(Shown("bad\xff"), "bad?");
}

}  // namespace
}  // namespace host_text
