// The setup text file: keyword lines that set the settings, written by "Save to File" and read by
// "Load from File" and by the function-key file's reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct Program;

namespace config {

inline constexpr std::string_view kSetupFileName = "BV9.DFT";
// Longer lines are never applied: cutting one could leave a different value behind.
inline constexpr std::size_t kMaxSetupLine = 255;

// Applies a keyword line to the settings and their live copies. Returns false, changing nothing,
// for any line that sets no keyword: comments, unknown keywords, and values outside the keyword's
// range (a switch that is neither ON nor OFF, a number beyond its byte, an overwrite mode or sort
// order that does not exist, a name longer than its field, control bytes).
bool ParseSetupLine(Program& p, std::string_view line);

// The text "Save to File" writes, lines ended by CR LF.
std::string SetupFileText(const Program& p);

// Splits a text into lines as it arrives in pieces. Lines end with CR LF, LF or CR; a line longer
// than kMaxSetupLine is dropped whole rather than cut.
class TextLines {
 public:
  template <typename Apply>
  void Feed(std::string_view chunk, Apply&& apply);
  template <typename Apply>
  void Finish(Apply&& apply);

 private:
  std::string line_;
  bool tooLong_ = false;
  bool afterCr_ = false;
};

template <typename Apply>
void ForEachTextLine(std::string_view text, Apply&& apply) {
  TextLines lines;
  lines.Feed(text, apply);
  lines.Finish(apply);
}

// The small prompt for a file or program name: returns false when it was left with Esc. The
// edited text is in `name` either way.
bool AskFileName(Program& p, std::string_view title, std::string& name);

void SaveSetupFile(Program& p);
void LoadSetupFile(Program& p);

template <typename Apply>
void TextLines::Feed(std::string_view chunk, Apply&& apply) {
  for (char c : chunk) {
    const bool lf = c == '\n';
    if (lf && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (lf || afterCr_) {
      if (!tooLong_) apply(std::string_view(line_));
      line_.clear();
      tooLong_ = false;
    } else if (line_.size() < kMaxSetupLine) {
      line_ += c;
    } else {
      tooLong_ = true;
    }
  }
}

template <typename Apply>
void TextLines::Finish(Apply&& apply) {
  if (!line_.empty() && !tooLong_) apply(std::string_view(line_));
  line_.clear();
  tooLong_ = false;
  afterCr_ = false;
}

}  // namespace config
