// An idle door sleeps: waiting at a prompt it is not woken at all until something happens, for a
// local visit and for a remote one that watches its modem registers in a port file, and it still
// answers a key at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/support/game_screens.h"
#include "support/sanitized.h"

namespace tc::e2e {
namespace {

// Nothing wakes the door in ten seconds, so it spends next to nothing; the bound leaves room for
// the measuring itself and for a sanitizer build's own threads.
constexpr double kBudgetMs = test::kSanitized ? 5 : 1;
// The prompt's inactivity limit is minutes away; the one allowed is for the test's own start.
constexpr long kMostWakeUps = 1;

class IdleDoor : public DoorTest {};

TEST_F(IdleDoor, WaitingAtAPromptForTenSecondsCostsNextToNoCpu) {
  // Two doors at once, so the ten seconds are spent once: a LOCAL visit here, a remote one in
  // a second directory.
  WriteFiles();
  StartLocal();
  DoorDir remote_dir;
  remote_dir.Write("krobe.cfg", KrobeCfg{}.Text());
  remote_dir.Write("NODE1.CFG", KrobeCfg{}.Text());
  remote_dir.Write("comb.dat", CombDat{}.Text());
  remote_dir.Write("DOOR.SYS", DoorSys{}.Text());
  PortFile ports(remote_dir / "ioports");
  ports.Set(PortFile::kCom1Status, PortFile::kCarrierUp);
  DoorOptions options;
  options.args = {"NODE1.CFG"};
  options.cwd = remote_dir.path();
  options.caller_line = true;
  options.env = {{"TUMBLECREST_IOPORTS", ports.path()}};
  DoorProcess remote(options);

  ASSERT_TRUE(OnConsole(kIntroPrompt));
  ASSERT_TRUE(remote.WaitCaller(kIntroPrompt)) << remote.Dump();
  door().PumpFor(Ms(200));  // the screens have settled
  double local_before = door().CpuMs();
  double remote_before = remote.CpuMs();
  const long local_woken = door().WakeUps(), remote_woken = remote.WakeUps();
  door().PumpFor(Ms(10000));
  double local_used = door().CpuMs() - local_before;
  double remote_used = remote.CpuMs() - remote_before;
  EXPECT_LE(door().WakeUps() - local_woken, kMostWakeUps) << "local visit, wake-ups in 10 s";
  EXPECT_LE(remote.WakeUps() - remote_woken, kMostWakeUps) << "remote visit, wake-ups in 10 s";
  RecordProperty("local_cpu_us", static_cast<int>(local_used * 1000));
  RecordProperty("remote_cpu_us", static_cast<int>(remote_used * 1000));
  EXPECT_LT(local_used, kBudgetMs) << "local visit, ms of CPU in 10 s";
  EXPECT_LT(remote_used, kBudgetMs) << "remote visit, ms of CPU in 10 s";

  // Still awake: the answers are taken at once.
  door().Keys("\r");
  EXPECT_TRUE(At(console(), 7, 26, kTitleText, Ms(2000)));
  remote.CallerSends("\r");
  EXPECT_TRUE(
      remote.WaitFor([&] { return remote.caller().Text(7, 26, 28) == kTitleText; }, Ms(2000)))
      << remote.Dump();
}

}  // namespace
}  // namespace tc::e2e
