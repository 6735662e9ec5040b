// Which console a visit gets, decided from the call as read and the environment before anything
// is opened: the real platform then tries it (frame/system_platform.h), and --check reports it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "door/visit.h"

namespace tc {

enum class ConsoleSource {
  kDevice,            // the terminal TUMBLECREST_CONSOLE names (none where it is unset)
  kStandardTerminal,  // standard input and output, where both are terminals
};

enum class ConsoleFallback {
  kPlainLines,  // plain lines on standard output, without keys
  kHeadless,    // nothing is shown: standard input and output are the caller's
  kNoConsole,   // plain lines, and the visit cannot be played (kNoConsole)
};

struct ConsolePlan {
  ConsoleSource Source = ConsoleSource::kStandardTerminal;
  ConsoleFallback Otherwise = ConsoleFallback::kPlainLines;
  // The caller may be on standard input and output, so nothing of the console goes there.
  bool CallerOwnsStdio = false;
  std::string Device;  // TUMBLECREST_CONSOLE; empty where unset
};

// A serial visit (a DOOR.SYS or CALLINFO.BBS port the port map sends to a device) is played on
// TUMBLECREST_CONSOLE where set (headless where that cannot be used), else on standard input
// and output, else plain lines.
// A local visit that the drop file marks is played on TUMBLECREST_CONSOLE where set, else on
// standard input and output; with neither it cannot be played. Where the caller may be on
// standard input and output (a visit marked local whose caller the host put there, a port map
// with "stdio" or "telnet", or a DOOR32.SYS visit with COM1 left to its default), the console is
// TUMBLECREST_CONSOLE or nothing. Otherwise (the LOCAL tail, a call that could not be read)
// standard input and output, else plain lines.
ConsolePlan PlanConsole(const CallRecords& r);

// Why a visit the drop file calls local cannot be played, for a plan whose source failed: the
// device named, or which of standard input and output is no terminal.
std::string NoConsoleDetail(const ConsolePlan& plan, bool input_is_terminal,
                            bool output_is_terminal);

// The caller's line as the console is chosen: the terminals the caller is or may be on, by
// device number (standard input and output where the caller may be there, the serial device
// the port map sends the port to), and that device where the caller is on one.
struct CallerLine {
  std::vector<dev_t> Terminals;
  std::string Port;          // "COM1" for a serial visit, else empty
  std::string SerialDevice;  // the port's device as the port map names it ("/dev/ttyS0")
};
CallerLine CallerLineOf(const CallRecords& r, const ConsolePlan& plan);

// Whether the terminal at `fd` is one the caller is on.
bool IsCallersTerminal(const CallerLine& caller, int fd);

// The one decision of whether a console may be the sysop's, for the visit and for --check
// alike: `console` is the terminal the plan's source gives, by device number (for standard
// input and output, both of them). Returns why not (the detail of error 89, with the fix), or
// empty where it may: never on a terminal of the caller's, and on a pseudo-terminal on
// standard input and output beside a caller on a serial device only where TUMBLECREST_CONSOLE
// names it.
std::string ConsoleRefusal(const ConsolePlan& plan, const CallerLine& caller,
                           const std::vector<std::optional<dev_t>>& console);

}  // namespace tc
