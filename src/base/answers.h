// The answers of the program's questions: which keys go ahead.
#pragma once

#include <optional>

#include "base/key_codes.h"

namespace core {

// T says yes wherever Y does: every question with a yes has always taken both, so one that
// refused T would be the one question where a user's habit of answering T goes wrong.
constexpr bool AnswersYes(KeyCode key) { return key == 'Y' || key == 'T'; }

// Whether an answer to the overwrite question overwrites; nothing for a key that is no answer.
// A, N and Esc keep the destination; B overwrites it, C every file of the run (taken also where
// only one file is offered), and a yes overwrites.
constexpr std::optional<bool> OverwriteAnswer(KeyCode key) {
  if (key == key::kEsc || key == 'A' || key == 'N') return false;
  if (key == 'B' || key == 'C' || AnswersYes(key)) return true;
  return std::nullopt;
}

}  // namespace core
