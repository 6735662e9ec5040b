// Program start: the command tail chooses an offline utility, which runs on standard input and
// output without any screen handling, or a visit on the real platform.
#include "frame/program.h"

#include <csignal>
#include <cstdio>

#include "door/text_forms.h"
#include "frame/door_frame.h"
#include "frame/system_platform.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "utilities/line_console.h"

namespace tc {

int RunProgram(int argc, const char* const* argv) {
  // A caller who hangs up on a pipe or socket is a lost carrier, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string tail = CommandTail(argc, argv);
  {
    StdioLineConsole con;
    SystemClock clock;
    if (std::optional<int> status = RunUtility(tail, con, clock)) return *status;
  }
  try {
    SystemPlatform system(tail);
    return RunCommandTail(system.platform(), tail, CommandLineText(argc, argv));
  } catch (const PlatformFailure& failure) {
    // The platform could not be assembled; no visit has started, so there is no handler yet.
    std::fprintf(stderr, "tumblecrest: %s\n", failure.what());
    return 1;
  }
}

}  // namespace tc
