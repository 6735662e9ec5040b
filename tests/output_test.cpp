// Output to both screens: the bytes the caller gets and what the local screen shows.
#include "door/output.h"

#include <gtest/gtest.h>

#include "door/hot_keys.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

TEST(PutLine, OpenLineAndEmptyLine) {
  DoorKit d;
  Visit& v = d.visit;
  v.out.OutPrefix = Sgr(14);
  v.out.OutText = "abc";
  v.out.NoLineEnd = 1;
  PutLine(v);
  EXPECT_EQ(d.TakeSent(), Sgr(14) + "abc");
  EXPECT_EQ(d.ScreenRow(1), "abc");
  EXPECT_EQ(d.console.Col(), 4);
  EXPECT_EQ(v.out.NoLineEnd, 0);
  EXPECT_EQ(v.out.OutText, "");
  EXPECT_EQ(v.out.OutPrefix, "");

  // An empty line: the pending prefix, then CR LF; locally the line ends.
  v.out.OutPrefix = "\x07";
  PutLine(v);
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
  EXPECT_EQ(d.visit.out.OutPrefix, "");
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
  d.visit.out.BlankCount = 5;
  BlankLines(d.visit);
  std::string five;
  for (int i = 0; i < 5; ++i) five += " \r\n";
  EXPECT_EQ(d.TakeSent(), five);
  EXPECT_EQ(d.console.Row(), 6);
  EXPECT_EQ(d.visit.out.BlankCount, 5);
  d.visit.out.BlankCount = 0;
  BlankLines(d.visit);
  EXPECT_EQ(d.TakeSent(), "");
  EXPECT_EQ(d.console.Row(), 6);
}

TEST(PutLine, FormFeedClearsLocallyAndGoesToTheCaller) {
  DoorKit d;
  PutText(d.visit, "old text");
  d.TakeSent();
  PutText(d.visit, "\f");
  EXPECT_EQ(d.TakeSent(), "\f\r\n");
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

}  // namespace
}  // namespace tc::test
