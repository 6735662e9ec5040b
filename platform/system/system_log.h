// The system log, where a sysop finds what went wrong after the fact: one line per failure,
// through syslog(3) at the user facility under the ident "tumblecrest" (journalctl -t
// tumblecrest, /var/log/syslog).
#pragma once

#include <string>

namespace tc {

// Writes `line` to the system log at priority "err". Where `socket` names a datagram socket (a
// test's listener), the line goes there instead, as syslog(3) would send it to /dev/log:
// "<11>tumblecrest[PID]: line". Nothing is reported where the log cannot be reached.
void LogToSystem(const std::string& line, const std::string& socket = "");

}  // namespace tc
