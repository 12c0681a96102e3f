// The mini-help panel and the about block.
#pragma once

struct Program;

namespace ui {

void ShowMiniHelp(Program& p, int step);
void DrawAboutPage(Program& p);
// Whether the page the panel opens on shows the function-key labels.
bool MiniHelpShowsFKeyLabels(const Program& p);

}  // namespace ui
