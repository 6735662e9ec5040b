// Program start: the options of the command line, then the command tail chooses an offline
// utility, which runs on standard input and output without any screen handling, or a visit on
// the real platform.
#include "frame/program.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "frame/command_line.h"
#include "frame/call_reading.h"
#include "frame/console_plan.h"
#include "frame/door_frame.h"
#include "frame/fatal_error.h"
#include "frame/system_platform.h"
#include "frame/visit_check.h"
#include "platform/system/clock.h"
#include "platform/system/failure.h"
#include "utilities/line_console.h"

namespace tc {

namespace {

// Help and version touch no file, not even the error file.
std::optional<int> AnswerOption(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kBad:
      std::fprintf(stderr, "tumblecrest: %s\n", PrintableText(line.problem).c_str());
      std::fputs(UsageText().c_str(), stderr);
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  return std::nullopt;
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  // A caller who hangs up on a pipe or socket is a lost carrier, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit (ulimit -f) fails, as on a full disk, and is reported.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine line = ParseCommandLine(argc, argv);
  if (std::optional<int> status = AnswerOption(line)) return *status;
  if (line.check) {
    std::string report;
    const int status = CheckVisit(line.tail, line.as_typed, line.drop_file, report);
    std::fputs(report.c_str(), stdout);
    return status;
  }
  // The environment is read once, here.
  const Settings settings = ReadSettings();
  {
    StdioLineConsole con;
    SystemClock clock;
    if (std::optional<int> status = RunUtility(line.tail, con, clock, settings)) return *status;
  }
  // Before anything else the visit opens: a limit on descriptors that leaves room for this one
  // leaves room for the error file's line; one that does not ends the program here.
  SpareDescriptor spare;
  if (!spare.held()) {
    const int err = errno;
    std::fprintf(stderr, "tumblecrest: %s\n",
                 FailureText(FailureCodeForErrno(err),
                             std::string("no descriptor to hold back for krobe.err: ") +
                                 std::strerror(err))
                     .c_str());
    return 1;
  }
  // The call is read first: where the caller is decides the console. A failure is kept and
  // reported once the console exists.
  CallRecords call;
  call.settings = settings;
  ReadCall(call, line.tail, line.as_typed, line.drop_file);
  // Where the caller is, before anything is opened: the console is never theirs, nor is the
  // cause of a failure written on their terminal.
  const CallerLine caller = CallerLineOf(call, PlanConsole(call));
  std::string failure_text;
  int status = 1;
  try {
    // The platform is taken down, and the terminal given back, before the cause is written.
    SystemPlatform system(call, caller);
    if (system.problem() != 0 && call.call.StartFailure == 0) {
      call.call.StartFailure = system.problem();
      call.call.StartFailureDetail = system.problem_detail();
    }
    status = RunCall(system.platform(), call, &failure_text, &spare);
  } catch (const PlatformFailure& failure) {
    // The platform could not be assembled; no visit has started, so there is no handler yet.
    failure_text = FailureText(failure.code(), failure.what());
  }
  if (!failure_text.empty()) {
    WriteFailureLine(failure_text, call, IsCallersTerminal(caller, STDERR_FILENO));
  }
  return status;
}

}  // namespace tc
