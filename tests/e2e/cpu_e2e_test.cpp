// An idle door sleeps: waiting at a prompt costs next to no CPU time, for a local visit and for
// a remote one that watches its modem registers, and the door still answers a key at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/support/game_screens.h"
#include "support/sanitized.h"

namespace tc::e2e {
namespace {

// A sanitizer build pays for its checks at every pass of the wait; there the bound only proves
// that the door sleeps rather than spins (a spinning door burns the whole ten seconds).
constexpr long kBudgetMs = test::kSanitized ? 60 : 20;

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
  double local_before = door().CpuMs();
  double remote_before = remote.CpuMs();
  door().PumpFor(Ms(10000));
  double local_used = door().CpuMs() - local_before;
  double remote_used = remote.CpuMs() - remote_before;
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
