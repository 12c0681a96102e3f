#include "paths/wildcard.h"

#include "base/limits.h"
#include "base/program.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace nav {
namespace {

constexpr std::size_t kMaskPartLength = 8;
constexpr std::size_t kMaskLength = 12;

void SplitAtDot(const std::string& text, std::string& base, std::string& extension) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    base = text;
    extension.clear();
  } else {
    base = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

}  // namespace

bool MatchPart(const std::string& namePart, std::string maskPart) {
  if (maskPart.size() > kMaskPartLength) maskPart.resize(kMaskPartLength);
  const std::size_t star = maskPart.find('*');
  if (star != std::string::npos) {
    maskPart.erase(star, 1);
    if (maskPart.size() < namePart.size()) {
      maskPart.insert(star, namePart.size() - maskPart.size(), '?');
    }
  }
  if (maskPart.size() != namePart.size()) return false;
  for (std::size_t i = 0; i < maskPart.size(); ++i) {
    if (maskPart[i] != '?' && maskPart[i] != namePart[i]) return false;
  }
  return true;
}

bool MatchMasks(const std::string& name, std::string masks) {
  if (masks.size() > kMaxTextLength) masks.resize(kMaxTextLength);
  std::string nameBase, nameExtension;
  SplitAtDot(name.substr(0, kMaskLength), nameBase, nameExtension);
  // An empty list is one empty mask, which only an empty name matches.
  do {
    std::string mask;
    NextWord(mask, masks);
    if (mask.size() > kMaskLength) mask.resize(kMaskLength);
    std::string maskBase, maskExtension;
    SplitAtDot(mask, maskBase, maskExtension);
    if (MatchPart(nameExtension, maskExtension) && MatchPart(nameBase, maskBase)) return true;
  } while (!masks.empty());
  return false;
}

bool MatchesSpec(Program& p, const std::string& name, const std::string& spec) {
  std::string dir, mask;
  uint8_t code = 0;
  SplitPathMask(p, spec.substr(0, kMaxTextLength), dir, mask, code);
  if (!MatchMasks(name.substr(0, kMaxTextLength), mask)) return false;
  if (dir.empty()) return true;
  const std::string& current = p.state.CurrentPath;
  if (dir.size() >= 2 && dir[1] == ':') {
    if (current.empty() || current[0] != dir[0]) return false;
    dir.erase(0, 2);
  }
  // "C:\TP\" stands for the directory C:\TP and every directory whose path contains it.
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  return current.find(dir) != std::string::npos;
}

}  // namespace nav
