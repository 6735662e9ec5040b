// The call clock: the time limit, the warnings of the last three minutes, the minutes-left
// field, and a visit that runs past midnight.
#include "door/call_clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "door/hot_keys.h"
#include "door/line_input.h"
#include "door/output.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

TEST(SecondsOfDay, CountsOnPastMidnight) {
  DoorKit d;
  d.clock.Set("23:59:50");
  EXPECT_EQ(SecondsOfDay(d.visit), 86390);
  d.clock.Advance(20'000);
  EXPECT_EQ(d.clock.Now().time, "00:00:10");
  EXPECT_EQ(SecondsOfDay(d.visit), 86410);
  d.clock.Advance(86'400'000);
  EXPECT_EQ(SecondsOfDay(d.visit), 2 * 86400 + 10);
}

// Only time that passes moves the clock: a step of the wall clock (daylight saving, the sysop
// setting the time) does not, either way.
TEST(SecondsOfDay, IgnoresStepsOfTheWallClock) {
  for (long step : {3'600'000L, -3'600'000L, 12 * 3'600'000L}) {
    SCOPED_TRACE(step);
    DoorKit d;
    d.clock.Set("01:59:00");
    EXPECT_EQ(SecondsOfDay(d.visit), 7140);
    d.clock.StepWallClock(step);
    d.clock.Advance(120'000);
    EXPECT_EQ(SecondsOfDay(d.visit), 7260);
  }
}

TEST(CheckTimeLimit, EndsOnlyOnceTheDeadlineHasPassed) {
  DoorKit d;
  Visit& v = d.visit;
  d.links.ports[kControl] = 0x0A;  // RTS and OUT2, as the open link left them
  d.SecondsLeft(0);
  PutText(v, "on time");
  EXPECT_EQ(d.TakeSent(), "on time\r\n");
  d.clock.Advance(1000);
  EXPECT_EQ(d.Ends([&] { PutText(v, "late"); }), 0);
  // The line once more in light red, the limit text with CR alone.
  EXPECT_EQ(d.TakeSent(), "late\r\n" + Sgr(12) + "late" + "TIME LIMIT EXCEEDED!\r");
  EXPECT_EQ(d.ScreenRow(2), "late");
  EXPECT_EQ(d.ScreenRow(3), "lateTIME LIMIT EXCEEDED!");
  EXPECT_EQ(d.console.model().At(3, 5).fg, 12);
  EXPECT_EQ(d.console.Row(), 4);
  // Restore form: the register as it was while open, with DTR.
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.links.ports[kControl], 0x0B);
}

TEST(CheckTimeLimit, LocalVisitToo) {
  DoorKit d(false);
  d.SecondsLeft(-1);
  EXPECT_EQ(d.Ends([&] { PutText(d.visit, ""); }), 0);
  EXPECT_EQ(d.ScreenRow(2), "TIME LIMIT EXCEEDED!");
  EXPECT_EQ(d.links.Sent(), "");
}

TEST(CheckTimeWarnings, OnlyInTheLastThreeMinutes) {
  struct Case {
    float left;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      {181, ""},
      {180, ""},
      {179, "** You have 2 minutes remaining! **"},
      {119, "** You have 1 minutes remaining! **"},
      {59, "** You have 0 minutes remaining! **"},
  };
  for (const Case& c : cases) {
    DoorKit d;
    d.visit.clock.LastWarned = 7;  // none given yet in this window
    d.SecondsLeft(c.left);
    PutText(d.visit, "line");
    if (c.warning.empty()) {
      EXPECT_EQ(d.TakeSent(), "line\r\n") << c.left;
      EXPECT_EQ(d.ScreenRow(2), "") << c.left;
      continue;
    }
    EXPECT_EQ(d.TakeSent(), "line\r\n" + c.warning + "\n\x07" + "line\r\n") << c.left;
    EXPECT_EQ(d.ScreenRow(1), "line") << c.left;
    EXPECT_EQ(d.ScreenRow(2), c.warning) << c.left;
    EXPECT_EQ(d.ScreenRow(3), "line") << c.left;
    EXPECT_EQ(d.console.Row(), 4) << c.left;
  }
}

TEST(CheckTimeWarnings, OncePerMinute) {
  DoorKit d;
  d.SecondsLeft(170);
  PutText(d.visit, "first");
  d.TakeSent();
  d.clock.Advance(5000);
  PutText(d.visit, "second");
  EXPECT_EQ(d.TakeSent(), "second\r\n");
  // The next minute brings the next warning.
  d.clock.Advance(60'000);
  PutText(d.visit, "third");
  EXPECT_EQ(d.TakeSent(), "third\r\n** You have 1 minutes remaining! **\n\x07third\r\n");
}

TEST(CheckTimeWarnings, ThirtySecondsLeftAtTheFirstLine) {
  DoorKit d;
  d.SecondsLeft(30);
  PutText(d.visit, "hello");
  EXPECT_EQ(d.TakeSent(), "hello\r\n");
  d.clock.Advance(31'000);
  EXPECT_EQ(d.Ends([&] { PutText(d.visit, "bye"); }), 0);
  EXPECT_EQ(d.TakeSent(), "bye\r\n" + Sgr(12) + "byeTIME LIMIT EXCEEDED!\r");
}

TEST(CallClock, AVisitThatRunsPastMidnight) {
  DoorKit d;
  d.clock.Set("23:58:00");
  d.SecondsLeft(5 * 60);
  d.clock.Advance(90'000);  // 23:59:30
  EXPECT_EQ(MinutesLeftText(d.visit), " 3");
  d.clock.Advance(60'000);  // 00:00:30
  EXPECT_EQ(MinutesLeftText(d.visit), " 2");
  PutText(d.visit, "after midnight");
  EXPECT_EQ(d.TakeSent(),
            "after midnight\r\n** You have 2 minutes remaining! **\n\x07"
            "after midnight\r\n");
  d.clock.Advance(150'000);  // 00:03:00, the deadline itself
  PutText(d.visit, "on time");
  d.clock.Advance(1000);
  EXPECT_EQ(d.Ends([&] { PutText(d.visit, "x"); }), 0);
  EXPECT_EQ(d.ScreenRow(d.console.Row() - 1), "xTIME LIMIT EXCEEDED!");
}

TEST(CallClock, InactivityLimitAcrossMidnight) {
  DoorKit d;
  d.clock.Set("23:58:00");
  d.SecondsLeft(3600);
  d.links.CallerTypes("late\r", d.clock.Ms() + 4 * 60'000);
  ReadLine(d.visit);
  EXPECT_EQ(d.visit.in.InputLine, "late");
  EXPECT_EQ(d.clock.Now().time, "00:02:00");
  const long start = d.clock.Ms();
  EXPECT_EQ(d.Ends([&] { ReadLine(d.visit); }), 0);
  EXPECT_GT(d.clock.Ms() - start, 300'000);
  EXPECT_LE(d.clock.Ms() - start, 301'050);
}

// The caller's time runs on while they sit at a prompt: with four minutes left and nothing
// typed, the warnings come at three, two and one minutes left, each on a line of its own with the
// prompt shown again below it, and the visit ends at the deadline. Each event is one wait's
// timeout: nothing wakes between them.
TEST(TimeAtAPrompt, AnIdleCallerIsWarnedAndCutOffDuringTheWait) {
  DoorKit d;
  d.SecondsLeft(240);
  PutColored(d.visit, 10, "Selection-->");
  PutColored(d.visit, 14, "");
  d.TakeSent();
  const long start = d.clock.Ms();
  std::vector<std::pair<long, int>> waits;  // when each began, and its timeout
  d.waiter.on_wait = [&] { waits.emplace_back(d.clock.Ms() - start, d.waiter.last_timeout_ms); };
  EXPECT_EQ(d.Ends([&] { ReadLine(d.visit); }), 0);

  EXPECT_EQ(waits, (std::vector<std::pair<long, int>>{
                       {0, 61'000}, {61'000, 60'000}, {121'000, 60'000}, {181'000, 60'000}}));
  EXPECT_EQ(d.clock.Ms() - start, 241'000);
  std::string sent;
  for (int minutes : {2, 1, 0}) {
    sent += "\r\n** You have " + std::to_string(minutes) + " minutes remaining! **\n\x07\r" +
            Sgr(10) + "Selection-->" + Sgr(14);
  }
  EXPECT_EQ(d.TakeSent(), sent + "\r\n" + Sgr(12) + "TIME LIMIT EXCEEDED!\r");
  for (int row : {1, 3, 5, 7}) {
    EXPECT_EQ(d.ScreenRow(row), "Selection-->") << row;
    EXPECT_EQ(d.console.model().At(row, 1).fg, 10) << row;
  }
  EXPECT_EQ(d.ScreenRow(2), "** You have 2 minutes remaining! **");
  EXPECT_EQ(d.ScreenRow(4), "** You have 1 minutes remaining! **");
  EXPECT_EQ(d.ScreenRow(6), "** You have 0 minutes remaining! **");
  EXPECT_EQ(d.ScreenRow(8), "TIME LIMIT EXCEEDED!");
  EXPECT_EQ(d.console.model().At(8, 1).fg, 12);
}

// What was typed before a warning is shown again with the prompt and stays in the answer; a
// local visit sends nothing.
TEST(TimeAtAPrompt, WhatWasTypedSurvivesAWarning) {
  for (bool remote : {true, false}) {
    SCOPED_TRACE(remote);
    DoorKit d(remote);
    d.SecondsLeft(200);
    d.visit.clock.LastWarned = 7;
    PutColored(d.visit, 11, "Enter digit #1---->");
    d.TakeSent();
    const long start = d.clock.Ms();
    d.keys.Type("1", start + 5'000);
    d.keys.Type("2", start + 15'000);
    d.keys.Type("3\r", start + 30'000);
    ReadLine(d.visit);
    EXPECT_EQ(d.visit.in.InputLine, "123");
    EXPECT_EQ(d.ScreenRow(1), "Enter digit #1---->12");
    EXPECT_EQ(d.ScreenRow(2), "** You have 2 minutes remaining! **");
    EXPECT_EQ(d.ScreenRow(3), "Enter digit #1---->123");
    EXPECT_EQ(d.console.Row(), 4);
    // The prompt's colour is in force on the caller's side already.
    EXPECT_EQ(d.TakeSent(), remote ? "12\r\n** You have 2 minutes remaining! **\n\x07\r"
                                     "Enter digit #1---->123\r\n"
                                   : "");
  }
}

// Five minutes more given at the prompt move the wait's end with them: the next wait runs to the
// first warning of the new deadline, and the answer comes in time.
TEST(TimeAtAPrompt, MoreTimeDuringTheWaitMovesItsEnd) {
  DoorKit d;
  ArmHotKeys(d.visit);
  d.SecondsLeft(30);
  const long start = d.clock.Ms();
  d.keys.Press(KeyEvent::Extended(72, 128), start + 10'000);  // grey Up
  d.keys.Type("7\r", start + 100'000);
  std::vector<std::pair<long, int>> waits;
  d.waiter.on_wait = [&] { waits.emplace_back(d.clock.Ms() - start, d.waiter.last_timeout_ms); };
  EXPECT_EQ(d.Ends([&] { ReadLine(d.visit); }), std::nullopt);
  EXPECT_EQ(d.visit.in.InputLine, "7");
  // To the old deadline's second past it; then to the first second of the last three minutes.
  EXPECT_EQ(waits, (std::vector<std::pair<long, int>>{{0, 31'000}, {10'000, 141'000}}));
  EXPECT_EQ(d.TakeSent(), "7\r\n");
}

TEST(RefreshTimeLeft, RedrawsOnlyAChangedNumber) {
  DoorKit d;
  Console& con = d.console;
  d.visit.call.TimeLeftText = " 59";
  d.SecondsLeft(59 * 60 + 30);
  con.SetColor(11, 0);
  con.MoveCursor(5, 7);
  RefreshTimeLeft(d.visit);
  EXPECT_EQ(con.model().Foreground(), 11) << "unchanged: not even the colour";
  EXPECT_EQ(d.ScreenRow(24), "");

  // 150 seconds left less five minutes: -150 seconds, shown rounded down.
  d.SecondsLeft(-150);
  RefreshTimeLeft(d.visit);
  EXPECT_EQ(d.visit.call.TimeLeftText, "-3");
  EXPECT_EQ(std::string(con.model().RowText(24).substr(75)), "-3   ");
  EXPECT_EQ(con.model().At(24, 76).fg, 1);
  EXPECT_EQ(con.model().At(24, 80).bg, 15);
  EXPECT_EQ(con.model().Foreground(), 14);
  EXPECT_EQ(con.model().Background(), 0);
  EXPECT_EQ(con.Row(), 5);
  EXPECT_EQ(con.Col(), 7);
  EXPECT_TRUE(con.model().CursorVisible());
  EXPECT_EQ(con.model().WindowBottom(), 23);
  EXPECT_EQ(d.links.Sent(), "");
}

}  // namespace
}  // namespace tc::test
