// The answers of the program's questions: which keys go ahead.
#pragma once

#include "base/key_codes.h"

namespace core {

// T says yes wherever Y does, in every question that has a yes (T as in "true"): the questions
// have always taken both, and one that refused T would be the one a user's habit goes wrong in.
constexpr bool AnswersYes(KeyCode key) { return key == 'Y' || key == 'T'; }

}  // namespace core
