// A visit set up as the start-up leaves it, for the tests of the status bar, the hot keys and
// the chat: either a LOCAL test visit or a caller on COM1, hot keys armed, 29 minutes left.
#pragma once

#include <string>

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "support/fake_platform.h"

namespace tc::test {

inline std::string Color(int n) {
  static const char* const kCodes[] = {"",     "0;34", "0;32", "0;36", "0;31", "0;35",
                                       "0;33", "0;37", "1;30", "1;34", "1;32", "1;36",
                                       "1;31", "1;35", "1;33", "1;37"};
  return "\x1b[" + std::string(kCodes[n]) + ";40m";
}

enum class Kind { kLocal, kDropFileLocal, kRemote };

struct SysopVisit : FakeDoor {
  explicit SysopVisit(Kind kind = Kind::kRemote, std::string name = "Ann Caller") {
    Visit& v = visit;
    v.config.BbsName = "Rurari BBS";
    v.call.CallerName = std::move(name);
    v.call.CarriageReturn = "\r";
    v.call.LineFeed = "\n";
    v.call.FormFeed = "\f";
    v.call.LocalErase = "\x1d \x1d";
    v.call.RemoteErase = "\b \b";
    if (kind == Kind::kRemote) {
      v.call.CommandTail = "KROBE2.CFG";
      v.call.PortName = "COM1";
      v.call.ModemControlPort = 0x3FC;
      v.call.ModemStatusPort = 0x3FE;
      v.call.RateText = "2400";
      v.call.LinkLabel = "2400";
      InitColors(v);
      v.line = links.Open("COM1:2400,N,8,1,CS,DS,CD");
      v.ports = &links;
      v.call.LinkOpen = true;
    } else {
      v.call.CommandTail = kind == Kind::kLocal ? "LOCAL" : "KROBE2.CFG";
      v.call.IsLocal = 1;
      v.call.LinkLabel = "Local";
    }
    ArmHotKeys(v);
    SetMinutesLeft(29);
  }

  // The deadline half a minute past whole minutes, so the number shown stays put for a while.
  void SetMinutesLeft(int minutes) { visit.call.CallDeadline = Now() + minutes * 60 + 30; }
  float Now() { return SecondsOfDay(visit); }
  long At(long ms_from_now) { return clock.Ms() + ms_from_now; }
  // Characters of row `row` from column `col` (1-based), `count` of them.
  std::string Cells(int row, int col, int count) const {
    return std::string(console.model().RowText(row).substr(col - 1, count));
  }
  // The first row whose text begins with `start`; 0 when none.
  int RowStarting(const std::string& start) const {
    for (int r = 1; r <= 25; ++r) {
      if (ScreenRow(r).rfind(start, 0) == 0) return r;
    }
    return 0;
  }
};

}  // namespace tc::test
