// The internal viewer (a file or a help topic on the whole screen) and printing the help text.
#pragma once

#include <cstdint>
#include <string_view>

struct Program;

namespace view {

// The six help topics, numbered as the viewer takes them.
enum class HelpTopic : uint8_t {
  kMain = 1,
  kSetup = 2,
  kChoose = 3,
  kOther = 4,
  kCompare = 5,
  kWild = 6,
};

inline constexpr int kViewFile = 0;

// Source 0 views the file named by the viewer's file-name variable, or the pointed entry when it
// is empty; 1 to 6 a help topic. Returns when the user presses Esc.
void ViewText(Program& p, int source);

// F1 in a dialog: the topic in the viewer, and the dialog's window and colours current again.
void ShowHelpTopic(Program& p, HelpTopic topic);

// Alt-V.
void ViewPointedFile(Program& p);

// One line of a help topic: to the printer while printing, else into the viewer's lines.
void AddHelpLine(Program& p, std::string_view line);

// Alt-P.
void PrintHelp(Program& p);

}  // namespace view
