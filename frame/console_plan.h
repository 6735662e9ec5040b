// Which console a visit gets, decided from the call as read and the environment before anything
// is opened: the real platform then tries it (frame/system_platform.h), and --check reports it.
#pragma once

#include <string>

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

}  // namespace tc
