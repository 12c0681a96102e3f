#include "menu_screen.h"

#include <algorithm>
#include <array>

#include "ui/toolkit/toolkit.h"

namespace zolt {
namespace {

// The colours of Borvane's own screen: the main blue, the popups' brown, the header's magenta.
constexpr uint8_t kBarAttr = 0x70;
constexpr uint8_t kBarHotAttr = 0x74;
constexpr uint8_t kBarChosenAttr = 0x5E;
constexpr uint8_t kDeskAttr = 0x17;
constexpr uint8_t kItemAttr = 0x67;
constexpr uint8_t kItemHotAttr = 0x6E;
constexpr uint8_t kFrameAttr = 0x62;
constexpr uint8_t kChosenAttr = 0x5E;
constexpr uint8_t kChosenHotAttr = 0x5F;
constexpr uint8_t kHeaderAttr = 0x5E;
constexpr uint8_t kDeskChar = 0xB0;  // light shade
constexpr uint8_t kSeparatorChar = 0xC4;
constexpr tk::FrameChars kMenuFrame = {218, 192, 191, 217, 196, 196, 179, 179};
constexpr std::string_view kHelpLine =
    " \x1B\x1A Menu   \x18\x19 Item   Letter or Enter: Run   Esc: Cancel";

// BIOS scan codes of the keys the menu answers.
namespace scan {
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kHome = 0x47, kEnd = 0x4F, kPgUp = 0x49, kPgDn = 0x51;
}  // namespace scan
constexpr char kEnter = 13;
constexpr char kEsc = 27;

// The letter of an Alt-letter key, by its scan code (0 for any other key).
char AltLetter(uint8_t code) {
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr uint8_t starts[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    if (code >= starts[r] && code < starts[r] + rows[r].size()) return rows[r][code - starts[r]];
  }
  if (code >= 0x78 && code <= 0x80) return static_cast<char>('1' + code - 0x78);
  if (code == 0x81) return '0';
  return 0;
}

char Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

struct MenuScreen {
  tk::Toolkit& t;
  const Script& script;
  std::string title;
  size_t menu = 0;
  size_t item = 0;
  tk::WindowHandle open = nullptr;

  int TitleColumn(size_t index) const {
    int col = 3;
    for (size_t i = 0; i < index; ++i) col += static_cast<int>(script.menus[i].title.text.size()) + 2;
    return col;
  }

  void WriteLabel(const Label& label, int col, int row, int width, uint8_t attr, uint8_t hot) {
    std::string text = " " + label.text;
    text.resize(static_cast<size_t>(width), ' ');
    t.FastWrite(text, row, col, attr);
    t.FastWrite(label.text.substr(label.hotPos, 1), row, col + 1 + static_cast<int>(label.hotPos), hot);
  }

  void DrawDesk() {
    const int rows = t.Rows();
    t.FastWrite(std::string(80, ' '), 1, 1, kBarAttr);
    for (size_t i = 0; i < script.menus.size(); ++i) {
      const Label& label = script.menus[i].title;
      const bool chosen = i == menu;
      WriteLabel(label, TitleColumn(i) - 1, 1, static_cast<int>(label.text.size()) + 2,
                 chosen ? kBarChosenAttr : kBarAttr, chosen ? kChosenHotAttr : kBarHotAttr);
    }
    const std::string shown = title.substr(0, 20);
    t.FastWrite(shown, 1, 80 - static_cast<int>(shown.size()), kBarAttr);
    for (int row = 2; row < rows; ++row) {
      t.FastWrite(std::string(80, static_cast<char>(kDeskChar)), row, 1, kDeskAttr);
    }
    std::string help(kHelpLine);
    help.resize(80, ' ');
    t.FastWrite(help, rows, 1, kBarAttr);
  }

  int MenuWidth() const {
    size_t width = script.menus[menu].title.text.size() + 2;
    for (const Item& it : script.menus[menu].items) width = std::max(width, it.label.text.size() + 2);
    return static_cast<int>(width);
  }

  void OpenMenu() {
    if (open != nullptr) t.Pop();
    DrawDesk();
    const Menu& m = script.menus[menu];
    const int width = MenuWidth();
    // Under its title, moved left where it would leave the screen (its shadow included).
    const int x1 = std::min(TitleColumn(menu), 80 - 2 - width);
    const int y1 = 3;
    t.SetFrameChars(kMenuFrame);
    open = t.CreateWindow(x1, y1, x1 + width - 1, y1 + static_cast<int>(m.items.size()) - 1,
                          {kItemAttr, kFrameAttr, kHeaderAttr}, 0);
    t.SetShadow(open, true);
    t.SetWindowCursorHidden(open, true);
    t.Draw(open);
    DrawItems();
  }

