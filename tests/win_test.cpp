#include "game/win.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "game/admission.h"
#include "game/game_state.h"
#include "game_door.h"
#include "platform/system/failure.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "support/scratch_files.h"

namespace tc {
namespace {

using test::Count;
using test::GameDoor;
using test::PutFile;
using test::ReadBytes;
using test::ScratchDir;

GameState ResetState(float tries) {
  GameState s;
  s.Digit1 = 12;
  s.Digit2 = 34;
  s.Digit3 = 56;
  s.Prize = "A month, \"free\"";
  s.WonFlag = " ";
  s.WinnerName = " ";
  s.WinDate = " ";
  s.LastPlayer = "Dummy Name";
  s.HighNumber = 100;
  s.ResetDate = "June 1st";
  s.TriesLeft = tries;
  return s;
}

void Configure(GameDoor& g) {
  g.v.config.AnsiBulletinPath = "winner.ans";
  g.v.config.MonoBulletinPath = "winner.txt";
}

TEST(Win, WinningVisitRecordsTheWinAndWritesBothBulletins) {
  ScratchDir dir;
  WriteGameState(ResetState(3));
  PutFile("krobe.log", "earlier\r\n");
  PutFile("winner.ans", "an older winner");
  GameDoor g;
  Configure(g);
  g.ThenType("p;12;34;56\r");
  g.Then([&] {
    // At the win's pause: the log and the game file are written, the bulletins are not.
    EXPECT_EQ(g.Row(9).substr(19, 15), "Jane Caller....");
    EXPECT_EQ(g.At(9, 20).fg, 15);
    EXPECT_EQ(g.At(9, 31).fg, 10);
    EXPECT_EQ(g.Row(10).substr(19, 18), "You won the PRIZE!");
    EXPECT_EQ(g.Row(11).substr(19, 29), "Please leave a comment to the");
    EXPECT_EQ(g.Row(12).substr(19, 27), "Sysop so you can claim your");
    EXPECT_EQ(g.Row(13).substr(19, 10), "Prize!!!!!");
    EXPECT_EQ(g.Row(14).substr(19, 28), "Press [ENTER] to continue...");
    for (int r : {10, 12, 14}) EXPECT_EQ(g.Row(r).find("Turning"), std::string::npos) << r;
    EXPECT_EQ(ReadBytes("winner.ans"), "an older winner");
    EXPECT_FALSE(FileExists("winner.txt"));
    g.TakeSent();
    g.Type("\r");
  });
  g.Then([&] {
    // At the goodbye pause: both bulletins are there.
    EXPECT_TRUE(FileExists("winner.txt"));
    g.Type("\r");
  });
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_TRUE(g.ScriptDone());

  GameState won = ResetState(3);
  won.WonFlag = "YES";
  won.WinnerName = "Jane Caller";
  won.LastPlayer = "Jane Caller";
  won.WinDate = "06-15-1994";
  won.Prize = "A month, 'free'";
  won.TriesLeft = 3;  // the count shown when the winning turn began
  EXPECT_EQ(ReadGameState(), won);
  // Five new lines; the time of the win is whatever the fake clock had reached then.
  std::string log = ReadBytes("krobe.log");
  const std::string at = " Jane Caller CRACKED the krobe on 06-15-1994 at ";
  const size_t time = log.find(at) + at.size();
  ASSERT_LT(time, log.size());
  EXPECT_EQ(log.substr(time, 6), "21:04:");
  log.replace(time, 8, "hh:mm:ss");
  EXPECT_EQ(log,
            "earlier\r\n"
            "   \r\n Jane Caller tried the krobe on 06-15-1994 at 21:04:33\r\n"
            "   \r\n Jane Caller CRACKED the krobe on 06-15-1994 at hh:mm:ss!!\r\n"
            " Jane Caller won A month, 'free'!!!!\r\n");
  EXPECT_EQ(ReadBytes("winner.ans"), AnsiBulletinText("Jane Caller", "A month, 'free'"));
  EXPECT_EQ(ReadBytes("winner.txt"), MonoBulletinText("Jane Caller", "A month, 'free'"));
}

TEST(Win, BellsPanelAndNoTryCounted) {
  ScratchDir dir;
  WriteGameState(ResetState(-1));
  GameDoor g;
  Configure(g);
  g.Then([&] {
    g.TakeSent();
    g.Type("p;12;34;56\r");
  });
  g.Then([&] {
    const std::string sent = g.TakeSent();
    // No pause after the winning turn: the click lines are cleared and the bells follow.
    EXPECT_EQ(Count(sent, "Press ["), 1);
    EXPECT_NE(sent.find("\x1b[14;23H" + std::string(28, ' ') + "\r\n\a\a\a\a\a\x1b[9;20H"),
              std::string::npos);
    g.Type("\r");
  });
  g.Then([&] {
    EXPECT_EQ(g.TakeSent().find("\r\n\a\a\x1b[20;1H"), 0u);
    g.Type("\r");
  });
  EXPECT_TRUE(g.Ends(AdmitCaller));
  // An unlimited game without redraws stores 9999.
  EXPECT_EQ(ReadGameState().TriesLeft, 9999);
  EXPECT_NE(ReadBytes("comb.dat").find("\r\n9999\r\n"), std::string::npos);
}

TEST(Win, CarrierLostAtThePauseLeavesTheWinRecordedWithoutBulletins) {
  ScratchDir dir;
  WriteGameState(ResetState(3));
  GameDoor g;
  Configure(g);
  g.ThenType("p;12;34;56\r");
  g.Then([&] { g.door.links.ports[test::kStatus] = 0; });
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_EQ(ReadGameState().WonFlag, "YES");
  EXPECT_NE(ReadBytes("krobe.log").find("CRACKED"), std::string::npos);
  EXPECT_FALSE(FileExists("winner.ans"));
  EXPECT_FALSE(FileExists("winner.txt"));
}

TEST(Win, LocalWinWritesBothBulletinsAndSendsNothing) {
  ScratchDir dir;
  WriteGameState(ResetState(3));
  GameDoor g(/*remote=*/false);
  Configure(g);
  g.Type("p;12;34;56\r\r\r");
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_EQ(g.Sent(), "");
  EXPECT_EQ(g.door.console.model().Bells(), 0);
  EXPECT_EQ(ReadBytes("winner.ans"), AnsiBulletinText("Jane Caller", "A month, 'free'"));
  EXPECT_EQ(ReadBytes("winner.txt"), MonoBulletinText("Jane Caller", "A month, 'free'"));
}

TEST(Win, FailingAnsiBulletinStopsBeforeThePlainOne) {
  ScratchDir dir;
  WriteGameState(ResetState(3));
  GameDoor g;
  g.v.config.AnsiBulletinPath = "missing/dir/winner.ans";
  g.v.config.MonoBulletinPath = "winner.txt";
  g.Type("p;12;34;56\r\r");
  EXPECT_THROW(g.Ends(AdmitCaller), PlatformFailure);
  EXPECT_FALSE(FileExists("winner.txt"));
  EXPECT_EQ(ReadGameState().WonFlag, "YES");
}

// A second node on the same board: while this caller types the third number, another visit or
// the sysop changes "comb.dat" under the game file's lock.
class WinAgainstAnotherNode : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGameState(ResetState(3));
    Configure(g);
  }
  // Admission, then the first two numbers typed ahead; at the third prompt `meanwhile` runs,
  // then the caller types the winning 56.
  void PlayWinningTurn(const std::function<void()>& meanwhile) {
    g.ThenType("p;12;34\r");
    g.Then([&, meanwhile] {
      EXPECT_EQ(g.Row(14).substr(22, 19), "Enter digit #3---->");
      meanwhile();
      g.Type("56\r");
    });
  }
  GameState AdmittedState() {
    GameState s = ResetState(3);
    s.LastPlayer = "Jane Caller";
    s.Prize = "A month, 'free'";
    return s;
  }

