// The call clock. Its unit is seconds since the midnight that began the run's first day: the
// wall clock's time of day at the first reading of the run plus the monotonic time since. After
// midnight it goes on counting past 86399, so a deadline set before midnight still passes after
// it, and a change of the wall clock (daylight saving, a time step) neither shortens nor
// lengthens a visit.
#include "door/call_clock.h"

#include <algorithm>
#include <cmath>

#include "door/exits.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "door/status_bar.h"
#include "door/text_forms.h"

namespace tc {

namespace {

constexpr const char* kLimitText = "TIME LIMIT EXCEEDED!";
constexpr float kWarningWindow = 180;
constexpr size_t kMinutesWidth = 5;
// The most minutes the status bar's field shows; the visit still gets all it was granted.
constexpr float kMostMinutesShown = 9999;

float MinutesLeft(Visit& v, float now) { return std::floor((v.call.CallDeadline - now) / 60); }

// The call clock in milliseconds: the wall clock's time of day at the run's first reading plus
// the monotonic time since.
long CallClockMs(Visit& v) {
  const long mono = v.io.clock.MonotonicMs();
  if (v.clock.StartMonoMs < 0) {
    v.clock.StartSeconds = SecondsOfTimeText(v.io.clock.Now().time);
    v.clock.StartMonoMs = mono;
  }
  return v.clock.StartSeconds * 1000L + (mono - v.clock.StartMonoMs);
}

}  // namespace

float SecondsOfDay(Visit& v) { return static_cast<float>(CallClockMs(v) / 1000); }

long MsUntil(Visit& v, float seconds) {
  const double left = static_cast<double>(seconds) * 1000.0 - static_cast<double>(CallClockMs(v));
  return left <= 0 ? 0 : static_cast<long>(std::ceil(left));
}

std::string MinutesLeftText(Visit& v) {
  return NumberText(std::min(MinutesLeft(v, SecondsOfDay(v)), kMostMinutesShown));
}

void CheckTimeLimit(Visit& v) {
  // Up only once the deadline has passed by a whole second.
  if (SecondsOfDay(v) <= v.call.CallDeadline) return;
  PutColor(v, 12, v.out.Line.Text);  // the interrupted line once more, in light red
  v.io.console.Write(kLimitText, true);
  SendToLink(v, std::string(kLimitText) + "\r");
  LeaveDoor(v, DtrForm::kRestore);
}

bool GiveTimeWarning(Visit& v) {
  const float now = SecondsOfDay(v);
  if (now <= v.call.CallDeadline - kWarningWindow) return false;
  const float minutes = MinutesLeft(v, now);
  if (minutes == v.clock.LastWarned) return false;
  const std::string text = "** You have" + NumberText(minutes) + " minutes remaining! **";
  v.io.console.Write(text, true);
  v.clock.LastWarned = minutes;
  SendToLink(v, text + "\n");
  SendToLink(v, "\x07");
  return true;
}

void CheckTimeWarnings(Visit& v) {
  // The interrupted line again; its line end also takes the caller back to column 1.
  if (GiveTimeWarning(v)) PutLine(v, v.out.Line.Text);
}

float NextTimeEvent(Visit& v) {
  const float deadline = v.call.CallDeadline;
  const float past_deadline = std::floor(deadline) + 1;
  // From the first second of the window on, the first second of each minute left in turn.
  float second = std::max(SecondsOfDay(v), std::floor(deadline - kWarningWindow) + 1);
  while (second < past_deadline) {
    const float minutes = MinutesLeft(v, second);
    if (minutes != v.clock.LastWarned) return second;
    second = std::floor(deadline - 60 * minutes) + 1;
  }
  return std::min(second, past_deadline);
}

void RefreshTimeLeft(Visit& v) {
  // Cut to the field: a wider text would wrap into row 25 and scroll the bar away.
  const std::string text = MinutesLeftText(v).substr(0, kMinutesWidth);
  if (text == v.call.TimeLeftText) return;
  Console& con = v.io.console;
  const int row = con.Row(), col = con.Col();
  con.SetWindow(1, kBarMinutesRow);
  con.MoveCursor(kBarMinutesRow, kBarMinutesColumn, false);
  con.SetColor(kBarFg, kBarBg);
  con.Write(std::string(kMinutesWidth, ' '));
  con.MoveCursor(kBarMinutesRow, kBarMinutesColumn, false);
  con.SetColor(kBarFg, kBarBg);
  con.Write(text);
  con.SetWindow(1, kTextWindowBottom);
  con.MoveCursor(row, col, true);
  v.call.TimeLeftText = text;
  con.SetColor(14, 0);
}

}  // namespace tc
