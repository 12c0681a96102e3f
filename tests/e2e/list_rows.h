// Reading the file list off the screen: names by row, the marked (highlighted) ones, and the
// row the pointer marker stands on.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

inline constexpr int kFirstListRow = 2;
inline constexpr int kLastListRow = 24;
inline constexpr int kNameColumn = 4;  // after the frame and the two marker columns
inline constexpr int kHighlight = 11;  // a marked row's name colour: light cyan
inline constexpr char32_t kMarkerArrow = U'\u25BA';

inline std::string NameOnRow(const Session& s, int row) {
  std::string name;
  for (int col = kNameColumn; col < kNameColumn + 12; ++col) {
    const char32_t ch = s.Cell(col, row).ch;
    if (ch == U' ') break;
    name += static_cast<char>(ch);
  }
  return name;
}

inline std::vector<std::string> ListedNames(const Session& s) {
  std::vector<std::string> names;
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    std::string name = NameOnRow(s, row);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The names whose rows are drawn in the highlight colour.
inline std::vector<std::string> HighlightedNames(const Session& s) {
  std::vector<std::string> names;
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    std::string name = NameOnRow(s, row);
    if (!name.empty() && s.Cell(kNameColumn, row).fg == kHighlight) names.push_back(name);
  }
  return names;
}

inline int RowOf(const Session& s, const std::string& name) {
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    if (NameOnRow(s, row) == name) return row;
  }
  return 0;
}

// The list row the pointer marker stands on, 0 when none.
inline int MarkerRow(const Session& s) {
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    if (s.Cell(kNameColumn - 1, row).ch == kMarkerArrow) return row;
  }
  return 0;
}

inline std::string PointedName(const Session& s) {
  const int row = MarkerRow(s);
  return row == 0 ? "" : NameOnRow(s, row);
}

}  // namespace e2e
