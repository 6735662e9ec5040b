// The activity log: entries appended one write each, and the header of a new log.
#include "game/activity_log.h"

#include "platform/files.h"

namespace tc {
namespace {

constexpr const char* kEnd = "\r\n";

std::string Codes(unsigned char code, int count) { return std::string(count, static_cast<char>(code)); }

std::string Stamp(const ClockReading& now) { return now.date + " at " + now.time; }

std::string HeaderText(const ClockReading& now) {
  const std::string c176 = Codes(176, 1), c177 = Codes(177, 1), c178 = Codes(178, 1),
                    c219 = Codes(219, 1);
  std::string text;
  text += " " + Codes(176, 78) + kEnd;
  text += " " + c176 + c219 + Codes(223, 74) + c219 + c176 + kEnd;
  text += " " + c176 + c219 + std::string(16, ' ') + c176 + " " + c177 + " " + c178 + " " + c219 +
          "The Tumblecrest Log Sheet" + c219 + " " + c178 + " " + c177 + " " + c176 +
          std::string(19, ' ') + c219 + c176 + kEnd;
  text += " " + c176 + c219 + Codes(220, 74) + c219 + c176 + kEnd;
  text += " " + Codes(176, 78) + kEnd;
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

void StartNewLog(Clock& clock) { ReplaceFile(kLogFile, HeaderText(clock.Now())); }

}  // namespace tc
