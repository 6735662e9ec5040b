// The settings table: every value a row allows or refuses, with one error text for all, and the
// reader that takes the environment once.
#include "door/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/call_reading.h"
#include "frame/visit_check.h"
#include "platform/system/failure.h"
#include "support/count.h"
#include "support/door_helpers.h"
#include "support/scoped_env.h"
#include "support/scratch_files.h"

namespace tc::test {
namespace {

TEST(Settings, EveryIdHasItsOwnRow) {
  for (size_t i = 0; i < kSettingCount; ++i) {
    const auto id = static_cast<SettingId>(i);
    EXPECT_EQ(RowOf(id).Id, id) << i;
  }
  EXPECT_EQ(SettingRows().size(), kSettingCount);
}

TEST(Settings, AValueTheRowRefusesIsOneErrorNamingWhatItMayBe) {
  struct Case {
    SettingId id;
    const char* value;
    const char* problem;  // "" where the value is allowed
  };
  const Case cases[] = {
      {SettingId::kSocket, "raw", ""},
      {SettingId::kSocket, "", ""},
      {SettingId::kSocket, "Raw", "TUMBLECREST_SOCKET is \"Raw\": it must be telnet or raw"},
      {SettingId::kCom0, "telnet", ""},
      {SettingId::kCom0, "/dev/ttyS0",
       "TUMBLECREST_COM0 is \"/dev/ttyS0\": it must be stdio or "
       "telnet"},
      {SettingId::kCom1, "/dev/ttyUSB0", ""},
      {SettingId::kCom1, "stdio", ""},
      {SettingId::kCom3, "stdoi",
       "TUMBLECREST_COM3 is \"stdoi\": it must be a serial device's "
       "absolute path, stdio or telnet"},
      {SettingId::kConsole, "/dev/pts/3", ""},
      {SettingId::kConsole, "pts/3",
       "TUMBLECREST_CONSOLE is \"pts/3\": it must be a device's "
       "absolute path"},
      {SettingId::kCharset, "utf8", ""},
      {SettingId::kCharset, "UTF-8",
       "TUMBLECREST_CHARSET is \"UTF-8\": it must be cp437, utf8 "
       "or auto"},
      {SettingId::kLockTimeout, "0.5", ""},
      {SettingId::kLockTimeout, "3600", ""},
      {SettingId::kLockTimeout, "3601",
       "TUMBLECREST_LOCK_TIMEOUT is \"3601\": it must be "
       "seconds from 0 to 3600"},
      {SettingId::kLockTimeout, "5s",
       "TUMBLECREST_LOCK_TIMEOUT is \"5s\": it must be seconds "
       "from 0 to 3600"},
      // A control byte in the value is shown printable.
      {SettingId::kSocket, "\x1b]0;x\x07",
       "TUMBLECREST_SOCKET is \"?]0;x?\": it must be "
       "telnet or raw"},
      {SettingId::kTerm, "anything at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RowOf(c.id).Name) + "=" + c.value);
    Settings s;
    s[c.id] = c.value;
    EXPECT_EQ(SettingProblem(s, c.id), c.problem);
    if (*c.problem == '\0') {
      EXPECT_EQ(SettingValue(s, c.id), c.value);
      continue;
    }
    try {
      SettingValue(s, c.id);
      ADD_FAILURE() << "no failure";
    } catch (const PlatformFailure& failure) {
      EXPECT_EQ(failure.code(), kBadFileName);
      EXPECT_EQ(std::string(failure.what()), c.problem);
    }
  }
}

TEST(Settings, ReadOnceFromTheEnvironmentAnEmptyValueAsUnset) {
  ScopedEnv socket("TUMBLECREST_SOCKET", "raw");
  ScopedEnv console("TUMBLECREST_CONSOLE", "");
  ScopedEnv com2("TUMBLECREST_COM2", nullptr);
  const Settings s = ReadSettings();
  EXPECT_EQ(s[SettingId::kSocket], "raw");
  EXPECT_EQ(s[SettingId::kConsole], "");
  EXPECT_EQ(s[SettingId::kCom2], "");
  ScopedEnv later("TUMBLECREST_SOCKET", "telnet");
  EXPECT_EQ(s[SettingId::kSocket], "raw");  // what was read stays
}

// A value each row allows; `bad`: one it refuses, where it has one.
std::string ValueFor(const SettingRow& row, bool bad) {
  switch (row.Kind) {
    case SettingKind::kChoice:
      return bad ? "no-such-word"
                 : std::string(row.Allowed).substr(0, std::string(row.Allowed).find(' '));
    case SettingKind::kPortTarget:
      return bad ? "stdoi" : "stdio";
    case SettingKind::kDevice:
      return bad ? "dev/null" : "/dev/null";
    case SettingKind::kSeconds:
      return bad ? "soon" : "1";
    case SettingKind::kFile:
      return "/nonexistent/file";
    case SettingKind::kProgram:
      return "/bin/sh";
    case SettingKind::kSystem:
      return "xterm";
  }
  return "";
}

// --check names every variable of the table that is set, and each value a row refuses is a
// problem that fails the check.
TEST(Settings, CheckNamesEverySetVariableAndEachBadValue) {
  for (const bool bad : {false, true}) {
    ScratchDir dir;
    std::vector<std::unique_ptr<ScopedEnv>> set;
    for (const SettingRow& row : SettingRows()) {
      set.push_back(std::make_unique<ScopedEnv>(row.Name, ValueFor(row, bad)));
    }
    std::string report;
    const int status = CheckVisit("LOCAL", "LOCAL", "", report);
    const std::string settings = report.substr(0, report.find('\n'));
    for (const SettingRow& row : SettingRows()) {
      SCOPED_TRACE(row.Name);
      EXPECT_NE(settings.find(std::string(row.Name) + "=" + ValueFor(row, bad)), std::string::npos)
          << settings;
      const std::string value = ValueFor(row, bad);
      Settings one;
      one[row.Id] = value;
      const std::string problem = SettingProblem(one, row.Id);
      // Among the problems, once: on its own, or as the call's failure where reading the call
      // met it first.
      if (!problem.empty()) {
        const size_t problems = report.find("Problems:");
        EXPECT_EQ(test::Count(report.substr(problems), problem), 1) << report;
      }
      EXPECT_EQ(problem.empty(), !bad || ValueFor(row, false) == value);
    }
    EXPECT_EQ(status, 1);  // no krobe.cfg here, and then the bad values
  }
}

// The console's setting applies to every visit, so a bad one ends it before anything is read.
TEST(Settings, ABadConsoleIsTheVisitsFirstFailure) {
  ScratchDir dir;
  for (const char* tail : {"LOCAL", "NODE1.CFG"}) {
    CallRecords r;
    r.settings[SettingId::kConsole] = "pts/3";
    ReadCall(r, tail, tail, "");
    EXPECT_EQ(r.call.StartFailure, kBadFileName) << tail;
    EXPECT_EQ(r.call.StartFailureDetail,
              "TUMBLECREST_CONSOLE is \"pts/3\": it must be a device's absolute path")
        << tail;
  }
}

// The port map's entry for the caller's port is checked as the call is read; another port's is
// not, as the visit never uses it.
TEST(Settings, TheCallersPortsEntryIsCheckedWithTheCall) {
  ScratchDir dir;
  PutFile("krobe.cfg",
          "BBS\r\nA\r\nB\r\n" + SamplePath("DOOR.SYS") + "\r\nNO\r\n3\r\nw.ans\r\nw.asc\r\n");
  for (const bool callers : {true, false}) {
    CallRecords r;
    r.settings[callers ? SettingId::kCom1 : SettingId::kCom3] = "ttyUSB0";
    ReadCall(r, "KROBE.CFG", "krobe.cfg", "");
    EXPECT_EQ(r.call.StartFailure, callers ? kBadFileName : 0) << r.call.StartFailureDetail;
    if (callers) {
      EXPECT_EQ(r.call.StartFailureDetail,
                "TUMBLECREST_COM1 is \"ttyUSB0\": it must be a serial "
                "device's absolute path, stdio or telnet");
    }
  }
}

TEST(Settings, PortsByTheirNames) {
  EXPECT_EQ(PortSetting("COM1"), SettingId::kCom1);
  EXPECT_EQ(PortSetting("COM3:"), SettingId::kCom3);
  EXPECT_EQ(PortSetting("COM4"), SettingId::kCom4);
}

}  // namespace
}  // namespace tc::test
