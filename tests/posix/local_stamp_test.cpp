#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "posix/local_stamp.h"
#include "posix/posix_util.h"

namespace {

// Sets TZ for one test and puts the old value back afterwards.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Times around each of the zone's offset changes in the years given, found by localtime_r.
std::vector<time_t> AroundTransitions(int fromYear, int toYear) {
  std::vector<time_t> out;
  struct tm start {};
  start.tm_year = fromYear - 1900;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  time_t t = timegm(&start) - 86400;
  const time_t end = t + static_cast<time_t>(toYear - fromYear + 1) * 366 * 86400;
  auto offsetAt = [](time_t when) {
    struct tm lt {};
    localtime_r(&when, &lt);
    return lt.tm_gmtoff;
  };
  for (long last = offsetAt(t); t < end; t += 3600) {
    const long now = offsetAt(t);
    if (now == last) continue;
    last = now;
    for (time_t d = -7200; d <= 7200; d += 599) out.push_back(t + d);
    for (time_t d = -2; d <= 2; ++d) out.push_back(t - 3600 + d);
  }
  return out;
}

std::vector<time_t> SampleTimes() {
  std::vector<time_t> out = {-86400 * 400, -1, 0, 1, 315532799, 315532800, 315575999,
                             315576000, 1704063599, 1704063600, 4354819199, 4354819200,
                             4354905600, 4102444800, 1099511627776};
  // Hourly over a year and then a second apart through days that a directory would hold.
  for (time_t t = 1693828800; t < 1693828800 + 366 * 86400; t += 3600 + 17) out.push_back(t);
  for (time_t t = 1711846800 - 100; t < 1711846800 + 100; ++t) out.push_back(t);
  std::vector<time_t> around = AroundTransitions(2019, 2025);
  out.insert(out.end(), around.begin(), around.end());
  return out;
}

TEST(LocalStamps, PackAsLocaltimeDoesInEveryZone) {
  struct Zone {
    const char* tz;
    bool file;  // a zone file, which a machine may lack
  };
  const Zone zones[] = {
      {"UTC0", false},
      {"CET-1CEST,M3.5.0,M10.5.0/3", false},
      {"EST5EDT,M3.2.0,M11.1.0", false},
      {"<+0545>-5:45", false},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", false},  // half an hour of summer time
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", false},      // changes at negative hours
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", false},
      {"Europe/Berlin", true},
      {"America/Sao_Paulo", true},
      {"Pacific/Apia", true},  // left out a whole day
      {"right/UTC", true},     // counts leap seconds
  };
  for (const Zone& z : zones) {
    const char* zone = z.tz;
    if (z.file && ::access((std::string("/usr/share/zoneinfo/") + zone).c_str(), R_OK) != 0) {
      continue;
    }
    ZoneScope scope(zone);
    sys::LocalStamps stamps;
    int differ = 0;
    for (time_t t : SampleTimes()) {
      const uint32_t want = sys::PackStamp(t);
      const uint32_t got = stamps.Pack(t);
      if (got != want && ++differ < 5) {
        ADD_FAILURE() << zone << " at " << t << ": " << std::hex << got << " for " << want;
      }
    }
    EXPECT_EQ(differ, 0) << zone;
  }
}

}  // namespace
