// Output to both screens: the bytes the caller gets and what the local screen shows.
#include "door/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "door/hot_keys.h"
#include "door/line_input.h"
#include "game/game_screen.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

TEST(PutLine, OpenLineAndEmptyLine) {
  DoorKit d;
  Visit& v = d.visit;
  PutLine(v, "abc", LineEnd::kOpen, Sgr(14));
  EXPECT_EQ(d.TakeSent(), Sgr(14) + "abc");
  EXPECT_EQ(d.ScreenRow(1), "abc");
  EXPECT_EQ(d.console.Col(), 4);
  EXPECT_FALSE(v.out.Line.Open);
  EXPECT_EQ(v.out.Line.Text, "");
  EXPECT_EQ(v.out.Line.Prefix, "");

  // An empty line: the prefix, then CR LF; locally the line ends.
  PutLine(v, "", LineEnd::kEnd, "\x07");
  EXPECT_EQ(d.TakeSent(), "\x07\r\n");
  EXPECT_EQ(d.console.Row(), 2);
  EXPECT_EQ(d.console.Col(), 1);
}

TEST(PutColor, TwoColoursOnOneLine) {
  DoorKit d;
  Visit& v = d.visit;
  PutColored(v, 14, "Sel");
  PutColored(v, 10, "ect");
  PutText(v, "");
  EXPECT_EQ(d.TakeSent(), Sgr(14) + "Sel" + Sgr(10) + "ect\r\n");
  EXPECT_EQ(d.ScreenRow(1), "Select");
  const ConsoleModel& m = d.console.model();
  EXPECT_EQ(m.At(1, 1).fg, 14);
  EXPECT_EQ(m.At(1, 4).fg, 10);
  EXPECT_EQ(m.At(1, 4).bg, 0);
  EXPECT_EQ(d.console.Row(), 2);
}

TEST(PutColor, EmptyTextOnlyChangesTheColour) {
  DoorKit d;
  PutColored(d.visit, 12, "");
  EXPECT_EQ(d.TakeSent(), Sgr(12));
  EXPECT_EQ(d.console.model().Foreground(), 12);
  EXPECT_EQ(d.console.Col(), 1);
  EXPECT_EQ(d.visit.out.Line.Prefix, "");
}

TEST(ColorTable, FifteenEntries) {
  DoorKit d;
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(d.visit.out.ColorTable[n], Sgr(n)) << n;
}

TEST(GotoXY, SendsTheSequenceAndMovesTheLocalCursor) {
  DoorKit d;
  GotoXY(d.visit, 12, 34);
  EXPECT_EQ(d.TakeSent(), Esc("[12;34H"));
  EXPECT_EQ(d.console.Row(), 12);
  EXPECT_EQ(d.console.Col(), 34);
  GotoXY(d.visit, 5, 10);
  EXPECT_EQ(d.TakeSent(), Esc("[5;10H"));
}

TEST(SendBell, RingsOnlyTheCaller) {
  DoorKit d;
  SendBell(d.visit);
  EXPECT_EQ(d.TakeSent(), "\x07");
  EXPECT_EQ(d.console.model().Bells(), 0);
  EXPECT_EQ(d.console.Col(), 1);
}

TEST(BlankLines, CountOfLinesOfOneBlank) {
  DoorKit d;
  BlankLines(d.visit, 5);
  std::string five;
  for (int i = 0; i < 5; ++i) five += " \r\n";
  EXPECT_EQ(d.TakeSent(), five);
  EXPECT_EQ(d.console.Row(), 6);
  BlankLines(d.visit, 0);
  EXPECT_EQ(d.TakeSent(), "");
  EXPECT_EQ(d.console.Row(), 6);
}

TEST(PutLine, FormFeedClearsLocallyAndGoesToTheCaller) {
  DoorKit d;
  PutText(d.visit, "old text");
  d.TakeSent();
  PutText(d.visit, "\f");
  EXPECT_EQ(d.TakeSent(), "\f\x1b[2J\x1b[H\r\n");
  EXPECT_EQ(d.ScreenRow(1), "");
  EXPECT_EQ(d.console.Row(), 2);
}

TEST(Output, LocalVisitSendsNothing) {
  DoorKit d(false);
  PutColored(d.visit, 14, "yellow");
  PutText(d.visit, " line");
  GotoXY(d.visit, 7, 9);
  SendBell(d.visit);
  EXPECT_EQ(d.links.Sent(), "");
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.ScreenRow(1), "yellow line");
  EXPECT_EQ(d.console.Row(), 7);
  EXPECT_EQ(d.console.Col(), 9);
  EXPECT_EQ(d.console.model().Bells(), 0);
}

// The carrier is tested when the gathered bytes leave: a caller who has gone gets none of them.
TEST(Output, CarrierTestedWhenTheBytesLeave) {
  DoorKit d;
  d.links.ports[kStatus] = 48;  // no carrier
  PutText(d.visit, "last line");
  PutColored(d.visit, 14, "never sent");
  EXPECT_EQ(d.Ends([&] { FlushToLink(d.visit); }), 0);
  EXPECT_EQ(d.links.written, "");
  EXPECT_NE(d.RowWith("Carrier Dropped - Returning to Test BBS"), 0);
}

