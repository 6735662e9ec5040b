// Eight lines of one board racing for the lock: eight door processes in one door directory, each
// with its own DOOR.SYS, caller and line (a pseudo-terminal as COM1, carrier up in the port
// file), all admitted, all at the third number, and then all typing the winning number at the
// same moment. Exactly one of them wins, in the game file and in the log; every other caller
// gets the already-won panel naming that winner; nothing is torn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/support/door_process.h"
#include "game/game_state.h"
#include "game_node.h"
#include "support/count.h"

namespace tc::e2e {
namespace {

using test::Count;

constexpr int kNodes = 8;
constexpr const char* kThirdPrompt = "Enter digit #3---->";

std::string Racer(int n) { return "Racer " + std::to_string(n); }

TEST(EightNodes, RacingToOpenTheLockGiveExactlyOneWinner) {
  DoorDir dir;
  PortFile ports(dir / "ioports");
  ports.Set(PortFile::kCom1Status, PortFile::kCarrierUp);
  for (int n = 1; n <= kNodes; ++n) WriteNodeFiles(dir, n, Racer(n));
  const CombDat fresh;
  std::vector<int> wins(kNodes + 1, 0);

  const int rounds = Rounds(12, 4);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dir.Write("comb.dat", fresh.Text());
    dir.Write("krobe.log", "");
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 1; n <= kNodes; ++n) {
      DoorOptions options;
      options.args = {"NODE" + std::to_string(n) + ".CFG"};
      options.cwd = dir.path();
      options.caller_line = true;
      options.env = {{"TUMBLECREST_IOPORTS", ports.path()}};
      doors.push_back(std::make_unique<DoorProcess>(options));
    }
    for (auto& door : doors) {
      // Once the line is set up: intro, title, the turn and its first two numbers, typed ahead.
      ASSERT_TRUE(door->WaitCaller("Selection----->")) << door->Dump();
      door->CallerSends("c\r\rp;12;34\r");
    }
    for (auto& door : doors) {
      ASSERT_TRUE(door->WaitFor([&] { return door->caller().Text(14, 23, 19) == kThirdPrompt; }))
          << door->Dump();
    }
    // All eight were admitted; now the winning number on every line at once, and the answers
    // to whatever pauses follow.
    for (auto& door : doors) door->CallerSends("56\r");
    // Each answer on its screen before the keys that leave it: keys typed ahead are drawn as
    // their sum, the screens they pass over not at all.
    for (auto& door : doors) {
      const Screen& s = door->caller();
      ASSERT_TRUE(door->WaitFor([&] {
        return s.Shows("You won the PRIZE!") || s.Shows("Sorry, somebody has already won the");
      })) << door->Dump();
      if (s.Shows("You won the PRIZE!")) continue;
      door->CallerSends("\r");
      ASSERT_TRUE(door->WaitFor([&] { return s.Shows("Winner was:"); })) << door->Dump();
    }
    for (auto& door : doors)
      door->CallerSends(door->caller().Shows("Winner was:") ? "\r\r\r" : "\r\r\r\r");
    for (auto& door : doors) {
      ASSERT_EQ(door->WaitExit(), std::optional<int>(0)) << door->Dump();
    }

    const GameState state = ReadGameState(dir / "comb.dat");
    ASSERT_EQ(GameStateText(state), dir.Read("comb.dat").value());
    ASSERT_EQ(state.WonFlag, "YES");
    ASSERT_EQ(state.LastPlayer, state.WinnerName);
    const std::string log = dir.Read("krobe.log").value();
    EXPECT_EQ(Count(log, " CRACKED the krobe on "), 1) << log;
    EXPECT_EQ(Count(log, "   \r\n " + state.WinnerName + " CRACKED the krobe on "), 1) << log;
    EXPECT_EQ(Count(log, " tried the krobe on "), kNodes) << log;
    EXPECT_EQ(Count(log, "\r\n"), kNodes * 2 + 3) << log;
    EXPECT_EQ(dir.Read("winner.asc"), MonoBulletin(state.WinnerName, fresh.prize));

    int winners = 0;
    for (int n = 1; n <= kNodes; ++n) {
      const std::string& seen = doors[n - 1]->caller().Raw();
      if (Racer(n) == state.WinnerName) {
        ++winners;
        ++wins[n];
        EXPECT_EQ(Count(seen, "You won the PRIZE!"), 1);
        EXPECT_EQ(Count(seen, "Sorry, somebody has already won the"), 0);
      } else {
        // Refused, with the real winner's name and date on the panel.
        EXPECT_EQ(Count(seen, "You won the PRIZE!"), 0) << Racer(n);
        EXPECT_EQ(Count(seen, "Sorry, somebody has already won the"), 1) << Racer(n);
        const size_t panel = seen.find("Winner was:");
        ASSERT_NE(panel, std::string::npos) << Racer(n);
        EXPECT_NE(seen.find(state.WinnerName, panel), std::string::npos) << Racer(n);
        EXPECT_NE(seen.find(state.WinDate, panel), std::string::npos) << Racer(n);
      }
    }
    EXPECT_EQ(winners, 1);
  }
  std::string tally;
  for (int n = 1; n <= kNodes; ++n) tally += " " + std::to_string(wins[n]);
  std::printf("[  race  ] %d rounds of %d nodes; wins by node:%s\n", rounds, kNodes, tally.c_str());
}

}  // namespace
}  // namespace tc::e2e
