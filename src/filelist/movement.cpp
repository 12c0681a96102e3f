#include "filelist/movement.h"

#include "base/program.h"
#include "filelist/list_view.h"

namespace filelist {

namespace key = core::key;

namespace {

// Up and Down step one entry and scroll at the window's edge; Home and End go to the window's
// first and last rows, and from there one entry on, to the page before or after.
void StepUp(Program& p) {
  FileList& l = p.state.list;
  if (l.pointer < 2) return;
  --l.pointer;
  if (l.pointerRow >= 2) {
    --l.pointerRow;
  } else {
    ScrollOneDown(p);
  }
}

void StepDown(Program& p) {
  FileList& l = p.state.list;
  if (l.pointer >= l.count) return;
  ++l.pointer;
  if (l.pointerRow < l.page) {
    ++l.pointerRow;
  } else {
    ScrollOneUp(p);
  }
}

void ToWindowTop(Program& p) {
  FileList& l = p.state.list;
  if (l.pointerRow >= 2) {
    l.pointer = static_cast<int16_t>(l.pointer - l.pointerRow + 1);
  } else {
    --l.pointer;
    l.pointerRow = static_cast<uint8_t>(l.page);
  }
}

void ToWindowBottom(Program& p) {
  FileList& l = p.state.list;
  if (l.pointerRow < l.page) {
    l.pointer = static_cast<int16_t>(l.pointer + l.page - l.pointerRow);
  } else {
    ++l.pointer;
    l.pointerRow = 1;
  }
}

// The pointer may leave the list here; AdjustView brings it back inside.
struct Move {
  core::KeyCode key;
  void (*move)(Program& p);
};

constexpr Move kMoves[] = {
    {key::kUp, StepUp},
    {key::kDown, StepDown},
    {key::kHome, ToWindowTop},
    {key::kEnd, ToWindowBottom},
    {key::kPgUp,
     [](Program& p) {
       FileList& l = p.state.list;
       l.pointer = static_cast<int16_t>(l.pointer - l.page);
     }},
    {key::kPgDn,
     [](Program& p) {
       FileList& l = p.state.list;
       l.pointer = static_cast<int16_t>(l.pointer + l.page);
     }},
    {key::kCtrlHome, [](Program& p) { p.state.list.pointer = 1; }},
    {key::kCtrlEnd,
     [](Program& p) { p.state.list.pointer = static_cast<int16_t>(p.state.list.count); }},
    {key::kCtrlPgUp,
     [](Program& p) {
       FileList& l = p.state.list;
       l.pointer = static_cast<int16_t>(l.pointer / 2);
     }},
    {key::kCtrlPgDn,
     [](Program& p) {
       FileList& l = p.state.list;
       l.pointer = static_cast<int16_t>(l.pointer + (l.count - l.pointer) / 2);
     }},
};

}  // namespace

bool MovePointer(Program& p, core::KeyCode key) {
  bool moved = false;
  for (const Move& m : kMoves) {
    if (m.key != key) continue;
    m.move(p);
    moved = true;
    break;
  }
  AdjustView(p);
  return moved;
}

}  // namespace filelist
