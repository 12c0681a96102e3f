// Forward declarations of another folder's classes are allowed; this file must pass the rule.
#pragma once

namespace tk {
class Toolkit;
}

namespace filelist {

int Planted();

}  // namespace filelist
