// A visit set up as the start-up leaves it, for the tests of the status bar, the hot keys and
// the chat: either a LOCAL test visit or a caller on COM1, hot keys armed, 29 minutes left.
#pragma once

#include <string>

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "support/door_helpers.h"
#include "support/fake_platform.h"

namespace tc::test {

enum class Kind { kLocal, kDropFileLocal, kRemote };

struct SysopVisit : FakeDoor {
  explicit SysopVisit(Kind kind = Kind::kRemote, std::string name = "Ann Caller") {
    Visit& v = visit;
    v.config.BbsName = "Rurari BBS";
    v.call.CallerName = std::move(name);
    SetStartupTexts(v.call);
    if (kind == Kind::kRemote) {
      v.call.CommandTail = "KROBE2.CFG";
      v.call.LinkLabel = "2400";
      OpenCom1(*this);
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
