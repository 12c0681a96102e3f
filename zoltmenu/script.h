// The menu script (.ZLT): pull-down menus of items, each with a hot key and the command template
// Borvane runs when the item is chosen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// A label as shown (code page 437) with the position of its hot key in it.
struct Label {
  std::string text;
  size_t hotPos = 0;
  char hotKey = 0;  // upper case
};

struct Item {
  Label label;           // empty text: a separator line
  std::string command;   // the command template, as written (UTF-8)
  bool separator() const { return label.text.empty(); }
};

struct Menu {
  Label title;
  std::vector<Item> items;
};

struct Script {
  std::vector<Menu> menus;
};

// What is wrong with a script, and on which line (1-based; 0 for the script as a whole).
struct ScriptError {
  int line = 0;
  std::string message;
};

// Limits that keep every menu whole on an 80x24 screen.
inline constexpr size_t kMaxMenus = 9;
inline constexpr size_t kMaxItems = 18;
inline constexpr size_t kMaxTitle = 16;
inline constexpr size_t kMaxLabel = 60;
inline constexpr size_t kMaxBar = 76;
inline constexpr size_t kMaxLine = 4000;

// Reads a whole script; false, with the first error, when any line is wrong: a menu that runs
// something other than what its file says must never be shown.
bool ReadScript(std::string_view text, Script& script, ScriptError& error);

}  // namespace zolt
