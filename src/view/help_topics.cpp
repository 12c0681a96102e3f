// The running text of the six help topics, shown in the viewer and printed by Alt-P.
#include "view/help_topics.h"

#include <span>
#include <string_view>

#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "view/viewer.h"

namespace view {

namespace {

// A line holding only a form feed starts a new page when printed.
constexpr std::string_view kNewPage = "\f";

#include "view/help_text.inc"

struct Topic {
  HelpTopic number;
  std::string_view title;
  std::span<const std::string_view> lines;
};

constexpr Topic kTopics[] = {
    {HelpTopic::kMain, "Main Help", kMainHelp},
    {HelpTopic::kSetup, "Setup Help", kSetupHelp},
    {HelpTopic::kChoose, "Choose Help", kChooseHelp},
    {HelpTopic::kOther, "Other Help", kOtherHelp},
    {HelpTopic::kCompare, "Compare Help", kCompareHelp},
    {HelpTopic::kWild, "Wild Help", kWildHelp},
};

const Topic* Find(HelpTopic topic) {
  for (const Topic& t : kTopics) {
    if (t.number == topic) return &t;
  }
  return nullptr;
}

}  // namespace

std::string_view HelpTopicTitle(HelpTopic topic) {
  const Topic* t = Find(topic);
  return t != nullptr ? t->title : std::string_view{};
}

void DeliverHelpTopic(Program& p, HelpTopic topic) {
  const Topic* t = Find(topic);
  if (t == nullptr) return;
  p.state.ui.viewer.fileName = std::string(t->title);
  p.state.ui.viewer.helpLineCount = 0;
  for (std::string_view line : t->lines) AddHelpLine(p, line);
}

}  // namespace view
