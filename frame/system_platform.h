// The real platform a visit runs on: the system clock, poll() waits, the system's links, the
// local console on a terminal (or plain lines, or nothing), its keys and the command shell.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "door/visit.h"
#include "frame/console_plan.h"

namespace tc {

class SystemPlatform {
 public:
  // The console is chosen for the call read already (ReadCall), as PlanConsole says
  // (frame/console_plan.h); when a visit the drop file marks local has no terminal to be played
  // on, the console is plain lines on standard output and problem() says so. A console that may
  // be the caller's (ConsoleRefusal) is never taken: the visit is headless and problem() is 89.
  // `caller`: CallerLineOf the call, taken before anything was opened.
  SystemPlatform(const CallRecords& r, const CallerLine& caller);
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  Platform& platform() { return *platform_; }
  // Why the visit cannot be played (kNoConsole), with its detail; 0 when it can.
  int problem() const { return problem_; }
  const std::string& problem_detail() const { return problem_detail_; }

 private:
  // `warnings`: where a substituted terminal type is reported (null: nowhere).
  void UseTerminal(int in_fd, int out_fd, std::FILE* warnings);
  // The terminal device TUMBLECREST_CONSOLE names, when it is one (empty: none).
  void UseConsoleDevice(const ConsolePlan& plan);
  // Standard input and output, when both are terminals (warnings on standard error).
  void UseStandardTerminal(const ConsolePlan& plan);
  // Whether the console `terminals` may be the sysop's; where not, the visit gets none.
  bool Allowed(const ConsolePlan& plan, const std::vector<std::optional<dev_t>>& terminals);
  void ChooseConsole(const CallRecords& r);

  SystemStopSignals stop_;  // first: a signal during the set-up is noticed too
  SystemClock clock_;
  PollWaiter waiter_;
  TerminalEnvironment terminal_;
  std::unique_ptr<LinkProvider> links_;
  CallerLine caller_;
  int console_fd_ = -1;  // TUMBLECREST_CONSOLE, when opened
  std::unique_ptr<Console> console_;
  std::unique_ptr<KeySource> keys_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Platform> platform_;
  int problem_ = 0;
  std::string problem_detail_;
};

}  // namespace tc
