// Program start: the command tail chooses an offline utility, which runs on standard input and
// output without any screen handling, or a visit on the real platform.
#include "frame/program.h"

#include <csignal>

#include "door/text_forms.h"
#include "frame/door_frame.h"
#include "frame/system_platform.h"
#include "platform/clock.h"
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
  SystemPlatform system(tail);
  return RunCommandTail(system.platform(), tail);
}

}  // namespace tc
