// The pointer marker beside the list's pointer row; a popup takes it away before it opens.
#pragma once

struct Program;

namespace ui {

void DrawPointerMarker(Program& p);
void ErasePointerMarker(Program& p);

}  // namespace ui
