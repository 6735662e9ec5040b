// The call clock: seconds of the day, the caller's deadline, the warnings of the last three
// minutes and the time limit.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

// The status bar's minutes field: columns 76 to 80 of row 24.
constexpr int kBarMinutesRow = 24, kBarMinutesColumn = 76;

// Seconds since the midnight that began the run's day: the time of day of the run's first
// reading plus the monotonic seconds since. It counts on past 86399 after midnight, so deadlines
// stay right across it, and no step of the wall clock moves it.
float SecondsOfDay(Visit& v);
// Milliseconds from now until SecondsOfDay first reaches `seconds` (0 when it has).
long MsUntil(Visit& v, float seconds);
// Ends the visit with "TIME LIMIT EXCEEDED!" once the deadline has passed.
void CheckTimeLimit(Visit& v);
// Warns once for each whole minute of the last three, then writes the line being written again.
void CheckTimeWarnings(Visit& v);
// The warning alone, on both sides: true when one was due and given.
bool GiveTimeWarning(Visit& v);
// The SecondsOfDay at which the two tests next act: the first second of a minute of the last
// three that has not been warned about, or the first second past the deadline, whichever comes
// first (now, when one is due already).
float NextTimeEvent(Visit& v);
// Redraws the minutes left in the status bar when the number has changed.
void RefreshTimeLeft(Visit& v);
// The minutes-left text: number text of INT((CallDeadline - SecondsOfDay) / 60), at most 9999.
std::string MinutesLeftText(Visit& v);

}  // namespace tc
