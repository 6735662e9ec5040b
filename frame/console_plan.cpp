#include "frame/console_plan.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "frame/host_format.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"
#include "platform/terminal/terminal_device.h"

namespace tc {

namespace {

void Add(std::vector<dev_t>& terminals, std::optional<dev_t> terminal) {
  if (terminal) terminals.push_back(*terminal);
}

bool IsStandardIo(const std::string& target) { return target == "stdio" || target == "telnet"; }

// The port of a serial visit ("COM1"), or empty.
std::string PortOf(const CallState& call) {
  if (call.Place != CallerPlace::kPort) return "";
  try {
    return ParseOpenText(call.OpenPort).port;
  } catch (const PlatformFailure&) {
    return "";  // the link's own open fails for it
  }
}

bool Contains(const std::vector<dev_t>& terminals, std::optional<dev_t> terminal) {
  return terminal && std::find(terminals.begin(), terminals.end(), *terminal) != terminals.end();
}

// The name standard input has, for the fix the sysop is told.
std::string StandardInputName() {
  const char* name = ::ttyname(STDIN_FILENO);
  return name != nullptr ? name : "/dev/pts/N";
}

}  // namespace

ConsolePlan PlanConsole(const CallRecords& r) {
  const CallState& call = r.call;
  const PortMap map = PortMapOf(r.settings);
  ConsolePlan plan;
  plan.Device = r.settings[SettingId::kConsole];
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
    plan.CallerOwnsStdio = PortMapUsesStandardIo(map, form != nullptr && form->HandleLine != 0);
  }
  // A serial visit whose sysop names the console: the caller is on the device.
  const bool serial =
      read && call.Place == CallerPlace::kPort && !plan.Device.empty() &&
      !PortOf(call).empty() && !IsStandardIo(PortTarget(map, PortOf(call)));
  if (plan.CallerOwnsStdio || serial) {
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

CallerLine CallerLineOf(const CallRecords& r, const ConsolePlan& plan) {
  const CallState& call = r.call;
  CallerLine caller;
  bool standard_io = plan.CallerOwnsStdio || call.Place == CallerPlace::kStandardIo;
  const std::string port = PortOf(call);
  if (!port.empty()) {
    const std::string target = PortTarget(PortMapOf(r.settings), port);
    if (IsStandardIo(target)) {
      standard_io = true;
    } else {
      caller.Port = port;
      caller.SerialDevice = target;
      Add(caller.Terminals, TerminalAt(target));
    }
  }
  if (call.Place == CallerPlace::kHandle && call.LineHandle >= 0 && call.LineHandle <= INT_MAX) {
    Add(caller.Terminals, TerminalOf(static_cast<int>(call.LineHandle)));
  }
  if (standard_io) {
    Add(caller.Terminals, TerminalOf(STDIN_FILENO));
    Add(caller.Terminals, TerminalOf(STDOUT_FILENO));
  }
  return caller;
}

bool IsCallersTerminal(const CallerLine& caller, int fd) {
  return Contains(caller.Terminals, TerminalOf(fd));
}

std::string ConsoleRefusal(const ConsolePlan& plan, const CallerLine& caller,
                           const std::vector<std::optional<dev_t>>& console) {
  const bool named = plan.Source == ConsoleSource::kDevice;
  const std::string variable = RowOf(PortSetting(caller.Port)).Name;
  for (const std::optional<dev_t>& terminal : console) {
    if (!Contains(caller.Terminals, terminal)) continue;
    if (named) {
      return "TUMBLECREST_CONSOLE=" + plan.Device +
             " is the caller's own terminal: name a terminal of your own (a spare tmux pane's "
             "tty), or unset it to run the visit with no console";
    }
    return "the caller's line " + caller.SerialDevice +
           " is the terminal on standard input and output, which would be the console: if the "
           "host runs the door on the caller's terminal set " +
           variable + "=stdio; if this terminal is yours set " + variable +
           " to the caller's serial device";
  }
  if (named || caller.SerialDevice.empty()) return "";
  for (const std::optional<dev_t>& terminal : console) {
    if (!terminal || !IsPseudoTerminalDevice(*terminal)) continue;
    return "standard input and output are a pseudo-terminal while the caller's line is " +
           caller.SerialDevice + ": if the host runs the door on the caller's terminal set " +
           variable + "=stdio; if this terminal is yours set TUMBLECREST_CONSOLE=" +
           StandardInputName();
  }
  return "";
}

}  // namespace tc
