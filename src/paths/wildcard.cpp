#include "paths/wildcard.h"

#include "base/host_text.h"
#include "base/limits.h"
#include "base/program.h"
#include "paths/paths.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"

namespace paths {
namespace {

constexpr std::size_t kMaskPartLength = 8;
constexpr std::size_t kMaskLength = 12;

void SplitAtDot(const std::string& text, std::string& base, std::string& extension) {
  // Without a dot the extension is empty, so the mask "*" fits only names that have no extension,
  // while "*.*" fits those and the others.
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    base = text;
    extension.clear();
  } else {
    base = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

void SplitAtLastDot(const std::string& text, std::string& base, std::string& extension) {
  const std::size_t dot = text.rfind('.');
  base = text.substr(0, dot);
  extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

// The first asterisk stands for any run, the empty one included; a question mark for one
// character.
bool MatchWholePart(const std::string& namePart, std::string maskPart) {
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

}  // namespace

bool MatchPart(const std::string& namePart, std::string maskPart) {
  if (maskPart.size() > kMaskPartLength) maskPart.resize(kMaskPartLength);
  return MatchWholePart(namePart, maskPart);
}

bool MatchMasks(const std::string& name, std::string masks) {
  return MatchMasks(name, {}, std::move(masks));
}

bool MatchMasks(const std::string& name, std::string_view host, std::string masks) {
  if (masks.size() > kMaxTextLength) masks.resize(kMaxTextLength);
  std::string nameBase, nameExtension;
  SplitAtDot(name.substr(0, kMaskLength), nameBase, nameExtension);
  std::string hostBase, hostExtension;
  if (!host.empty()) {
    std::string shown = host_text::Shown(host);
    UpcaseStr(shown);
    SplitAtLastDot(shown, hostBase, hostExtension);
  }
  // An empty list is one empty mask, which only an empty name matches.
  do {
    std::string whole;
    NextWord(whole, masks);
    std::string mask = whole.substr(0, kMaskLength);
    std::string maskBase, maskExtension;
    SplitAtDot(mask, maskBase, maskExtension);
    if (MatchPart(nameExtension, maskExtension) && MatchPart(nameBase, maskBase)) return true;
    if (host.empty()) continue;
    SplitAtLastDot(whole, maskBase, maskExtension);
    if (MatchWholePart(hostExtension, maskExtension) && MatchWholePart(hostBase, maskBase)) {
      return true;
    }
  } while (!masks.empty());
  return false;
}

bool MatchesSpec(Program& p, const std::string& name, const std::string& spec) {
  return MatchesSpec(p, name, {}, spec);
}

bool MatchesSpec(Program& p, const std::string& name, std::string_view host,
                 const std::string& spec) {
  std::string dir, mask;
  uint8_t code = 0;
  SplitPathMask(p, spec.substr(0, kMaxTextLength), dir, mask, code);
  if (!MatchMasks(name.substr(0, kMaxTextLength), host, mask)) return false;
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

}  // namespace paths