  ScratchDir dir;
  GameDoor g;
};

TEST_F(WinAgainstAnotherNode, LockOpenedFirstElsewhereGivesTheAlreadyWonPanel) {
  GameState other = AdmittedState();
  other.WonFlag = "YES";
  other.WinnerName = other.LastPlayer = "Quick Node";
  other.WinDate = "06-14-1994";
  PlayWinningTurn([&] { WriteGameState(other); });
  g.Then([&] {
    EXPECT_EQ(g.Row(9).substr(19, 35), "Sorry, somebody has already won the");
    EXPECT_EQ(g.Row(12).substr(19, 30), "Please leave him a comment....");
    for (int r : {10, 12, 14}) EXPECT_EQ(g.Row(r).find("Turning"), std::string::npos) << r;
    g.Type("\r");
  });
  g.Then([&] {
    EXPECT_EQ(g.Row(10).substr(19, 10), "Quick Node");
    EXPECT_EQ(g.Row(12).substr(19, 10), "06-14-1994");
    g.Type("\r\r");
  });
  const std::string log_before_turn =
      "   \r\n Jane Caller tried the krobe on 06-15-1994 at 21:04:33\r\n";
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_TRUE(g.ScriptDone());
  EXPECT_EQ(Count(g.Sent(), "You won the PRIZE!"), 0);
  EXPECT_EQ(ReadBytes("krobe.log"), log_before_turn);
  EXPECT_EQ(ReadBytes("comb.dat"), GameStateText(other));
  EXPECT_FALSE(FileExists("winner.ans"));
  EXPECT_FALSE(FileExists("winner.txt"));
}

