// --check: the console a visit would get (PlanConsole), and the shell (ShellProgram). A console
// device is only looked at (stat, access), never opened.
#include <unistd.h>

#include <cstdlib>

#include "frame/console_plan.h"
#include "frame/visit_check_report.h"
#include "platform/shell/shell.h"

namespace tc {

namespace {

// Whether the visit could show its console on `device`: a terminal it may read and write, told
// from stat() and access() without opening it.
bool DeviceIsUsable(const std::string& device, std::string& what) {
  bool regular = false, terminal = false;
  const std::string kind = PathText(device, regular, terminal);
  what = terminal ? kind + " " + Shown(device) : Shown(device) + " is " + kind;
  if (!terminal) return false;
  if (::access(device.c_str(), R_OK | W_OK) != 0) {
    what += ", which this user may not read and write";
    return false;
  }
  return true;
}

}  // namespace

void CheckConsole(CheckReport& report, const CallRecords& r) {
  const ConsolePlan plan = PlanConsole(r.call);
  std::string what;
  if (plan.Source == ConsoleSource::kDevice && !plan.Device.empty()) {
    if (DeviceIsUsable(plan.Device, what)) {
      report.Line("Console: " + what + ", named by TUMBLECREST_CONSOLE, with the sysop's keys");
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
    report.Line("Console: standard input and output, full-screen with the sysop's keys; " +
                StandardIoText());
    return;
  }
  switch (plan.Otherwise) {
    case ConsoleFallback::kPlainLines:
      report.Line("Console: plain lines on standard output, no keys; " + StandardIoText());
      return;
    case ConsoleFallback::kHeadless:
      report.Line(std::string("Console: headless") +
                  (report.CallerOnStandardIo ? ", as standard input and output are the caller's"
                                             : "; " + StandardIoText()) +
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
  const std::string program = ShellProgram(sysops_visit);
  if (program.empty()) {
    report.Line("Shell: off (Alt-D says so); set TUMBLECREST_SHELL to the program to run");
    return;
  }
  const char* set = std::getenv("TUMBLECREST_SHELL");
  const bool named = set != nullptr && *set != '\0';
  report.Line("Shell: on, Alt-D runs " + Shown(program) +
              (named ? " (TUMBLECREST_SHELL)" : " (the sysop's own in a LOCAL visit)"));
}

}  // namespace tc
