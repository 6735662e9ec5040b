// The pause prompt and the goodbye.
#include "door/exits.h"

#include <gtest/gtest.h>

#include "door/line_input.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

TEST(PauseForEnter, AnyAnswerOrAQueuedOne) {
  DoorKit d;
  d.links.CallerTypes("whatever\r");
  PauseForEnter(d.visit);
  EXPECT_EQ(d.TakeSent(),
            Sgr(15) + "Press [" + Sgr(10) + "ENTER" + Sgr(15) + "] to continue...whatever\r\n");
  // "q;" at a prompt leaves an empty answer queued, which the pause takes at once.
  d.links.CallerTypes("q;\r");
  ReadLine(d.visit);
  const long waits = d.waiter.waits;
  PauseForEnter(d.visit);
  EXPECT_EQ(d.waiter.waits, waits);
}

TEST(ExitToBbs, PauseClearedScreenGoodbyeAndDtr) {
  DoorKit d;
  d.links.CallerTypes("\r");
  EXPECT_EQ(d.Ends([&] { ExitToBbs(d.visit); }), 0);
  const std::string pause =
      Sgr(15) + "Press [" + Sgr(10) + "ENTER" + Sgr(15) + "] to continue...\r\n";
  const std::string bar = Sgr(14) + std::string(79, ' ') + "\r\n";
  const std::string goodbye = Sgr(15) + "\xAE " + Sgr(9) + "Closing Door and Returning you to " +
                              Sgr(12) + "Wildcat!.... " + Sgr(14) + "Rurari" + Sgr(15) +
                              " \xAF\r\n";
  EXPECT_EQ(d.TakeSent(), pause + "\f\x1b[2J\x1b[H\r\n" + bar + goodbye);
  EXPECT_EQ(d.ScreenRow(1), "\xAE Closing Door and Returning you to Wildcat!.... Rurari \xAF");
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

TEST(ExitToBbs, LocalVisitTouchesNoPort) {
  DoorKit d(false);
  d.keys.Type("\r");
  EXPECT_EQ(d.Ends([&] { ExitToBbs(d.visit); }), 0);
  EXPECT_NE(d.RowWith("Closing Door and Returning you to"), 0);
  EXPECT_EQ(d.RowWith("(Local)"), 24);  // the status bar
  EXPECT_EQ(d.links.Sent(), "");
  EXPECT_EQ(d.links.ports[kControl], 0);
}

}  // namespace
}  // namespace tc::test
