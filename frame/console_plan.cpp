#include "frame/console_plan.h"

#include <cstdlib>

#include "frame/host_format.h"
#include "platform/line/link.h"

namespace tc {

ConsolePlan PlanConsole(const CallState& call) {
  ConsolePlan plan;
  const char* device = std::getenv("TUMBLECREST_CONSOLE");
  if (device != nullptr) plan.Device = device;
  const bool read = call.StartFailure == 0 && call.CommandTail != kLocalTail;
  if (read && call.Place == CallerPlace::kConsole) {
    plan.Source = plan.Device.empty() ? ConsoleSource::kStandardTerminal : ConsoleSource::kDevice;
    plan.Otherwise = ConsoleFallback::kNoConsole;
    return plan;
  }
  if (read && call.Place == CallerPlace::kStandardIo) {
    plan.CallerOwnsStdio = true;
  } else if (call.CommandTail != kLocalTail) {
    const DropFileForm* form = FormNamed(call.Format);
    plan.CallerOwnsStdio = PortMapUsesStandardIo(form != nullptr && form->HandleLine != 0);
  }
  if (plan.CallerOwnsStdio) {
    plan.Source = ConsoleSource::kDevice;
    plan.Otherwise = ConsoleFallback::kHeadless;
  }
  return plan;
}

std::string NoConsoleDetail(const ConsolePlan& plan, bool input_is_terminal,
                            bool output_is_terminal) {
  if (!plan.Device.empty()) {
    return "TUMBLECREST_CONSOLE=" + plan.Device + " names no terminal that can be used";
  }
  if (input_is_terminal && output_is_terminal) {
    return "the terminal on standard input and output cannot be used and TUMBLECREST_CONSOLE is "
           "unset";
  }
  return std::string(!output_is_terminal ? "standard output" : "standard input") +
         " is not a terminal and TUMBLECREST_CONSOLE is unset";
}

}  // namespace tc
