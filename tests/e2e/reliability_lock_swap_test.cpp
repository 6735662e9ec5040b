// Thirty lines of one board racing for the win while a sysop's clean-up keeps removing
// "comb.dat.lock": a node that has locked a file no longer at that name must not go on as if it
// held the lock. Exactly one caller wins, in the log and on the screens. The removing loop runs
// until every door has ended (bounded by a count, in case one never does).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/game_state.h"
#include "game_node.h"
#include "support/count.h"

namespace tc::e2e {
namespace {

using test::Count;

constexpr int kNodes = 30;

TEST(LockFileRemoved, ThirtyNodesRacingWhileTheLockFileIsRemovedGiveExactlyOneWinner) {
  DoorDir dir;
  for (int n = 1; n <= kNodes; ++n) WriteNodeFiles(dir, n, "Racer " + std::to_string(n));
  const CombDat fresh;
  const std::string lock = dir / "comb.dat.lock";

  const int rounds = Rounds(2, 1);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dir.Write("comb.dat", fresh.Text());
    dir.Write("krobe.log", "");
    std::vector<std::unique_ptr<DoorNode>> doors;
    for (int n = 1; n <= kNodes; ++n) {
      doors.push_back(std::make_unique<DoorNode>(NodeOptions{{"NODE" + std::to_string(n) + ".CFG"},
                                                             dir.path(),
                                                             {"TUMBLECREST_LOCK_TIMEOUT=60"},
                                                             true}));
      doors.back()->Send("c\r\rp;12;34\r");
    }
    for (auto& door : doors) ASSERT_TRUE(door->WaitOutput("Enter digit #3")) << door->Output();

    std::atomic<bool> done{false};
    std::atomic<long> removed{0};
    std::thread remover([&] {
      for (long i = 0; i < 200'000'000 && !done; ++i) {
        if (::unlink(lock.c_str()) == 0) ++removed;
      }
    });
    // The last number on every line at once; the Enters only once each door shows its panel
    // (the win, or that somebody has won): keys typed ahead are drawn as their sum, and the
    // screens they pass over are never sent.
    for (auto& door : doors) door->Send("56\r");
    for (auto& door : doors)
      ASSERT_TRUE(door->WaitOutput(" won ", 0, std::chrono::seconds(60))) << door->Output();
    for (auto& door : doors) door->Send("\r\r\r");
    std::vector<std::optional<int>> ends;
    for (auto& door : doors) ends.push_back(door->WaitExit(std::chrono::seconds(60)));
    done = true;
    remover.join();

    for (size_t i = 0; i < doors.size(); ++i) {
      ASSERT_EQ(ends[i], std::optional<int>(0)) << doors[i]->Output();
    }
    const std::string log = dir.Read("krobe.log").value();
    EXPECT_EQ(Count(log, " CRACKED the krobe on "), 1) << log;
    EXPECT_EQ(Count(log, " tried the krobe on "), kNodes) << log;
    int winners = 0;
    for (auto& door : doors) winners += Count(door->Output(), "You won the PRIZE!");
    EXPECT_EQ(winners, 1);
    const GameState state = ReadGameState(dir / "comb.dat");
    EXPECT_EQ(state.WonFlag, "YES");
    std::printf("[ lock   ] round %d: the lock file was removed %ld times\n", round,
                removed.load());
  }
}

}  // namespace
}  // namespace tc::e2e
