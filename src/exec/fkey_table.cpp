/*
 * Builds the table of key commands, key labels and verb rules, and turns a key or the pointed file
 * into a command for RunCommand. LoadFKeyTable fills it in a fixed order: built-in RUN rules, the
 * settings file, then the catch-all EDIT and VIEW rules. FindRule takes the first match, so this
 * order is the priority. Texts go in through Store, which charges them to one shared pool.
 * RenewBuiltInRules relies on the catch-all rules being last, and RunAutorun recognises their
 * templates to put the user's own editor or pager in place.
 */
#include "exec/fkey_table.h"

#include <vector>

#include "base/cp437.h"
#include "base/limits.h"
#include "base/program.h"
#include "platform/system.h"
#include "calls/dos_call.h"
#include "config/setup_file.h"
#include "exec/launcher.h"
#include "filelist/file_list.h"
#include "paths/paths.h"
#include "paths/wildcard.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "view/viewer.h"
#include "ui/toolkit/toolkit.h"

namespace exec {
namespace {

constexpr size_t kLineLength = 255;
// The code of slot 1; RunFunctionKey turns code 212 into slot 13.
constexpr uint8_t kFirstFKeyCode = 200;

// Stored before the file is read, so for these masks they win over RUN rules from BV9.SET.
constexpr const char* kBuiltInRunRules[] = {"RUN *.EXE,*.COM ={File Wait}", "RUN *.BAT ={File}"};
constexpr const char* kAddText = " {Text \"Add to Command:~>\"}";
constexpr const char* kAskProgramHead = "{Text \"Execute what program on ";
constexpr const char* kAskProgramTail = "?~~>\"} {File}";
constexpr const char* kSettingsTitle = " |Programmable Function Key Settings";

struct KeyBlock {
  const char* name;   // as BV9.SET spells it
  // Equals the length of the name, as the digits follow it directly.
  size_t digitsAt;    // where the key number starts in the name
  const char* shown;  // on the settings screen
};
// The order fixes the slots: Alt has 1 to 10, Ctrl 11 to 20, Shft 21 to 30.
constexpr KeyBlock kKeyBlocks[] = {
    {"ALT-F", 5, "Alt-F"}, {"CTRL-F", 6, "Ctrl-F"}, {"SHFT-F", 6, "Shft-F"}};
constexpr int kKeysPerBlock = 10;

// Puts a text in a slot and charges its length plus one to the pool, so "ABC" costs 4. The charge
// of a text it replaces is not given back here; a caller that wants it back subtracts it first, as
// RenewBuiltInRules does.
bool Store(FKeyTable& table, int slot, std::string text) {
  if (slot < 1 || slot > kSlotCount) return false;
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  const int need = static_cast<int>(text.size()) + 1;
  // A full pool refuses the text; what is stored stays as it is.
  if (table.poolUsed + need > kPoolBytes) return false;
  table.poolUsed += need;
  table.slots[slot] = std::move(text);
  table.used[slot] = true;
  return true;
}

void AddRule(FKeyTable& table, const std::string& rule) {
  if (table.nextRule > kSlotCount) return;
  // Moves on only when the text was stored, which keeps the rules without gaps; FindRule stops at
  // the first unused slot.
  if (Store(table, table.nextRule, rule)) ++table.nextRule;
}

std::string Trimmed(std::string s) {
  paths::BlankTrim(s);
  return s;
}

// The slot of a key definition's name ("ALT-F3" -> 3), or 0.
int KeySlot(std::string name) {
  paths::UpcaseStr(name);
  for (size_t block = 0; block < 3; ++block) {
    const KeyBlock& b = kKeyBlocks[block];
    if (name.rfind(b.name, 0) != 0) continue;
    const std::string digits = name.substr(b.digitsAt, 2);
    // std::stoi throws on text without digits, so the check must come first.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int number = std::stoi(digits);
    if (number < 1 || number > kKeysPerBlock) return 0;
    // "CTRL-F7" is in block 1 and gives 1 * 10 + 7 = 17.
    return static_cast<int>(block) * kKeysPerBlock + number;
  }
  return 0;
}

constexpr const char* kEditVerb = "EDIT";
constexpr const char* kViewVerb = "VIEW";
constexpr const char* kEditRuleHead = "EDIT *.* = ";
constexpr const char* kViewRuleHead = "VIEW *.* = ";

std::string EditRule(Program& p) {
  return kEditRuleHead + Trimmed(p.settings.Editor.str()) + " {File}";
}
std::string ViewRule(Program& p) {
  return kViewRuleHead + Trimmed(p.settings.View.str()) + " {File}";
}

// Tests only how the line begins, in capitals. A line starting with "RUNNER" is stored too, but
// FindRule compares the whole verb and does not pick it for "RUN".
bool IsRuleLine(const std::string& line) {
  return line.rfind("RUN", 0) == 0 || line.rfind("VIEW", 0) == 0 || line.rfind("EDIT", 0) == 0;
}

void ReadFKeyFile(Program& p, const std::string& text) {
  FKeyTable& table = p.state.exec.fkeys;
  // The text is split up first because a key definition also takes the line after it.
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // Keys and rules read the line as far as it fits; the setup keywords refuse an over-long one.
    const std::string& whole = lines[i];
    const std::string line = whole.substr(0, kLineLength);
    if (line.empty() || line[0] == ';') continue;
    const size_t eq = line.find('=');
    const int slot = eq == std::string::npos ? 0 : KeySlot(Trimmed(line.substr(0, eq)));
    if (slot != 0) {
      Store(table, slot, Trimmed(line.substr(eq + 1)));
      // The next line is the key's label, whatever it holds.
      Store(table, slot + kFKeyCount, i + 1 < lines.size() ? lines[++i] : "");
    } else if (IsRuleLine(line)) {
      AddRule(table, line);
    }
    // Key and rule lines are offered here too. After a key definition i already stands on the
    // label, but whole still refers to the definition, so the label is never read as a setup line.
    config::ParseSetupLine(p, whole);
  }
}

// An empty element names the current directory: every file there matches.
bool MaskMatches(Program& p, const std::string& element, const std::string& name,
                 std::string_view host) {
  return element.empty() || paths::MatchesSpec(p, name, host, element);
}

std::string LabelShown(const std::string& label) {
  std::string out = cp437::FromUtf8(label);
  for (char& c : out) {
    // The cast matters where char is signed: without it, code page 437 characters from 128 up
    // would count as negative and be blanked.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

}  // namespace

void LoadFKeyTable(Program& p) {
  FKeyTable& table = p.state.exec.fkeys;
  table = FKeyTable{};
  for (const char* rule : kBuiltInRunRules) AddRule(table, rule);
  // An empty path means there is no such file, which is no failure: the built-in rules then stand
  // alone.
  const std::string file = FindProgram(p, kFKeyFileName);
  if (!file.empty()) {
    std::string text;
    const sys::DosCode code = p.system.ReadHostFile(file, text);
    if (code == sys::dos::kOk) {
      ReadFKeyFile(p, text);
    } else {
      calls::RecordCall(p, fileops::fn::kOpen, code);
    }
  }
  // Added after the file, so its own rules are found first, and so a setting changed by a setup
  // line is already in these texts. RenewBuiltInRules expects this order, EDIT and then VIEW.
  AddRule(table, EditRule(p));
  AddRule(table, ViewRule(p));
}

void RenewBuiltInRules(Program& p) {
  FKeyTable& table = p.state.exec.fkeys;
  // The catch-all edit and view rules are the last two the table holds.
  const int view = table.nextRule - 1;
  const int edit = view - 1;
  if (edit < kFirstRuleSlot) return;
  const auto renew = [&](int slot, const char* head, const std::string& rule) {
    std::string& old = table.slots[slot];
    // When the table or pool was full, another rule may stand here; without the expected head it
    // is left alone.
    if (old.rfind(head, 0) != 0) return;
    const std::string kept = old;
    table.poolUsed -= static_cast<int>(kept.size()) + 1;
    // If the new rule does not fit, the old one is stored again. That succeeds, since its charge
    // was just given back, and it restores the pool count.
    if (!Store(table, slot, rule)) Store(table, slot, kept);
  };
  renew(edit, kEditRuleHead, EditRule(p));
  renew(view, kViewRuleHead, ViewRule(p));
}

std::string FindRule(Program& p, const std::string& name, const std::string& verb) {
  return FindRule(p, name, {}, verb);
}

// Splits a rule at '=' into verb and masks on the left and the template on the right. "EDIT
// *.TXT,*.DOC =ED {File}" gives the verb "EDIT", two masks and the template "ED {File}". The
// template is returned untrimmed, and a matching rule without '=' ends the search with an empty
// result.
std::string FindRule(Program& p, const std::string& name, std::string_view host,
                     const std::string& verb) {
  const FKeyTable& table = p.state.exec.fkeys;
  for (int slot = kFirstRuleSlot; slot <= kSlotCount && table.used[slot]; ++slot) {
    const std::string& rule = table.slots[slot];
    const size_t eq = rule.find('=');
    std::string left = rule.substr(0, eq);
    if (left.size() > kMaxTextLength) left.resize(kMaxTextLength);
    paths::BlankTrim(left);
    const size_t blank = std::min(left.find(' '), left.size());
    if (Trimmed(left.substr(0, blank)) != verb) continue;
    const std::string masks = Trimmed(left.substr(blank));
    // The condition uses <= so that an empty mask list still gives one empty element, which
    // matches every name. A comma at the end has the same effect.
    for (size_t start = 0; start <= masks.size();) {
      size_t comma = masks.find(',', start);
      if (comma == std::string::npos) comma = masks.size();
      if (MaskMatches(p, Trimmed(masks.substr(start, comma - start)), name, host)) {
        return eq == std::string::npos ? "" : rule.substr(eq + 1);
      }
      start = comma + 1;
    }
  }
  return "";
}

namespace {

constexpr const char* kDebianEditor = "editor";
constexpr const char* kLastEditor = "vi";
constexpr const char* kFileField = " {File}";

// Whether the command's program word finds a program.
bool NamesProgram(Program& p, const std::string& command) {
  const std::string trimmed = Trimmed(command);
  // Only the first word is looked up; arguments after it play no part.
  const std::string word = trimmed.substr(0, trimmed.find(' '));
  return !word.empty() && !FindProgram(p, word).empty();
}

// Cuts at the same place as FindRule and keeps the blank after '=', so the two results can be
// compared for equality.
std::string TemplateOf(const std::string& rule) { return rule.substr(rule.find('=') + 1); }

}  // namespace

std::string EditorCommand(Program& p) {
  const std::string editor = Trimmed(p.settings.Editor.str());
  // An empty setting is returned as it is, without asking the environment.
  if (editor.empty() || NamesProgram(p, editor)) return editor;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::string chosen = Trimmed(p.system.GetEnv(variable));
    // A value of blanks counts as unset. The chosen command is not looked up here.
    if (!chosen.empty()) return chosen;
  }
  return FindProgram(p, kDebianEditor).empty() ? kLastEditor : kDebianEditor;
}

void RunAutorun(Program& p, const std::string& verb, bool addText) {
  const auto& list = p.state.list;
  std::string name;
  std::string_view host;
  // With an empty list or a pointer out of range, the name stays empty and the rules are searched
  // with that.
  if (list.count > 0 && list.pointer >= 1 && static_cast<size_t>(list.pointer) < list.entries.size()) {
    name = list.entries[list.pointer].name.str();
    host = filelist::OwnHostName(p, list.pointer);
  }
  std::string command = FindRule(p, name, host, verb);
  // The catch-all rule is recognised by its text. A BV9.SET rule with a different template runs as
  // written.
  if (verb == kEditVerb && command == TemplateOf(EditRule(p))) {
    command = EditorCommand(p) + kFileField;
  } else if (verb == kViewVerb && command == TemplateOf(ViewRule(p)) &&
             !NamesProgram(p, p.settings.View.str())) {
    const std::string pager = Trimmed(p.system.GetEnv("PAGER"));
    if (pager.empty()) {
      view::ViewPointedFile(p);
      return;
    }
    command = pager + kFileField;
  }
  if (!command.empty()) {
    if (addText) command += kAddText;
  } else {
    // With no rule, the command asks for a program. For A.TXT it becomes {Text "Execute what
    // program on A.TXT?~~>"} {File}; addText has no effect here.
    command = kAskProgramHead + name + kAskProgramTail;
  }
  p.state.exec.menuCall = true;
  RunCommand(p, command);
}

void RunFunctionKey(Program& p, uint8_t keyCode) {
  p.state.exec.menuCall = true;
  RunCommand(p, p.state.exec.fkeys.Text(keyCode - kFirstFKeyCode + 1));
}

std::string FKeyLabel(const Program& p, int slot) { return p.state.exec.fkeys.Text(slot); }

void ShowFKeySettings(Program& p) {
  tk::Toolkit& t = p.toolkit;
  const auto& colours = p.state.ui.live;
  ui::PopupWindow keys = nullptr, title = nullptr;
  ui::OpenPopup(p, keys, 1, 1, t.Cols() - 1, t.Rows() - 1, "");
  for (int i = 1; i <= kFKeyCount; ++i) {
    const int number = (i - 1) % kKeysPerBlock + 1;
    // Odd slots go left and even ones right, with a free row between blocks: slots 9 and 10 are on
    // row 10, slots 11 and 12 on row 6 + 1 + 5 = 12, and slot 30 on row 22.
    t.GotoXY(i % 2 == 1 ? 4 : 41, 6 + (i - 1) / 10 + ((i - 1) / 2) % 15);
    t.TextAttr = colours.subHi;
    // Lines up the one-digit numbers with F10.
    if (number != kKeysPerBlock) t.Write(" ");
    t.Write(std::string(kKeyBlocks[(i - 1) / kKeysPerBlock].shown) + std::to_string(number) + " ");
    t.TextAttr = colours.subDim;
    std::string label = LabelShown(FKeyLabel(p, i + kFKeyCount));
    // A label of the left column stops short of the right column.
    const int right = i % 2 == 1 ? 40 : t.WindowWidth(t.Current()) + 1;
    // After " Ctrl-F7 " from column 4 the cursor is at 13, which leaves 40 - 13 = 27 characters in
    // the left column.
    const int room = right - t.WhereX();
    if (static_cast<int>(label.size()) > room) label.resize(room > 0 ? room : 0);
    t.Write(label);
  }
  ui::OpenPopup(p, title, 20, 3, 39, 2, "");
  ui::HiWrite(p, kSettingsTitle);
  const core::KeyCode key = ui::ReadCommandKey(p);
  // A programmable key pressed on this screen is kept as the pending key; another key only closes
  // the screen.
  p.state.keys.PendingKey =
      key >= core::key::kAltF1 && key < core::key::kAltF1 + kFKeyCount ? key : core::kNoPendingKey;
  // Closed in the reverse of the order they were opened, as the title lies over the key list.
  ui::CloseWindow(p, title);
  ui::CloseWindow(p, keys);
  ui::UseMainQuadruple(p);
}

}  // namespace exec
