#include "script.h"

#include <cctype>

#include "base/cp437.h"

namespace zolt {
namespace {

constexpr char kHotMarker = '&';
constexpr std::string_view kSeparator = "-";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool IsHotChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "&&" is a plain "&"; "&x" makes x the hot key; without a marker the first letter or digit is.
bool ReadLabel(std::string_view raw, size_t limit, Label& label, std::string& why) {
  std::string plain;
  bool marked = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != kHotMarker) {
      plain += raw[i];
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == kHotMarker) {
      plain += kHotMarker;
      ++i;
      continue;
    }
    if (marked) {
      why = "two hot keys in \"" + std::string(raw) + "\"";
      return false;
    }
    if (i + 1 >= raw.size() || !IsHotChar(raw[i + 1])) {
      why = "\"&\" must stand before a letter or digit (\"&&\" for an ampersand)";
      return false;
    }
    marked = true;
    label.hotPos = cp437::FromUtf8(plain).size();
    label.hotKey = Upper(raw[i + 1]);
  }
  label.text = cp437::FromUtf8(plain);
  if (!marked) {
    size_t at = 0;
    while (at < label.text.size() && !IsHotChar(label.text[at])) ++at;
    if (at == label.text.size()) {
      why = "\"" + std::string(raw) + "\" has no letter or digit for a hot key";
      return false;
    }
    label.hotPos = at;
    label.hotKey = Upper(label.text[at]);
  }
  if (label.text.size() > limit) {
    why = "\"" + std::string(raw) + "\" is longer than " + std::to_string(limit) + " characters";
    return false;
  }
  return true;
}

bool HasControl(std::string_view line) {
  for (unsigned char c : line) {
    if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return true;
  }
  return false;
}

struct Reader {
  Script& script;
  ScriptError& error;
  int lineNo = 0;
  size_t barWidth = 0;

  bool Fail(std::string message) {
    error = {lineNo, std::move(message)};
    return false;
  }

  bool MenuLine(std::string_view line) {
    if (line.back() != ']') return Fail("a menu line is \"[Title]\"");
    const std::string_view raw = Trim(line.substr(1, line.size() - 2));
    if (raw.empty()) return Fail("a menu needs a title");
    if (script.menus.size() == kMaxMenus) {
      return Fail("more than " + std::to_string(kMaxMenus) + " menus");
    }
    Menu menu;
    std::string why;
    if (!ReadLabel(raw, kMaxTitle, menu.title, why)) return Fail(why);
    for (const Menu& other : script.menus) {
      if (other.title.hotKey == menu.title.hotKey) {
        return Fail(std::string("hot key ") + menu.title.hotKey + " is taken by another menu");
      }
    }
    // Each title takes its text and two blanks on the bar.
    barWidth += menu.title.text.size() + 2;
    if (barWidth > kMaxBar) return Fail("the menu titles do not fit on one line");
    script.menus.push_back(std::move(menu));
    return true;
  }

  bool ItemLine(std::string_view line) {
    if (script.menus.empty()) return Fail("an item before the first [menu]");
    Menu& menu = script.menus.back();
    if (menu.items.size() == kMaxItems) {
      return Fail("more than " + std::to_string(kMaxItems) + " lines in one menu");
    }
    if (line == kSeparator) {
      menu.items.push_back(Item{});
      return true;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail("an item is \"Label = command\"");
    const std::string_view raw = Trim(line.substr(0, equals));
    const std::string_view command = Trim(line.substr(equals + 1));
    if (raw.empty()) return Fail("an item needs a label before \"=\"");
    if (command.empty()) return Fail("an item needs a command after \"=\"");
    Item item;
    std::string why;
    if (!ReadLabel(raw, kMaxLabel, item.label, why)) return Fail(why);
    for (const Item& other : menu.items) {
      if (!other.separator() && other.label.hotKey == item.label.hotKey) {
        return Fail(std::string("hot key ") + item.label.hotKey + " is taken in this menu");
      }
    }
    item.command = std::string(command);
    menu.items.push_back(std::move(item));
    return true;
  }

  bool Line(std::string_view line) {
    if (line.size() > kMaxLine) {
      return Fail("a line longer than " + std::to_string(kMaxLine) + " characters");
    }
    if (HasControl(line)) return Fail("a control character");
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') return true;
    if (line.front() == '[') return MenuLine(line);
    return ItemLine(line);
  }

  bool Finish() {
    lineNo = 0;
    if (script.menus.empty()) return Fail("no menu in the script");
    for (const Menu& menu : script.menus) {
      bool any = false;
      for (const Item& item : menu.items) any = any || !item.separator();
      if (!any) return Fail("menu \"" + menu.title.text + "\" has no item");
    }
    return true;
  }
};

}  // namespace

bool ReadScript(std::string_view text, Script& script, ScriptError& error) {
  script = Script{};
  error = ScriptError{};
  Reader reader{script, error};
  while (!text.empty()) {
    ++reader.lineNo;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!reader.Line(line)) {
      script = Script{};
      return false;
    }
  }
  if (!reader.Finish()) {
    script = Script{};
    return false;
  }
  return true;
}

}  // namespace zolt
