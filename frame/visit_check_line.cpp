// --check: the caller's line, told from the decisions a visit makes (the port map, UseOfHandle,
// the open text), and what a descriptor is, for every part of the report; descriptors and
// devices are only looked at, never opened (an open could raise DTR).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "door/serial_link.h"
#include "door/text_forms.h"
#include "frame/host_format.h"
#include "frame/visit_check_report.h"
#include "platform/files/files.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// A serial device the port map names, looked at without opening it (an open could raise DTR).
void CheckDevice(CheckReport& report, const std::string& port, const std::string& path) {
  const std::string variable = "TUMBLECREST_" + port;
  const std::string device = Shown(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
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
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    report.Problem("the caller's line " + device +
                       " may not be read and written by this user: give it the group or "
                       "permissions of the BBS's user",
                   true);
  }
}

// The caller on standard input and output: they must be a line a caller can be on.
void CheckStandardIoLine(CheckReport& report) {
  report.CallerOnStandardIo = true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (fd == STDOUT_FILENO && ReportIsStandardOutput()) continue;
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
std::string PortMapText(CheckReport& report, const Settings& settings, const std::string& port,
                        const std::string& fallback) {
  const SettingId id = PortSetting(port);
  const std::string variable = RowOf(id).Name;
  const std::string& set = settings[id];
  const std::string target = PortTarget(PortMapOf(settings), port, fallback);
  const std::string source =
      set.empty() ? " (" + variable + " unset)" : " (" + variable + "=" + Shown(set) + ")";
  if (target == "stdio" || target == "telnet") {
    CheckStandardIoLine(report);
    return std::string("standard input and output") +
           (target == "telnet" ? ", speaking telnet" : "") + source + "; " + StandardIoText();
  }
  CheckDevice(report, port, target);
  CheckPortDefinition(report, port);
  return "the serial device " + Shown(target) + source;
}

std::string HandleName(const CallState& c) { return "handle " + std::to_string(c.LineHandle); }

// What a socket handle carries, and why: "raw: the host has decoded telnet (Synchronet's
// convention)".
std::string SocketText(const CallRecords& r) {
  const CallState& c = r.call;
  const std::string& socket = r.settings[SettingId::kSocket];
  const std::string why = !socket.empty() ? "TUMBLECREST_SOCKET=" + Shown(socket)
                          : c.RawSocket   ? std::string(ConventionOf(c.HostName).Name) +
                                              "'s convention"
                                          : "the default";
  return (c.RawSocket ? "raw: the host has decoded telnet (" : "speaking telnet (") + why + ")";
}

// A handle above standard error that is not open here: the host's descriptor, which a --check
// run by hand cannot see; told as the visit would take it where the host passes it.
bool HandleNotHere(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  // A number no descriptor can have is no host's either: the visit takes COM1 for it.
  if (c.LineHandle <= STDERR_FILENO || c.LineHandle > std::numeric_limits<int>::max() ||
      ::fcntl(static_cast<int>(c.LineHandle), F_GETFD) != -1)
    return false;
  const std::string name = HandleName(c);
  report.Line("Caller's line: " + name +
              " is not open here: --check cannot see the host's descriptor from here");
  report.Line("  where the host passes it: " +
              (c.SerialHandle ? "the serial device at " + name + ", set up at the visit's rate"
                              : "the socket at " + name + ", " + SocketText(r)));
  report.Line("  to see it as the host starts the door, put the --check line in the start "
              "script (README: When a visit misbehaves)");
  report.Problem(name + " is not open where --check runs, so this report cannot tell the "
                        "caller's line: run --check from the start script, as the host starts "
                        "the door",
                 true);
  return true;
}

std::string HandleText(CheckReport& report, const CallRecords& r,
                       const InheritedDescriptors& inherited) {
  const CallState& c = r.call;
  const std::string name = HandleName(c);
  switch (UseOfHandle(inherited, c.LineHandle, c.SerialHandle)) {
    case HandleUse::kPort:
      return name +
             (c.LineHandle < 0 || c.LineHandle > std::numeric_limits<int>::max()
                  ? ""
                  : " (" + DescriptorText(static_cast<int>(c.LineHandle)) + ")") +
             " is no descriptor the door was given, so COM1 through the port map, " +
             PortMapText(report, r.settings, "COM1", "stdio");
    case HandleUse::kSocket:
      return name + ": " + DescriptorText(static_cast<int>(c.LineHandle)) + ", " + SocketText(r);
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

// The handle a visit of comm type 0 is given is never used; said where the file names one.
void UnusedHandle(CheckReport& report, const CallRecords& r) {
  const DropFileForm* form = FormNamed(r.call.Format);
  if (form == nullptr || form->HandleLine == 0) return;
  const std::string& handle = r.drop[form->HandleLine];
  char* end = nullptr;
  const long fd = std::strtol(handle.c_str(), &end, 10);
  if (end == handle.c_str() || fd < 0) return;
  report.Line("  handle " + std::to_string(fd) + " (line " + std::to_string(form->HandleLine) +
              "): unused, as comm type 0 says");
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
      UnusedHandle(report, r);
      return;
    case CallerPlace::kStandardIo: {
      const std::string& set = r.settings[SettingId::kCom0];
      const std::string why = !set.empty() ? "TUMBLECREST_COM0=" + Shown(set)
                                           : std::string(ConventionOf(c.HostName).Name) +
                                                 "'s convention for comm type 0";
      CheckStandardIoLine(report);
      report.Line("Caller's line: standard input and output" +
                  std::string(c.StandardIoLine == "telnet" ? ", speaking telnet" : "") + " (" +
                  why + "); " + StandardIoText());
      UnusedHandle(report, r);
      return;
    }
    case CallerPlace::kHandle:
      if (HandleNotHere(report, r)) return;
      report.Line("Caller's line: " + HandleText(report, r, inherited));
      if (UseOfHandle(inherited, c.LineHandle, c.SerialHandle) == HandleUse::kPort)
        CheckOpenText(report, r);
      break;
    case CallerPlace::kPort: {
      const std::string port = CheckOpenText(report, r);
      const DropFileForm* form = FormNamed(c.Format);
      const int line = form == nullptr ? 0 : form->PortLine;
      const std::string written = line == 0 ? c.PortName : r.drop[line];
      report.Line("Caller's line: " + Quoted(written) +
                  (line == 0 ? "" : " (line " + std::to_string(line) + ")") +
                  (port.empty()
                       ? ", no port of COM1 to COM4"
                       : ", " + port + " through the port map, " + PortMapText(report, r.settings, port, "")));
      break;
    }
  }
  report.Line("  rate " + (c.RateText.empty() ? std::string("none") : Shown(c.RateText)) +
              (RateIsLocked(r.config) ? ", the port locked at " + Shown(r.config.LockedRate) : ""));
}

}  // namespace tc
