// Colours, window effects and the line editor's mode flags.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/colours.h"
#include "base/dos.h"

namespace ui {

// Live colours in the order of the settings.
struct LiveColours {
  uint8_t mainDim = 0x07, mainHi = 0x0F, mainBorder = 0x07;
  uint8_t subDim = 0x07, subHi = 0x0F, subBorder = 0x07;
  uint8_t header = 0x70;
};

// The viewer's file-name variable and the help text on its way to the viewer or the printer.
struct ViewerState {
  std::string fileName;  // empty: the pointed entry; a help topic puts its title here
  int helpLineCount = 0;
  bool printing = false;
  sys::Handle printer = 0;
  std::vector<std::string> helpLines;
};

using Quadruple = std::array<uint8_t, 4>;

struct UiState {
  LiveColours live;
  Quadruple mainQuad{};
  Quadruple popupQuad{};
  Quadruple currentQuad{};
  tk::ColourSet mainSet;
  tk::ColourSet popupSet;
  uint32_t windowOptions = 0;
  bool cursorShown = false;
  // Line editor modes set by callers.
  bool fixedField = false;
  bool homeEndMode = false;
  // A path field: letters are upper-cased as typed unless the text begins as a host path ("/",
  // "~", "./", "../"), whose names keep their case. Set and cleared by the caller.
  bool hostPathField = false;
  bool startAtEnd = false;
  bool lineEdited = false;  // the last EditLine changed its text by a key
  ViewerState viewer;
};

}  // namespace ui