// A new combination that changes all three numbers, or only one of them (the first two as the
// caller typed them still click): the old one wins nothing.
struct NewCombination {
  const char* what;
  float digit1, digit2, digit3;
};

class NewCombinationMeanwhile : public WinAgainstAnotherNode,
                                public ::testing::WithParamInterface<NewCombination> {};

INSTANTIATE_TEST_SUITE_P(
    WinAgainstAnotherNode, NewCombinationMeanwhile,
    ::testing::Values(NewCombination{"AllThree", 1, 2, 3}, NewCombination{"OnlyTheFirst", 1, 34, 56},
                      NewCombination{"OnlyTheSecond", 12, 2, 56},
                      NewCombination{"OnlyTheThird", 12, 34, 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(NewCombinationMeanwhile, MakesItALosingTurn) {
  GameState reset = ResetState(5);
  reset.Digit1 = GetParam().digit1;
  reset.Digit2 = GetParam().digit2;
  reset.Digit3 = GetParam().digit3;
  reset.LastPlayer = "New Dummy";
  PlayWinningTurn([&] { WriteGameState(reset); });
  g.Then([&] {
    // The clicks of the old combination, then the pause of a turn that does not win.
    EXPECT_EQ(g.Row(14).substr(22, 21), "Turning 56 ....CLICK!");
    EXPECT_EQ(g.Row(18).substr(19, 28), "Press [ENTER] to continue...");
    EXPECT_EQ(g.Row(11).substr(2, 12), "Tries left 3");
    g.Type("\r");
  });
  g.Then([&] {
    EXPECT_EQ(g.Row(11).substr(2, 12), "Tries left 2");
    EXPECT_EQ(g.Row(18).substr(2, 12), "Selection-->");
    g.Type("q\r\r");
  });
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_TRUE(g.ScriptDone());
  EXPECT_EQ(Count(g.Sent(), "You won the PRIZE!"), 0);
  EXPECT_EQ(ReadBytes("comb.dat"), GameStateText(reset));
  EXPECT_EQ(Count(ReadBytes("krobe.log"), "CRACKED"), 0);
  EXPECT_FALSE(FileExists("winner.ans"));
}

TEST_F(WinAgainstAnotherNode, WinChangesOnlyItsOwnItemsOfTheFileAsItStands) {
  // Another node admitted its caller, and the sysop re-entered the same combination with a
  // new prize, range and date.
  GameState now = AdmittedState();
  now.LastPlayer = "Other Node";
  now.Prize = "A new prize";
  now.HighNumber = 200;
  now.ResetDate = "June 10th";
  now.TriesLeft = 7;
  PlayWinningTurn([&] { WriteGameState(now); });
  g.ThenType("\r");
  g.ThenType("\r");
  EXPECT_TRUE(g.Ends(AdmitCaller));
  EXPECT_TRUE(g.ScriptDone());
  GameState won = now;
  won.WonFlag = "YES";
  won.WinnerName = won.LastPlayer = "Jane Caller";
  won.WinDate = "06-15-1994";
  won.TriesLeft = 3;  // the visit's own count
  EXPECT_EQ(ReadGameState(), won);
  EXPECT_EQ(Count(ReadBytes("krobe.log"), " Jane Caller won A new prize!!!!\r\n"), 1);
  EXPECT_EQ(ReadBytes("winner.txt"), MonoBulletinText("Jane Caller", "A new prize"));
}

TEST_F(WinAgainstAnotherNode, BusyGameFileEndsTheWinWithCode90AndRecordsNothing) {
  std::optional<FileLock> other;
  long waits_before = 0, clock_before = 0;
  PlayWinningTurn([&] {
    other.emplace(GameLockPath(), g.door.waiter, 0);
    waits_before = g.door.waiter.waits;
    clock_before = g.door.clock.Ms();
  });
  try {
    g.Ends(AdmitCaller);
    ADD_FAILURE() << "the win went on";
  } catch (const PlatformFailure& f) {
    EXPECT_EQ(f.code(), kGameFileBusy);
  }
  // Five seconds asleep for the lock, and no more.
  EXPECT_GE(g.door.waiter.waits - waits_before, 1);
  EXPECT_EQ(g.door.clock.Ms() - clock_before, 5000);
  EXPECT_TRUE(other->held());
  EXPECT_EQ(ReadBytes("comb.dat"), GameStateText(AdmittedState()));
  EXPECT_EQ(Count(ReadBytes("krobe.log"), "CRACKED"), 0);
}

}  // namespace
}  // namespace tc
