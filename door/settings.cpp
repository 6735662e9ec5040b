#include "door/settings.h"

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "door/text_forms.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

constexpr const char* kPortMeaning =
    "where the port goes: a serial device, stdio (the caller on standard input and output, "
    "telnet decoded by the host) or telnet (a raw telnet socket on standard input and output)";

constexpr SettingRow kSettings[] = {
    {.Id = SettingId::kCom1, .Name = "TUMBLECREST_COM1", .Kind = SettingKind::kPortTarget,
     .Allowed = "stdio telnet", .Default = "/dev/ttyS0; for DOOR32.SYS stdio",
     .Meaning = kPortMeaning},
    {.Id = SettingId::kCom2, .Name = "TUMBLECREST_COM2", .Kind = SettingKind::kPortTarget,
     .Allowed = "stdio telnet", .Default = "/dev/ttyS1", .Meaning = kPortMeaning},
    {.Id = SettingId::kCom3, .Name = "TUMBLECREST_COM3", .Kind = SettingKind::kPortTarget,
     .Allowed = "stdio telnet", .Default = "/dev/ttyS2", .Meaning = kPortMeaning},
    {.Id = SettingId::kCom4, .Name = "TUMBLECREST_COM4", .Kind = SettingKind::kPortTarget,
     .Allowed = "stdio telnet", .Default = "/dev/ttyS3", .Meaning = kPortMeaning},
    {.Id = SettingId::kCom0, .Name = "TUMBLECREST_COM0", .Kind = SettingKind::kChoice,
     .Allowed = "stdio telnet", .Default = "a local visit is played at the console",
     .Meaning = "a visit the drop file calls local is played with the caller on standard input "
                "and output"},
    {.Id = SettingId::kSocket, .Name = "TUMBLECREST_SOCKET", .Kind = SettingKind::kChoice,
     .Allowed = "telnet raw", .Default = "telnet; raw for Synchronet",
     .Meaning = "what an inherited DOOR32.SYS socket speaks"},
    {.Id = SettingId::kConsole, .Name = "TUMBLECREST_CONSOLE", .Kind = SettingKind::kDevice,
     .Default = "no console where the caller is on standard input and output",
     .Meaning = "the terminal of your status bar and hot keys"},
    {.Id = SettingId::kCharset, .Name = "TUMBLECREST_CHARSET", .Kind = SettingKind::kChoice,
     .Allowed = "cp437 utf8 auto", .Default = "auto; cp437 on a serial line",
     .Meaning = "the character set of the caller's terminal"},
    {.Id = SettingId::kIoPorts, .Name = "TUMBLECREST_IOPORTS", .Kind = SettingKind::kFile,
     .Default = "the device's own modem lines",
     .Meaning = "a file that stands in for the I/O ports of the modem registers"},
    {.Id = SettingId::kLockTimeout, .Name = "TUMBLECREST_LOCK_TIMEOUT",
     .Kind = SettingKind::kSeconds, .Default = "5",
     .Meaning = "how long a visit, RESET or MAINT waits for another node's hold on comb.dat"},
    {.Id = SettingId::kShell, .Name = "TUMBLECREST_SHELL", .Kind = SettingKind::kProgram,
     .Default = "the shell is off; in a LOCAL visit $SHELL, else /bin/sh",
     .Meaning = "the program Alt-D runs"},
    {.Id = SettingId::kOwnShell, .Name = "SHELL", .Kind = SettingKind::kSystem,
     .Meaning = "the shell of a LOCAL visit where TUMBLECREST_SHELL is unset"},
    {.Id = SettingId::kTerm, .Name = "TERM", .Kind = SettingKind::kSystem,
     .Default = "the built-in ANSI description",
     .Meaning = "your terminal's type"},
    {.Id = SettingId::kTmpDir, .Name = "TMPDIR", .Kind = SettingKind::kSystem, .Default = "/tmp",
     .Meaning = "where the built-in terminal description's private directory goes"},
    {.Id = SettingId::kTermInfo, .Name = "TERMINFO", .Kind = SettingKind::kSystem,
     .Meaning = "where terminfo looks first; put back after the built-in description is used"},
    {.Id = SettingId::kLogSocket, .Name = "TUMBLECREST_LOG_SOCKET", .Kind = SettingKind::kFile,
     .Default = "the system log (syslog)",
     .Meaning = "for tests: a datagram socket that takes the system log's lines instead"},
};

