// The door's settings: every variable of the environment that the door reads is one row of one
// table (door/settings.cpp): its name, what it may be, its default, and the line --check prints.
// ReadSettings reads the environment once, at start-up, into the call's records; nothing else
// reads the environment. A value the row does not allow is one error wherever it is used (64,
// naming the variable, its value and what it may be).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/line/link.h"
#include "platform/terminal/console.h"

namespace tc {

enum class SettingId {
  kCom1,
  kCom2,
  kCom3,
  kCom4,
  kCom0,
  kSocket,
  kConsole,
  kCharset,
  kIoPorts,
  kLockTimeout,
  kShell,
  kOwnShell,
  kTerm,
  kTmpDir,
  kTermInfo,
  kLogSocket,
};
inline constexpr size_t kSettingCount = static_cast<size_t>(SettingId::kLogSocket) + 1;

enum class SettingKind {
  kChoice,      // one of the words of Allowed
  kPortTarget,  // one of the words of Allowed, or a serial device by its absolute path
  kDevice,      // a device by its absolute path
  kFile,        // a file's path
  kSeconds,     // seconds from 0 to 3600, fractions allowed
  kProgram,     // a program's path
  kSystem,      // the system's own variable, taken as it is
};

struct SettingRow {
  SettingId Id;
  const char* Name;
  SettingKind Kind;
  const char* Allowed = "";  // the words a choice or a port target allows, "stdio telnet"
  const char* Default = "";  // what an unset variable means, in words
  const char* Meaning = "";  // what the door does with it, in words
};

// Every row, in the order --check and the docs list them.
std::span<const SettingRow> SettingRows();
const SettingRow& RowOf(SettingId id);

// The environment as the door read it: each variable's value as set, empty where it is unset or
// empty (both mean the default).
struct Settings {
  std::array<std::string, kSettingCount> Values;
  const std::string& operator[](SettingId id) const { return Values[static_cast<size_t>(id)]; }
  std::string& operator[](SettingId id) { return Values[static_cast<size_t>(id)]; }
};

// The one reader of the environment.
Settings ReadSettings();

// What a row allows, in words: "stdio or telnet", "seconds from 0 to 3600".
std::string AllowedText(const SettingRow& row);
// Empty when the value is one the row allows (an unset variable always is); otherwise the
// failure's detail: `TUMBLECREST_SOCKET is "tel": it must be telnet or raw`.
std::string SettingProblem(const Settings& s, SettingId id);
// The value of a setting where the visit uses it: "" when unset; PlatformFailure 64 with
// SettingProblem's text when the value is not one the row allows.
const std::string& SettingValue(const Settings& s, SettingId id);

// How long a visit, RESET or MAINT waits for the game file's lock, in milliseconds:
// TUMBLECREST_LOCK_TIMEOUT's seconds, 5000 where it is unset; PlatformFailure 64 for a bad value.
int LockWaitMs(const Settings& s);

// The port map as the settings give it: TUMBLECREST_COM1 to _COM4 and TUMBLECREST_IOPORTS as
// set (a port's value is checked where the port is opened).
PortMap PortMapOf(const Settings& s);
// The terminal view's variables (TERM, TMPDIR, TERMINFO).
TerminalEnvironment TerminalEnvironmentOf(const Settings& s);

// TUMBLECREST_COM1 to _COM4 for "COM1" to "COM4" (with or without the colon); _COM1 for any
// other name.
SettingId PortSetting(std::string_view port);

}  // namespace tc
