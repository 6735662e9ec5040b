// --check: the caller's line, told from the decisions a visit makes (the port map, UseOfHandle,
// the open text), and what a descriptor is, for every part of the report; descriptors and
// devices are only looked at, never opened (an open could raise DTR).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "door/serial_link.h"
#include "door/text_forms.h"
#include "frame/host_format.h"
#include "frame/visit_check_report.h"
#include "platform/files/files.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Where the path of an open descriptor is known: "/dev/null", "/x/y"; empty otherwise.
std::string PathOf(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Named(const std::string& what, const std::string& path) {
  return path.empty() ? what : what + " (" + path + ")";
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool IsPseudoTerminal(int fd) {
  const char* name = IsTerminal(fd) ? ::ttyname(fd) : nullptr;
  return name != nullptr && std::string(name).rfind("/dev/pts/", 0) == 0;
}

std::string DescriptorText(int fd) {
  if (::fcntl(fd, F_GETFD) == -1) return "not open";
  switch (KindOfDescriptor(fd)) {
    case LineKind::kSocket:
      return "a connected socket";
    case LineKind::kUnconnectedSocket:
      return "a socket with no caller on it (listening or not connected)";
    case LineKind::kTerminal: {
      const char* name = ::ttyname(fd);
      return Named(IsPseudoTerminal(fd) ? "a pseudo-terminal" : "a terminal", name ? name : "");
    }
    case LineKind::kNone:
      break;
  }
  struct stat st {};
  ::fstat(fd, &st);
  if (S_ISREG(st.st_mode)) return Named("a file", PathOf(fd));
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISDIR(st.st_mode)) return Named("a directory", PathOf(fd));
  if (S_ISSOCK(st.st_mode)) return "a socket that is no stream";
  const std::string path = PathOf(fd);
  return path == "/dev/null" ? path : Named("a device that is no terminal", path);
}

std::string StandardIoText() {
  const std::string in = DescriptorText(STDIN_FILENO), out = DescriptorText(STDOUT_FILENO);
  if (in == out) return "standard input and output are " + in;
  return "standard input is " + in + ", standard output " + out;
}

namespace {

bool StandardIoIsPseudoTerminal() {
  return IsPseudoTerminal(STDIN_FILENO) && IsPseudoTerminal(STDOUT_FILENO);
}

// A serial device the port map names, looked at without opening it (an open could raise DTR).
void CheckDevice(CheckReport& report, const std::string& port, const std::string& device) {
  const std::string variable = "TUMBLECREST_" + port;
  if (StandardIoIsPseudoTerminal()) {
    report.Problem("the caller's line is the serial device " + device +
                       " while standard input and output are a pseudo-terminal: if the host "
                       "runs the door on the caller's terminal, set " +
                       variable + "=stdio",
                   false);
  }
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) {
    report.Problem("the caller's line is the serial device " + device +
                       ", which does not exist: set " + variable + " to the caller's device",
                   true);
    return;
  }
  if (!S_ISCHR(st.st_mode)) {
    report.Problem("the caller's line " + device + " is no device: set " + variable +
                       " to the caller's serial device",
                   true);
    return;
  }
  if (::access(device.c_str(), R_OK | W_OK) != 0) {
    report.Problem("the caller's line " + device +
                       " may not be read and written by this user: give it the group or "
                       "permissions of the BBS's user",
                   true);
  }
}

// The caller on standard input and output: they must be a line a caller can be on.
void CheckStandardIoLine(CheckReport& report) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    const LineKind kind = ::fcntl(fd, F_GETFD) == -1 ? LineKind::kNone : KindOfDescriptor(fd);
    struct stat st {};
    const bool pipe = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    if (kind == LineKind::kSocket || kind == LineKind::kTerminal || pipe) continue;
    report.Problem("the caller's line is standard input and output, but " + StandardIoText() +
                       ": no caller is there; the host must run the door on the caller's "
                       "terminal or connection",
                   true);
    return;
  }
}

// A COM3 or COM4 that goes to a device needs its register addresses.
void CheckPortDefinition(CheckReport& report, const std::string& port) {
  const std::string file = PortDefinitionFile(port);
  if (file.empty()) return;
  try {
    InputFile::Open(file);
  } catch (const PlatformFailure& failure) {
    report.Problem(port + " goes to a device and needs its register addresses in " + file +
                       ": a visit would end in the error report: " +
                       FailureText(failure.code(), failure.what()),
                   true);
  }
}

// Where the port map sends `port` (`fallback` where it leaves the port out).
std::string PortMapText(CheckReport& report, const std::string& port, const std::string& fallback) {
  const std::string variable = "TUMBLECREST_" + port;
  const std::string set = Env(variable.c_str());
  const std::string target = PortTarget(port, fallback);
  const std::string source =
      set.empty() ? " (" + variable + " unset)" : " (" + variable + "=" + set + ")";
  if (target == "stdio" || target == "telnet") {
    CheckStandardIoLine(report);
    return std::string("standard input and output") +
           (target == "telnet" ? ", speaking telnet" : "") + source + "; " + StandardIoText();
  }
  CheckDevice(report, port, target);
  CheckPortDefinition(report, port);
  return "the serial device " + target + source;
}

