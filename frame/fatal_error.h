// The one handler of platform failures during a visit: the report on both screens, its line in
// "krobe.err", DTR restored, the end of the program.
#pragma once

#include "door/visit.h"

namespace tc {

// Never returns: ends by throwing VisitEnded with status 1. A failure inside the report ends
// the program at once (also by VisitEnded with status 1); it is entered at most once.
// `detail` names the file or device and the reason; the console shows it with the code's
// meaning below the report, and v.call.FailureText keeps that line for standard error.
[[noreturn]] void FatalError(Visit& v, int code, const std::string& detail = "");

// The cause of a visit's failure where the sysop looks, once the terminal is given back: the
// system log gets "error 76: ...: /x (node 1, drop file /bbs/node1/DOOR.SYS)", standard error
// "tumblecrest: error 76: ...: /x", except where standard error is the caller's own terminal
// (`stderr_is_callers`): the line then goes to the log only.
void WriteFailureLine(const std::string& failure_text, const CallRecords& r,
                      bool stderr_is_callers);

}  // namespace tc
