// The function-key and autorun table: thirty programmable keys with labels and the RUN, VIEW
// and EDIT rules, read from BV9.SET.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Program;

namespace exec {

inline constexpr const char* kFKeyFileName = "BV9.SET";

void LoadFKeyTable(Program& p);
// The catch-all EDIT and VIEW rules follow the Editor and View settings again.
void RenewBuiltInRules(Program& p);
// The template of the first rule of the verb ("RUN", "VIEW", "EDIT") whose masks match the
// 8.3 name, or the host name (empty: none of its own), in the current directory; empty when none
// does.
std::string FindRule(Program& p, const std::string& name, const std::string& verb);
std::string FindRule(Program& p, const std::string& name, std::string_view host,
                     const std::string& verb);
// E, V (and F2, F3) on the pointed file. The DOS programs the default settings name are rarely
// here: an editor setting that names no program runs the user's editor (EditorCommand), a view
// setting that names none runs $PAGER or the built-in viewer.
void RunAutorun(Program& p, const std::string& verb, bool addText);
// The editor command: the Editor setting, or, when it names no program here, $VISUAL, else
// $EDITOR, else `editor` (Debian's choice of the user's editor), else vi.
std::string EditorCommand(Program& p);
void RunFunctionKey(Program& p, uint8_t keyCode);
std::string FKeyLabel(const Program& p, int slot);
void ShowFKeySettings(Program& p);

}  // namespace exec