std::string HandleName(const CallState& c) { return "handle " + std::to_string(c.LineHandle); }

std::string HandleText(CheckReport& report, const CallRecords& r,
                       const InheritedDescriptors& inherited) {
  const CallState& c = r.call;
  const std::string name = HandleName(c);
  const HostConvention& host = ConventionOf(c.HostName);
  const std::string socket = Env("TUMBLECREST_SOCKET");
  switch (UseOfHandle(inherited, c.LineHandle, c.SerialHandle)) {
    case HandleUse::kPort:
      return name +
             (c.LineHandle < 0 ? "" : " (" + DescriptorText(static_cast<int>(c.LineHandle)) + ")") +
             " is no descriptor the door was given, so COM1 through the port map, " +
             PortMapText(report, "COM1", "stdio");
    case HandleUse::kSocket: {
      std::string why = !socket.empty() ? "TUMBLECREST_SOCKET=" + socket
                        : c.RawSocket   ? std::string(host.Name) + "'s convention"
                                        : "the default";
      return name + ": " + DescriptorText(static_cast<int>(c.LineHandle)) +
             (c.RawSocket ? ", raw: the host has decoded telnet (" : ", speaking telnet (") + why +
             ")";
    }
    case HandleUse::kSerialDevice:
      return name + ": a serial device (" + DescriptorText(static_cast<int>(c.LineHandle)) +
             "), set up at the visit's rate";
    case HandleUse::kTerminal:
      return name + ": the caller's terminal, " + DescriptorText(static_cast<int>(c.LineHandle));
    case HandleUse::kUnconnectedSocket:
    case HandleUse::kNoLine:
      break;
  }
  report.Problem("DOOR32.SYS line 2 names " + name + ", which is " +
                     DescriptorText(static_cast<int>(c.LineHandle)) +
                     ": a visit would end in the error report with error 94; the host must "
                     "hand the door the caller's connection there",
                 true);
  return name + ": " + DescriptorText(static_cast<int>(c.LineHandle)) + ", no caller's line";
}

// The port of the open text ("COM1"); empty, with the problem, where it names none.
std::string CheckOpenText(CheckReport& report, const CallRecords& r) {
  try {
    return ParseOpenText(OpenTextOf(r)).port;
  } catch (const PlatformFailure& failure) {
    report.Problem("the caller's port cannot be opened: a visit would end in the error report: " +
                       FailureText(failure.code(), failure.what()),
                   true);
  }
  return "";
}

}  // namespace

void CheckCallersLine(CheckReport& report, const CallRecords& r,
                      const InheritedDescriptors& inherited) {
  const CallState& c = r.call;
  switch (c.Place) {
    case CallerPlace::kConsole:
      report.Line("Caller's line: none, the caller is at the console");
      return;
    case CallerPlace::kStandardIo: {
      const std::string set = Env("TUMBLECREST_COM0");
      const std::string why = !set.empty() ? "TUMBLECREST_COM0=" + set
                                           : std::string(ConventionOf(c.HostName).Name) +
                                                 "'s convention for comm type 0";
      CheckStandardIoLine(report);
      report.Line("Caller's line: standard input and output" +
                  std::string(c.StandardIoLine == "telnet" ? ", speaking telnet" : "") + " (" +
                  why + "); " + StandardIoText());
      // A handle the drop file names for such a visit is never used: where it is open, it is
      // the host's own line to the caller.
      const DropFileForm* form = FormNamed(c.Format);
      const std::string handle =
          form == nullptr || form->HandleLine == 0 ? "" : r.drop[form->HandleLine];
      char* end = nullptr;
      const long fd = std::strtol(handle.c_str(), &end, 10);
      if (end != handle.c_str() && fd >= 0 && inherited.Contains(fd)) {
        report.Line("  handle " + std::to_string(fd) + " (" + DescriptorText(static_cast<int>(fd)) +
                    ") is the host's own and is left alone");
      }
      return;
    }
    case CallerPlace::kHandle:
      report.Line("Caller's line: " + HandleText(report, r, inherited));
      if (UseOfHandle(inherited, c.LineHandle, c.SerialHandle) == HandleUse::kPort)
        CheckOpenText(report, r);
      break;
    case CallerPlace::kPort: {
      const std::string port = CheckOpenText(report, r);
      report.Line("Caller's line: " + Quoted(c.PortName) +
                  (port.empty()
                       ? ", no port of COM1 to COM4"
                       : ", " + port + " through the port map, " + PortMapText(report, port, "")));
      break;
    }
  }
  report.Line("  rate " + (c.RateText.empty() ? std::string("none") : c.RateText) +
              (UpperCase(r.config.LockedRate) == "NO"
                   ? ""
                   : ", the port locked at " + r.config.LockedRate));
}

}  // namespace tc
