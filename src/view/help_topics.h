// The command screen and the six help topics.
#pragma once

#include <string_view>

#include "view/viewer.h"

struct Program;

namespace view {

// F1 in the main screen: the table of all keys; a key pressed there runs as a command.
void CommandScreen(Program& p);

std::string_view HelpTopicTitle(HelpTopic topic);
// Names the viewer after the topic and hands its lines to AddHelpLine, in order.
void DeliverHelpTopic(Program& p, HelpTopic topic);

}  // namespace view
