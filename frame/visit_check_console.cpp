// --check: the console a visit would get (PlanConsole), refused where the visit refuses it
// (ConsoleRefusal), with its size where it is standard input and output, and the shell
// (ShellProgram). A console device is only looked at (stat, access), never opened.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "frame/console_plan.h"
#include "frame/visit_check_report.h"
#include "platform/shell/shell.h"
#include "platform/system/failure.h"
#include "platform/terminal/console_model.h"
#include "platform/terminal/terminal_device.h"

namespace tc {

namespace {

// Whether the visit could show its console on `device`: a terminal it may read and write, told
// from stat() and access() without opening it; `terminal` is then its device number.
bool DeviceIsUsable(const std::string& device, std::string& what,
                    std::optional<dev_t>& terminal) {
  bool regular = false, is_terminal = false;
  const std::string kind = PathText(device, regular, is_terminal);
  what = is_terminal ? kind + " " + Shown(device) : Shown(device) + " is " + kind;
  if (!is_terminal) return false;
  if (::access(device.c_str(), R_OK | W_OK) != 0) {
    what += ", which this user may not read and write";
    return false;
  }
  terminal = TerminalAt(device);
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

// The size of the console on the terminal at `fd`, which the window's owner sets (TIOCGWINSZ):
// smaller than the screen, the visit runs with the status bar and the hot keys' row cut off,
// so a problem that does not fail the check. A terminal that tells no size says nothing.
void CheckConsoleSize(CheckReport& report, int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  const std::string shown = std::to_string(size.ws_col) + " columns by " +
                            std::to_string(size.ws_row) + " rows";
  if (size.ws_col >= ConsoleModel::kCols && size.ws_row >= ConsoleModel::kRows) {
    report.Line("  " + shown);
    return;
  }
  const std::string needed = std::to_string(ConsoleModel::kCols) + " columns by " +
                             std::to_string(ConsoleModel::kRows) + " rows";
  report.Line("  " + shown + ", smaller than the " + needed + " the console needs");
  report.Problem("the console is " + shown + ": the visit runs with the status bar and the hot "
                     "keys' row cut off; make the terminal at least " + needed,
                 false);
}

std::string HeadlessReason(const CheckReport& report, const CallerLine& caller) {
  if (!caller.SerialDevice.empty()) return ", as TUMBLECREST_CONSOLE cannot be used";
  if (report.CallerOnStandardIo) return ", as standard input and output are the caller's";
  return "; " + StandardIoText();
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
      report.Line("  its size is not told, as --check does not open it (the console needs " +
                  std::to_string(ConsoleModel::kCols) + " columns by " +
                  std::to_string(ConsoleModel::kRows) + " rows)");
      return;
    }
    if (plan.Otherwise == ConsoleFallback::kHeadless) {
      report.Problem("TUMBLECREST_CONSOLE=" + Shown(plan.Device) +
                         " names no terminal that can be used (" + what +
                         "): the visit runs with no console; name the sysop's terminal",
                     false);
    }
  }
  // Standard output that is this report's file is taken as standard input's kind.
  const bool in = IsTerminal(STDIN_FILENO),
             out = ReportIsStandardOutput() ? in : IsTerminal(STDOUT_FILENO);
  if (plan.Source == ConsoleSource::kStandardTerminal && in && out) {
    if (Refused(report, plan, caller, {TerminalOf(STDIN_FILENO), TerminalOf(STDOUT_FILENO)}))
      return;
    report.Line("Console: standard input and output, full-screen with the sysop's keys; " +
                StandardIoText());
    CheckConsoleSize(report, ReportIsStandardOutput() ? STDIN_FILENO : STDOUT_FILENO);
    return;
  }
  switch (plan.Otherwise) {
    case ConsoleFallback::kPlainLines:
      report.Line("Console: plain lines on standard output, no keys; " + StandardIoText());
      return;
    case ConsoleFallback::kHeadless:
      report.Line("Console: headless" + HeadlessReason(report, caller) +
                  (plan.Device.empty()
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
  report.Line("Shell: on, Alt-D runs " + Shown(program) +
              (!named.empty() ? " (TUMBLECREST_SHELL)" : " (the sysop's own in a LOCAL visit)"));
}

}  // namespace tc