  void DrawItems() {
    const Menu& m = script.menus[menu];
    const int x1 = t.WindowLeft(open);
    const int y1 = t.WindowTop(open);
    const int width = t.WindowWidth(open);
    for (size_t i = 0; i < m.items.size(); ++i) {
      const int row = y1 + static_cast<int>(i);
      if (m.items[i].separator()) {
        t.FastWrite(std::string(static_cast<size_t>(width), static_cast<char>(kSeparatorChar)),
                    row, x1, kFrameAttr);
        continue;
      }
      const bool chosen = i == item;
      WriteLabel(m.items[i].label, x1, row, width, chosen ? kChosenAttr : kItemAttr,
                 chosen ? kChosenHotAttr : kItemHotAttr);
    }
  }

  void FirstItem() {
    item = 0;
    while (script.menus[menu].items[item].separator()) ++item;
  }

  // The next item that is not a separator, in the direction given, wrapping round.
  void Step(int direction) {
    const auto& items = script.menus[menu].items;
    const size_t n = items.size();
    do {
      item = (item + n + static_cast<size_t>(direction + static_cast<int>(n))) % n;
    } while (items[item].separator());
  }

  void SwitchMenu(size_t to) {
    menu = to;
    FirstItem();
    OpenMenu();
  }

  std::optional<Choice> Run() {
    t.SetCursorVisible(false);
    FirstItem();
    OpenMenu();
    const size_t menus = script.menus.size();
    for (;;) {
      const tk::KeyPair key = t.ReadKey();
      const auto& items = script.menus[menu].items;
      if (key.ch == kEsc) return std::nullopt;
      if (key.ch == kEnter) return Choice{menu, item};
      if (key.ch == 0) {
        switch (key.scan) {
          case scan::kLeft: SwitchMenu((menu + menus - 1) % menus); continue;
          case scan::kRight: SwitchMenu((menu + 1) % menus); continue;
          case scan::kUp: Step(-1); break;
          case scan::kDown: Step(1); break;
          case scan::kHome:
          case scan::kPgUp: FirstItem(); break;
          case scan::kEnd:
          case scan::kPgDn:
            item = 0;
            Step(-1);
            break;
          default:
            if (const char letter = AltLetter(key.scan)) {
              for (size_t i = 0; i < menus; ++i) {
                if (script.menus[i].title.hotKey == letter) SwitchMenu(i);
              }
            }
            continue;
        }
        DrawItems();
        continue;
      }
      const char letter = Upper(key.ch);
      for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].separator() && items[i].label.hotKey == letter) return Choice{menu, i};
      }
      t.Bell();
    }
  }
};

}  // namespace

std::optional<Choice> ChooseItem(tk::Toolkit& toolkit, const Script& script,
                                 const std::string& title) {
  MenuScreen screen{toolkit, script, title};
  return screen.Run();
}

void ShowMessage(tk::Toolkit& t, const std::string& title, const std::string& text) {
  t.SetCursorVisible(false);
  for (int row = 1; row <= t.Rows(); ++row) {
    t.FastWrite(std::string(80, static_cast<char>(kDeskChar)), row, 1, kDeskAttr);
  }
  // Long texts are cut into lines at blanks, to fit the popup.
  constexpr size_t kWidth = 66;
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    size_t cut = rest.size() <= kWidth ? rest.size() : rest.rfind(' ', kWidth);
    if (cut == std::string::npos || cut == 0) cut = std::min(kWidth, rest.size());
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  lines.push_back("");
  lines.push_back("Any key to return.");
  const int height = static_cast<int>(lines.size());
  const int x1 = 7, y1 = std::max(3, (t.Rows() - height) / 2);
  t.SetFrameChars(kMenuFrame);
  tk::WindowHandle w = t.CreateWindow(x1, y1, x1 + static_cast<int>(kWidth) + 1, y1 + height - 1,
                                      {kItemAttr, kFrameAttr, kHeaderAttr}, 0);
  t.SetShadow(w, true);
  t.SetHeader(w, " * " + title + " * ");
  t.Draw(w);
  for (int i = 0; i < height; ++i) {
    t.FastWrite(" " + lines[static_cast<size_t>(i)], y1 + i, x1, kItemAttr);
  }
  t.ReadKey();
  t.Pop();
}

}  // namespace zolt
