#include "platform/system/clock.h"

#include <cstdio>
#include <ctime>

namespace tc {

ClockReading SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t now = ts.tv_sec;
  std::tm tm{};
  localtime_r(&now, &tm);
  char time[32], date[32];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return {time, date, static_cast<int>(ts.tv_nsec / 1000000)};
}

long SystemClock::MonotonicMs() { return SystemMonotonicMs(); }

long SystemMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long DayNumber(const std::string& date) {
  int m = 0, d = 0, y = 0;
  if (date.size() != 10 || std::sscanf(date.c_str(), "%2d-%2d-%4d", &m, &d, &y) != 3) return 0;
  // Days from the civil date (proleptic Gregorian calendar).
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace tc
