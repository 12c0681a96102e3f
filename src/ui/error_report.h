// The error report: the first failure a command held is shown in a popup before the next key.
#pragma once

#include <cstdint>
#include <string>

struct Program;

namespace ui {

// The texts of the two tables (empty when the table has no entry).
std::string ErrorMessage(uint8_t code);
std::string ActivityName(uint8_t function);
void ShowErrorReport(Program& p);
// Closes the error popup if it is still open; true when it was.
bool CloseErrorReport(Program& p);

}  // namespace ui
