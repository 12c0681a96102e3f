/*
 * Loads help topics into a fresh TestProgram through DeliverHelpTopic and reads the result back
 * from the viewer state. One test walks the lines of a topic and checks its title, the width of
 * its lines and the order of its headings. The other uses Paragraph to join the lines about a
 * single key and looks for words that must, or must not, be there. Each delivery gets its own
 * TestProgram, so no topic sees the lines of the one before.
 */
#include "view/help_topics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace {

struct TopicCase {
  view::HelpTopic topic;
  const char* title;
  std::vector<std::string> headings;  // in this order
};

TEST(HelpTopics, EachTopicHasItsTitleAndItsHeadingsInOrderInLinesOf80) {
  const TopicCase cases[] = {
      {view::HelpTopic::kMain, "Main Help",
       {"General Information & What You Need to Know:", "Commands:",
        "Screen Display Explanations:", "Advanced Features:", "How to Print this Help Text:"}},
      {view::HelpTopic::kSetup, "Setup Help",
       {"BV9 Setup Help", "BV9 Setup Commands:", "Other saved information:"}},
      {view::HelpTopic::kChoose, "Choose Help", {"Choosing a Directory:", "Advanced Techniques:"}},
      {view::HelpTopic::kOther, "Other Help", {"Other File Select Options:"}},
      {view::HelpTopic::kCompare, "Compare Help",
       {"Compare Directories Help:", "The Display:", "Comparison Selections:", "Action Menu:"}},
      {view::HelpTopic::kWild, "Wild Help", {"WildCard Selection Help:"}},
  };
  for (const TopicCase& c : cases) {
    testing_support::TestProgram t;
    view::DeliverHelpTopic(t.p, c.topic);
    const ui::ViewerState& v = t.p.state.ui.viewer;
    EXPECT_EQ(v.fileName, c.title);
    EXPECT_EQ(view::HelpTopicTitle(c.topic), c.title);
    EXPECT_EQ(v.helpLineCount, static_cast<int>(v.helpLines.size()));
    // Index of the heading still awaited. It moves on only when that heading turns up, so one that
    // is missing or out of order holds it back and the count after the loop falls short.
    size_t next = 0;
    for (size_t i = 0; i < v.helpLines.size(); ++i) {
      const std::string& line = v.helpLines[i];
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.find('\f'), std::string::npos) << "a page break shows as an empty line";
      if (next < c.headings.size() && line.find(c.headings[next]) != std::string::npos) {
        // Underlined by dashes of its own length.
        if (i + 1 < v.helpLines.size() && v.helpLines[i + 1].find('-') != std::string::npos) {
          EXPECT_EQ(v.helpLines[i + 1].find_first_not_of(' '), line.find_first_not_of(' '));
        }
        ++next;
      }
    }
    EXPECT_EQ(next, c.headings.size()) << c.title;
    EXPECT_GT(v.helpLines.size(), 10u) << c.title;
  }
}

// The paragraph of a topic that begins with `start`, its continuation lines joined.
std::string Paragraph(view::HelpTopic topic, const std::string& start) {
  testing_support::TestProgram t;
  view::DeliverHelpTopic(t.p, topic);
  const std::vector<std::string>& lines = t.p.state.ui.viewer.helpLines;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Skips lines that do not begin with start. The keys are given with a trailing space, so "O "
    // finds the paragraph of the O key and not a line beginning with "Other".
    if (lines[i].rfind(start, 0) != 0) continue;
    text = lines[i];
    while (++i < lines.size() && lines[i].rfind("   ", 0) == 0) text += " " + lines[i];
    break;
  }
  // Empty when no line begins with start. Joined lines keep their indent, so a phrase that wraps
  // in the help text is not found as one string.
  return text;
}

// What the help says a key does is what the key does.
TEST(HelpTopics, KeyParagraphsDescribeWhatTheKeysDo) {
  struct Claim {
    view::HelpTopic topic;
    const char* start;
    std::vector<std::string> says;
    std::vector<std::string> mustNotSay;
  };
  const Claim claims[] = {
      // The O menu reverses marks, marks from the pointer and removes entries; no attributes.
      {view::HelpTopic::kMain, "O ", {"Reverse", "pointer", "removes"}, {"attribute"}},
      // Novice mode ignores A, Alt-A and Alt-T; T still re-dates the pointed file.
      {view::HelpTopic::kSetup, "K ", {"Alt-A", "Alt-T"}, {"dates cannot be changed"}},
  };
  for (const Claim& c : claims) {
    const std::string text = Paragraph(c.topic, c.start);
    // Ends the test on an empty paragraph, where the mustNotSay checks would pass without testing
    // anything.
    ASSERT_FALSE(text.empty()) << c.start;
    for (const std::string& word : c.says) EXPECT_NE(text.find(word), std::string::npos) << text;
    for (const std::string& word : c.mustNotSay) {
      EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
  }
}

}  // namespace
