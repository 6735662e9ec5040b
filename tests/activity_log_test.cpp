#include "game/activity_log.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/scratch_files.h"

namespace tc {
namespace {

using test::PutFile;
using test::ReadBytes;
using test::Rep;
using test::ScratchDir;

TEST(ActivityLog, FirstAttemptCreatesTheLogWithoutHeader) {
  ScratchDir dir;
  test::FakeDoor door;
  door.visit.call.CallerName = "Jane Q. Caller";
  LogAttempt(door.visit);
  EXPECT_EQ(ReadBytes("krobe.log"),
            "   \r\n Jane Q. Caller tried the krobe on 06-15-1994 at 21:04:33\r\n");
}

TEST(ActivityLog, EntriesAreAppendedAfterWhatIsThere) {
  ScratchDir dir;
  PutFile("krobe.log", "old\r\n");
  test::FakeDoor door;
  door.visit.call.CallerName = "Bob";
  door.visit.game.Prize = "$5 credit, \"cash\"";
  LogAttempt(door.visit);
  door.clock.Advance(61000);
  LogWin(door.visit);
  EXPECT_EQ(ReadBytes("krobe.log"),
            "old\r\n"
            "   \r\n Bob tried the krobe on 06-15-1994 at 21:04:33\r\n"
            "   \r\n Bob CRACKED the krobe on 06-15-1994 at 21:05:34!!\r\n"
            " Bob won $5 credit, \"cash\"!!!!\r\n");
}

TEST(ActivityLog, NewLogHoldsExactlyTheSevenHeaderLines) {
  ScratchDir dir;
  PutFile("krobe.log", "entries to be dropped\r\n");
  test::FakeClock clock("12-31-1999", "23:59:58");
  StartNewLog(clock);
  const std::string frame = " " + Rep(176, 78);
  const std::string expected =
      frame + "\r\n" +                                                                       //
      " " + Rep(176, 1) + Rep(219, 1) + Rep(223, 74) + Rep(219, 1) + Rep(176, 1) + "\r\n" +  //
      " " + Rep(176, 1) + Rep(219, 1) + std::string(16, ' ') + Rep(176, 1) + " " + Rep(177, 1) +
      " " + Rep(178, 1) + " " + Rep(219, 1) + "The Tumblecrest Log Sheet" + Rep(219, 1) + " " +
      Rep(178, 1) + " " + Rep(177, 1) + " " + Rep(176, 1) + std::string(19, ' ') + Rep(219, 1) +
      Rep(176, 1) + "\r\n" +                                                                 //
      " " + Rep(176, 1) + Rep(219, 1) + Rep(220, 74) + Rep(219, 1) + Rep(176, 1) + "\r\n" +  //
      frame + "\r\n" +                                                                       //
      " \r\n" +                                                                              //
      " The SYSOP reset the combination on 12-31-1999 at 23:59:58.\r\n";
  const std::string log = ReadBytes("krobe.log");
  EXPECT_EQ(log, expected);
  // The five frame lines are 79 characters each.
  size_t start = 0;
  for (int line = 1; line <= 5; ++line) {
    const size_t end = log.find("\r\n", start);
    EXPECT_EQ(end - start, 79u) << "line " << line;
    start = end + 2;
  }
}

}  // namespace
}  // namespace tc
