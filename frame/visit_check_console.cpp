// --check: the console a visit would get (PlanConsole), refused where the visit refuses it
// (ConsoleRefusal), and the shell (ShellProgram). A console device is opened for reading at
// most, never as a controlling terminal, and closed again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "frame/console_plan.h"
#include "frame/visit_check_report.h"
#include "platform/shell/shell.h"
#include "platform/system/failure.h"
#include "platform/terminal/terminal_device.h"

namespace tc {

namespace {

// Whether the visit could show its console on `device`: a terminal it may read and write;
// `terminal` is then its device number.
bool DeviceIsUsable(const std::string& device, std::string& what,
                    std::optional<dev_t>& terminal) {
  if (::access(device.c_str(), R_OK | W_OK) != 0) {
    what = "it cannot be read and written";
    return false;
  }
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    what = "it cannot be opened";
    return false;
  }
  what = DescriptorText(fd);
  terminal = TerminalOf(fd);
  ::close(fd);
  return terminal.has_value();
}

// The console refused, as the visit refuses it (ConsoleRefusal).
bool Refused(CheckReport& report, const ConsolePlan& plan, const CallerLine& caller,
             const std::vector<std::optional<dev_t>>& terminals) {
  const std::string refusal = ConsoleRefusal(plan, caller, terminals);
  if (refusal.empty()) return false;
  report.Line("Console: none, the visit would end at once with error " +
              std::to_string(kConsoleMayBeCallers) + "; " + StandardIoText());
  report.Problem(refusal, true);
  return true;
}

}  // namespace

void CheckConsole(CheckReport& report, const CallRecords& r) {
  const ConsolePlan plan = PlanConsole(r);
  const CallerLine caller = CallerLineOf(r, plan);
  std::string what;
  if (plan.Source == ConsoleSource::kDevice && !plan.Device.empty()) {
    std::optional<dev_t> terminal;
    if (DeviceIsUsable(plan.Device, what, terminal)) {
      if (Refused(report, plan, caller, {terminal})) return;
      report.Line("Console: " + what + ", named by TUMBLECREST_CONSOLE, with the sysop's keys");
      return;
    }
    if (plan.Otherwise == ConsoleFallback::kHeadless) {
      report.Problem("TUMBLECREST_CONSOLE=" + plan.Device +
                         " names no terminal that can be used (" + what +
                         "): the visit runs with no console; name the sysop's terminal",
                     false);
    }
  }
  const bool in = IsTerminal(STDIN_FILENO), out = IsTerminal(STDOUT_FILENO);
  if (plan.Source == ConsoleSource::kStandardTerminal && in && out) {
    if (Refused(report, plan, caller, {TerminalOf(STDIN_FILENO), TerminalOf(STDOUT_FILENO)}))
      return;
    report.Line("Console: standard input and output, full-screen with the sysop's keys; " +
                StandardIoText());
    return;
  }
  switch (plan.Otherwise) {
    case ConsoleFallback::kPlainLines:
      report.Line("Console: plain lines on standard output, no keys; " + StandardIoText());
      return;
    case ConsoleFallback::kHeadless:
      report.Line(std::string("Console: headless, as ") +
                  (caller.SerialDevice.empty() ? "standard input and output are the caller's"
                                               : "TUMBLECREST_CONSOLE cannot be used") +
                  std::string(plan.Device.empty()
                                  ? " (set TUMBLECREST_CONSOLE to a terminal to watch the visit)"
                                  : ""));
      return;
    case ConsoleFallback::kNoConsole:
      break;
  }
  report.Line("Console: none for this local visit; " + StandardIoText());
  report.Problem("nobody will see this visit: " + NoConsoleDetail(plan, in, out), true);
}

void CheckShell(CheckReport& report, const CallRecords& r) {
  const bool sysops_visit = r.call.CommandTail == kLocalTail;
  const std::string& named = r.settings[SettingId::kShell];
  const std::string program =
      ShellProgram(named, r.settings[SettingId::kOwnShell], sysops_visit);
  if (program.empty()) {
    report.Line("Shell: off (Alt-D says so); set TUMBLECREST_SHELL to the program to run");
    return;
  }
  report.Line("Shell: on, Alt-D runs " + program +
              (!named.empty() ? " (TUMBLECREST_SHELL)" : " (the sysop's own in a LOCAL visit)"));
}

}  // namespace tc
