// The mini-help panel and the about block.
#pragma once

struct Program;

namespace ui {

void ShowMiniHelp(Program& p, int step);
void DrawAboutPage(Program& p);

}  // namespace ui
