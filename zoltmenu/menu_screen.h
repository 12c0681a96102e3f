// The pull-down menu on the toolkit's screen: a bar of menu titles, one menu open under it.
#pragma once

#include <optional>
#include <string>

#include "script.h"

namespace tk {
class Toolkit;
}

namespace zolt {

struct Choice {
  size_t menu = 0;
  size_t item = 0;
};

// Lets the user choose an item; nothing when the menu is left with Esc.
std::optional<Choice> ChooseItem(tk::Toolkit& toolkit, const Script& script,
                                 const std::string& title);

// A message in a popup until a key is pressed (a script that cannot be read, say).
void ShowMessage(tk::Toolkit& toolkit, const std::string& title, const std::string& text);

}  // namespace zolt
