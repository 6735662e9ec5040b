// The wall clock and the monotonic clock, behind an interface that tests replace. Dates and
// times shown or written come from the wall clock; durations are measured on the monotonic one,
// which no change of the wall clock (daylight saving, a time step, the sysop) moves.
#pragma once

#include <string>

namespace tc {

// One reading of the clock: the time and the date of the same moment.
struct ClockReading {
  std::string time;  // "hh:mm:ss", 24-hour clock
  std::string date;  // "mm-dd-yyyy"
  int ms = 0;        // milliseconds into the second of `time`, 0 to 999
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  // Milliseconds since an arbitrary moment before the run; never goes back.
  virtual long MonotonicMs() = 0;
};

// The system's local time.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
  long MonotonicMs() override;
};

// The system's monotonic clock in milliseconds, as SystemClock gives it; for the platform's own
// limits (a send that waits for room).
long SystemMonotonicMs();

// Days since 1 January 1970 for a date in the form "mm-dd-yyyy"; 0 when it is not one.
long DayNumber(const std::string& date);

}  // namespace tc