std::vector<std::string> Words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsWordOf(const std::string& value, const char* allowed) {
  for (const std::string& word : Words(allowed)) {
    if (value == word) return true;
  }
  return false;
}

bool IsSeconds(const std::string& value) {
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  return end != value.c_str() && *end == '\0' && seconds >= 0 && seconds <= 3600;
}

bool Allows(const SettingRow& row, const std::string& value) {
  switch (row.Kind) {
    case SettingKind::kChoice: return IsWordOf(value, row.Allowed);
    case SettingKind::kPortTarget: return IsWordOf(value, row.Allowed) || value[0] == '/';
    case SettingKind::kDevice: return value[0] == '/';
    case SettingKind::kSeconds: return IsSeconds(value);
    case SettingKind::kFile:
    case SettingKind::kProgram:
    case SettingKind::kSystem: return true;
  }
  return true;
}

}  // namespace

std::span<const SettingRow> SettingRows() { return kSettings; }

const SettingRow& RowOf(SettingId id) {
  for (const SettingRow& row : kSettings) {
    if (row.Id == id) return row;
  }
  return kSettings[0];  // every id has its row (a test checks)
}

Settings ReadSettings() {
  Settings s;
  for (const SettingRow& row : kSettings) {
    const char* value = std::getenv(row.Name);
    s[row.Id] = value != nullptr ? value : "";
  }
  return s;
}

std::string AllowedText(const SettingRow& row) {
  switch (row.Kind) {
    case SettingKind::kChoice: return ListText(Words(row.Allowed));
    case SettingKind::kPortTarget: {
      std::vector<std::string> words = Words(row.Allowed);
      words.insert(words.begin(), "a serial device's absolute path");
      return ListText(words);
    }
    case SettingKind::kDevice: return "a device's absolute path";
    case SettingKind::kFile: return "a file's path";
    case SettingKind::kSeconds: return "seconds from 0 to 3600";
    case SettingKind::kProgram: return "a program's path";
    case SettingKind::kSystem: return "anything";
  }
  return "";
}

std::string SettingProblem(const Settings& s, SettingId id) {
  const std::string& value = s[id];
  const SettingRow& row = RowOf(id);
  if (value.empty() || Allows(row, value)) return "";
  return std::string(row.Name) + " is \"" + PrintableText(value) + "\": it must be " +
         AllowedText(row);
}

const std::string& SettingValue(const Settings& s, SettingId id) {
  const std::string problem = SettingProblem(s, id);
  if (!problem.empty()) throw PlatformFailure(kBadFileName, problem);
  return s[id];
}

int LockWaitMs(const Settings& s) {
  const std::string& seconds = SettingValue(s, SettingId::kLockTimeout);
  if (seconds.empty()) return 5000;
  return static_cast<int>(std::strtod(seconds.c_str(), nullptr) * 1000 + 0.5);
}

PortMap PortMapOf(const Settings& s) {
  PortMap map;
  for (size_t i = 0; i < map.Targets.size(); ++i) map.Targets[i] = s[static_cast<SettingId>(i)];
  map.PortFile = s[SettingId::kIoPorts];
  return map;
}

TerminalEnvironment TerminalEnvironmentOf(const Settings& s) {
  return {.Term = s[SettingId::kTerm],
          .TmpDir = s[SettingId::kTmpDir],
          .TermInfo = s[SettingId::kTermInfo]};
}

SettingId PortSetting(std::string_view port) {
  // kCom1 to kCom4 are the first ids, in the order of kComPorts.
  const ComPort* named = ComPortNamed(port);
  return static_cast<SettingId>(named != nullptr ? named - kComPorts : 0);
}

}  // namespace tc
