// Packing many host times as DOS stamps without asking the C library's zone code for each.
#pragma once

#include <cstdint>
#include <ctime>

namespace sys {

// Gives what PackStamp gives. Each UTC day whose local offset localtime_r shows the same at its
// first and last second is converted by arithmetic; any other day goes to localtime_r for every
// time in it. One cache serves one thread, for one search.
class LocalStamps {
 public:
  uint32_t Pack(time_t when);

 private:
  struct Day {
    int64_t day = INT64_MIN;  // the UTC day, in days since 1970
    int64_t offset = 0;       // local minus UTC seconds all through it
    int64_t localStart = 0;   // local seconds at the start of the local day it begins in
    uint32_t dates[2] = {};   // the DOS dates of that local day and the next, or a kDate mark
    bool uniform = false;
  };
  static constexpr int kSlots = 256;  // a directory's times spread over months come in any order
  Day days_[kSlots];
};

}  // namespace sys
