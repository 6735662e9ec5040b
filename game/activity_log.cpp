// The activity log: entries appended one write each, and the header of a new log.
#include "game/activity_log.h"

#include "game/line_art.h"
#include "platform/files/files.h"

namespace tc {
namespace {

constexpr const char* kEnd = "\r\n";

std::string Stamp(const ClockReading& now) { return now.date + " at " + now.time; }

std::string HeaderText(const ClockReading& now) {
  std::string text;
  for (const std::string& line : ShadedBanner("The Tumblecrest Log Sheet")) text += line + kEnd;
  text += std::string(" ") + kEnd;
  text += " The SYSOP reset the combination on " + Stamp(now) + "." + kEnd;
  return text;
}

}  // namespace

void LogAttempt(Visit& v) {
  const ClockReading now = v.io.clock.Now();
  AppendToFile(kLogFile, std::string("   ") + kEnd + " " + v.call.CallerName +
                             " tried the krobe on " + Stamp(now) + kEnd);
}

void LogWin(Visit& v) {
  const ClockReading now = v.io.clock.Now();
  const std::string& name = v.call.CallerName;
  AppendToFile(kLogFile, std::string("   ") + kEnd + " " + name + " CRACKED the krobe on " +
                             Stamp(now) + "!!" + kEnd + " " + name + " won " + v.game.Prize +
                             "!!!!" + kEnd);
}

// A link at the log is replaced, its target left alone: the log is never written through one.
void StartNewLog(Clock& clock) {
  ReplaceFile(kLogFile, HeaderText(clock.Now()));
}

}  // namespace tc
