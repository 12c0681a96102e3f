/*
 * Turns a movement key into a new list pointer: single steps also keep the screen row in
 * pointerRow and scroll at the window's edge, while page and list jumps change the pointer without
 * checking its bounds, and AdjustView runs after every key.
 */
#include "filelist/movement.h"

#include "base/program.h"
#include "filelist/list_view.h"

namespace filelist {

namespace key = core::key;

bool MovePointer(Program& p, core::KeyCode key) {
  auto& l = p.state.list;
  bool moved = true;
  switch (key) {
    case key::kUp:
      if (l.pointer >= 2) {
        --l.pointer;
        if (l.pointerRow >= 2) {
          --l.pointerRow;
        } else {
          ScrollOneDown(p);
        }
      }
      break;
    case key::kDown:
      if (l.pointer < l.count) {
        ++l.pointer;
        if (l.pointerRow < l.page) {
          ++l.pointerRow;
        } else {
          ScrollOneUp(p);
        }
      }
      break;
    case key::kHome:
      // The first press goes to the top row: pointer 15 on row 5 gives 11. From the top row it
      // steps to the entry before and asks for the bottom row.
      if (l.pointerRow >= 2) {
        l.pointer = static_cast<int16_t>(l.pointer - l.pointerRow + 1);
      } else {
        --l.pointer;
        l.pointerRow = static_cast<uint8_t>(l.page);
      }
      break;
    case key::kEnd:
      if (l.pointerRow < l.page) {
        l.pointer = static_cast<int16_t>(l.pointer + l.page - l.pointerRow);
      } else {
        ++l.pointer;
        l.pointerRow = 1;
      }
      break;
    case key::kPgUp:
      l.pointer = static_cast<int16_t>(l.pointer - l.page);
      break;
    case key::kPgDn:
      l.pointer = static_cast<int16_t>(l.pointer + l.page);
      break;
    case key::kCtrlHome:
      l.pointer = 1;
      break;
    case key::kCtrlEnd:
      l.pointer = static_cast<int16_t>(l.count);
      break;
    case key::kCtrlPgUp:
      l.pointer = static_cast<int16_t>(l.pointer / 2);
      break;
    case key::kCtrlPgDn:
      // Goes half the remaining way: from 40 of 100 to 70.
      l.pointer = static_cast<int16_t>(l.pointer + (l.count - l.pointer) / 2);
      break;
    default:
      moved = false;
  }
  AdjustView(p);
  return moved;
}

}  // namespace filelist
