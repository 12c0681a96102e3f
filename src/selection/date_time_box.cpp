#include "selection/date_time_box.h"

#include "base/cp437.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/line_input.h"
#include "ui/popups.h"
#include "ui/toolkit/toolkit.h"

namespace selection {

namespace {

constexpr int kFieldWidth = 8;
constexpr int kDateColumn = 5;
constexpr int kTimeColumn = 16;
constexpr int kFieldRow = 4;

}  // namespace

bool DateTimeBox(Program& p, std::string_view title, std::string& date, std::string& time) {
  tk::Toolkit& t = p.toolkit;
  ui::PopupWindow popup = nullptr;
  ui::OpenPopup(p, popup, 24, 7, 28, 6, title);
  t.WriteLn();
  ui::HiWriteLn(p, "|      Date       Time");
  const std::string rule = cp437::FromUtf8("──────────");
  t.WriteLn("  " + cp437::FromUtf8("┌") + rule + cp437::FromUtf8("┬") + rule + cp437::FromUtf8("┐"));
  const std::string side = cp437::FromUtf8("│");
  t.WriteLn("  " + side + std::string(10, ' ') + side + " " + time + " " + side);
  t.Write("  " + cp437::FromUtf8("└") + rule + cp437::FromUtf8("┴") + rule + cp437::FromUtf8("┘"));

  ui::UiState& ui = p.state.ui;
  const bool fixedField = ui.fixedField;
  const uint8_t insertMode = p.settings.InsertMode;
  ui.fixedField = true;
  p.settings.InsertMode = 0;
  t.TextAttr = ui.live.subHi;
  t.GotoXY(kDateColumn, kFieldRow);
  date = ui::EditLine(p, date, kFieldWidth);
  if (p.state.keys.NotAborted) {
    t.GotoXY(kTimeColumn, kFieldRow);
    time = ui::EditLine(p, time, kFieldWidth);
  }
  ui.fixedField = fixedField;
  p.settings.InsertMode = insertMode;
  ui::ClosePopup(p);
  return p.state.keys.NotAborted;
}

}  // namespace selection
