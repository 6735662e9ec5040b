#include "frame/system_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "frame/console_plan.h"
#include "platform/system/failure.h"
#include "platform/terminal/terminal_device.h"

namespace tc {

void SystemPlatform::ChooseConsole(const CallRecords& r) {
  const ConsolePlan plan = PlanConsole(r);
  if (plan.Source == ConsoleSource::kDevice) {
    UseConsoleDevice(plan);
  } else {
    UseStandardTerminal(plan);
  }
  if (console_) return;
  if (problem_ == kConsoleMayBeCallers) {
    console_ = std::make_unique<Console>(nullptr);
    return;
  }
  switch (plan.Otherwise) {
    case ConsoleFallback::kNoConsole:
      problem_ = kNoConsole;
      problem_detail_ =
          NoConsoleDetail(plan, IsTerminal(STDIN_FILENO), IsTerminal(STDOUT_FILENO));
      console_ = std::make_unique<Console>(MakePlainView(STDOUT_FILENO));
      break;
    case ConsoleFallback::kPlainLines:
      console_ = std::make_unique<Console>(MakePlainView(STDOUT_FILENO));
      break;
    case ConsoleFallback::kHeadless:
      console_ = std::make_unique<Console>(nullptr);
      break;
  }
}

SystemPlatform::SystemPlatform(const CallRecords& r, const CallerLine& caller)
    : terminal_(TerminalEnvironmentOf(r.settings)),
      links_(MakeSystemLinks(PortMapOf(r.settings))),
      caller_(caller) {
  const CallState& call = r.call;
  ChooseConsole(r);
  if (!keys_) keys_ = std::make_unique<NoKeys>();
  keyboard_ = std::make_unique<Keyboard>(*keys_);
  // On the sysop's console device the shell gets that device: standard input and output are
  // the caller's then. It is off unless the sysop names it, or it is the sysop's LOCAL visit.
  const std::string program = ShellProgram(r.settings[SettingId::kShell],
                                            r.settings[SettingId::kOwnShell],
                                            call.CommandTail == kLocalTail);
  shell_ = std::make_unique<SystemShell>(*console_, program, console_fd_, console_fd_);
  platform_ = std::make_unique<Platform>(
      Platform{*console_, *keyboard_, clock_, waiter_, *links_, *shell_, stop_});
}

SystemPlatform::~SystemPlatform() {
  // The keys and the view give the terminal back before its descriptor goes.
  platform_.reset();
  shell_.reset();
  keyboard_.reset();
  keys_.reset();
  console_.reset();
  if (console_fd_ >= 0) ::close(console_fd_);
}

// Either both the view and its keys, or neither.
void SystemPlatform::UseTerminal(int in_fd, int out_fd, std::FILE* warnings) {
  try {
    console_ = std::make_unique<Console>(MakeTerminalView(in_fd, out_fd, terminal_, warnings));
    keys_ = MakeTerminalKeys(in_fd);
  } catch (const PlatformFailure&) {
    keys_.reset();
    console_.reset();
    throw;
  }
}

// The refusal, where there is one, is the visit's problem: it ends before the link is opened.
bool SystemPlatform::Allowed(const ConsolePlan& plan,
                             const std::vector<std::optional<dev_t>>& terminals) {
  const std::string refusal = ConsoleRefusal(plan, caller_, terminals);
  if (refusal.empty()) return true;
  problem_ = kConsoleMayBeCallers;
  problem_detail_ = refusal;
  return false;
}

// The sysop's terminal when the caller has standard input and output or a serial device.
// Nothing is reported when it cannot be used, nor when its type is replaced: standard error may
// be the caller's too.
void SystemPlatform::UseConsoleDevice(const ConsolePlan& plan) {
  if (plan.Device.empty()) return;
  console_fd_ = ::open(plan.Device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console_fd_ < 0 || !IsTerminal(console_fd_)) return;
  // Decided before the terminal is touched: taking it over draws on it.
  if (!Allowed(plan, {TerminalOf(console_fd_)})) {
    ::close(console_fd_);
    console_fd_ = -1;
    return;
  }
  try {
    UseTerminal(console_fd_, console_fd_, nullptr);
  } catch (const PlatformFailure&) {
    // Headless, then.
  }
}

void SystemPlatform::UseStandardTerminal(const ConsolePlan& plan) {
  if (!IsTerminal(STDIN_FILENO) || !IsTerminal(STDOUT_FILENO)) return;
  if (!Allowed(plan, {TerminalOf(STDIN_FILENO), TerminalOf(STDOUT_FILENO)})) return;
  // A terminal that cannot be taken over leaves plain lines; the visit still runs.
  try {
    UseTerminal(STDIN_FILENO, STDOUT_FILENO, stderr);
  } catch (const PlatformFailure& failure) {
    std::fprintf(stderr, "tumblecrest: %s\n", PrintableText(failure.what()).c_str());
  }
}

}  // namespace tc
