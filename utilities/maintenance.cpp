// MAINT: "John Doe" becomes the last player, so whoever played last may play again.
#include "door/visit.h"
#include "game/game_state.h"
#include "utilities/utilities.h"
#include "utilities/utility_report.h"

namespace tc {

int RunMaintenance(LineConsole& con, const Settings& settings) {
  try {
    con.Clear();
    con.WriteLine("Tumblecrest Maintenance Program.......");
    GameState game;
    // The file is rewritten only after all eleven items were read, so a missing or short
    // file is left as it was; the lock keeps a visit on another line from writing between the
    // read and the write.
    PollWaiter waiter;
    FileLock lock = LockGameFile(waiter, LockWaitMs(settings));
    OnFile(kGameFile, [&] { game = ReadGameState(); });
    game.LastPlayer = "John Doe";
    OnFile(kGameFile, [&] { WriteGameState(game); });
    lock.Release();
    con.Clear();
    con.WriteLine("Maintenance complete!");
    return kUtilityDone;
  } catch (const PlatformFailure& f) {
    return ReportFailure(con, "MAINT", f);
  }
}

}  // namespace tc