TEST(Output, HotKeyServedBeforeTheOutput) {
  DoorKit d;
  ArmHotKeys(d.visit);
  const float deadline = d.visit.call.CallDeadline;
  d.keys.Press(KeyEvent::Extended(72, 128));  // grey Up: five minutes more
  PutColored(d.visit, 14, "x");
  EXPECT_EQ(d.visit.call.CallDeadline, deadline + 300);
}

// The caller's screen leaves in one write when the door waits, drawn by difference: the bell
// rings once the screen is drawn.
TEST(GatheredOutput, AScreenLeavesInOneWriteWhenTheDoorWaits) {
  DoorKit d;
  std::string at_wait;
  int sends_at_wait = -1;
  d.waiter.on_wait = [&] {
    if (sends_at_wait < 0) {
      sends_at_wait = d.links.sends;
      at_wait = d.links.written;
    }
  };
  WriteAt(d.visit, 5, 2, 11, "Current Prize is: ");
  PutColored(d.visit, 14, "gold");
  SendBell(d.visit);
  PutText(d.visit, "line");
  EXPECT_EQ(d.links.sends, 0);
  d.links.CallerTypes("\r", d.clock.Ms() + 1'000);
  ReadLine(d.visit);
  EXPECT_EQ(sends_at_wait, 1);
  // The blank at the end of the text is the row's own: it is not sent.
  EXPECT_EQ(at_wait, Esc("[5;2H") + Esc("[1;36m") + "Current Prize is:\r\n" + Esc("[33m") +
                         "goldline\r\n\a");
  EXPECT_EQ(d.links.sends, 1);
  // The line's end waits for the next wait.
  EXPECT_EQ(d.links.written, at_wait);
  EXPECT_EQ(d.links.Sent(), Esc("[5;2H") + Sgr(11) + "Current Prize is: \r\n" + Sgr(14) +
                                "gold\x07line\r\n\r\n");
}

// A long text leaves whenever 4 KiB of it have gone into the model, the rest at the flush, and
// the bytes draw on a caller's terminal just what the door's model of it holds.
TEST(CallerScreen, ALongTextLeavesEveryFourKilobytesAndDrawsTheModel) {
  DoorKit d;
  for (int i = 0; i < 100; ++i) PutText(d.visit, std::string(98, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(d.links.sends, 2);
  FlushToLink(d.visit);
  EXPECT_EQ(d.links.sends, 3);
  CallerModel caller;
  caller.Feed(d.links.written);
  const CallerFrame& want = d.visit.link.Screen.frame();
  for (size_t i = 0; i < want.cells.size(); ++i)
    ASSERT_TRUE(LookSame(caller.frame().cells[i], want.cells[i])) << "cell " << i;
  EXPECT_EQ(std::pair(caller.frame().row, caller.frame().col), std::pair(want.row, want.col));
  EXPECT_LT(d.links.written.size(), 3u * 80u * 25u * 2u);
}

// What one flush sends to the caller.
std::string Flushed(DoorKit& d) {
  const size_t from = d.links.written.size();
  FlushToLink(d.visit);
  return d.links.written.substr(from);
}

// A colour sequence only where the colour changes, and only what changes of it.
TEST(CallerScreen, AColourIsSentOnlyWhereItChanges) {
  struct Case {
    const char* name;
    std::function<void(Visit&)> between;
    std::string then;  // the bytes of "b" in colour 9 after it
  };
  const Case cases[] = {
      {"a cursor move and a line", [](Visit& v) { WriteAt(v, 3, 4, 9, "x"); }, "b"},
      {"a bell", [](Visit& v) { SendBell(v); }, "b"},
      {"white, not bold", [](Visit& v) { PutColored(v, 7, "y"); }, Esc("[1;34m") + "b"},
      {"another colour", [](Visit& v) { PutColored(v, 14, "y"); }, Esc("[34m") + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorKit d;
    PutColored(d.visit, 9, "a");
    c.between(d.visit);
    Flushed(d);
    PutColored(d.visit, 9, "b");
    EXPECT_EQ(Flushed(d), c.then);
    EXPECT_EQ(d.console.model().Foreground(), 9);
  }
}

// Where the caller's screen is not known (the visit's start, the redraw) the screen goes whole.
TEST(CallerScreen, AnUnknownScreenGoesWhole) {
  DoorKit d;
  d.visit.link.Caller = CallerTerminal{};
  PutColored(d.visit, 7, "x");
  EXPECT_EQ(Flushed(d), "\x1b[0m\f\x1b[2J\x1b[Hx");
  PutColored(d.visit, 7, "y");
  EXPECT_EQ(Flushed(d), "y");
  ForgetCallerScreen(d.visit);
  PutColored(d.visit, 7, "");
  EXPECT_EQ(Flushed(d), "\f\x1b[2J\x1b[Hxy");
}

// The title's clear and the game screen's with nothing between: the second costs nothing, and
// the local screen is cleared twice.
TEST(CallerScreen, AClearThatRepeatsTheLastSendsNothing) {
  DoorKit d;
  PutColored(d.visit, 15, "pause");
  ClearScreen(d.visit);
  EXPECT_NE(Flushed(d), "");
  PutColored(d.visit, 15, "pause");
  ClearScreen(d.visit);
  EXPECT_EQ(Flushed(d), "");
  EXPECT_EQ(d.ScreenRow(1), "");
}

}  // namespace
}  // namespace tc::test
