// The drop-file formats and the hosts' conventions: the format a name or a host version means,
// the host a DOOR32.SYS line 4 names, and the caller's line each host and setting gives.
#include "frame/host_format.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "frame/call_reading.h"
#include "frame/drop_file.h"
#include "platform/system/failure.h"
#include "support/door_helpers.h"
#include "support/scratch_files.h"

namespace tc::test {
namespace {

TEST(HostFormat, FormatByNameThenByHostVersion) {
  struct Case {
    const char* path;
    const char* host_version;
    const char* format;
    bool disagree;
  };
  const Case cases[] = {
      {"/sbbs/node1/DOOR32.SYS", "32", "DOOR32.SYS", false},
      {"/bbs/temp/1/door32.sys", "3", "DOOR32.SYS", true},
      {"door.sys", "32", "DOOR.SYS", true},
      {"Callinfo.Bbs", "2", "CALLINFO.BBS", false},
      {"C:\\WC\\CALLINFO.BBS", "2", "CALLINFO.BBS", false},  // no Linux name at all
      {"NODE7.SYS", "32", "DOOR32.SYS", false},
      {"DOOR.SYS.old", "2", "CALLINFO.BBS", false},
      {"NODE7.SYS", "4", "", false},
      {"DOOR.SYS", "4", "DOOR.SYS", true},
  };
  for (const Case& c : cases) {
    CallRecords r;
    r.config.DropFilePath = c.path;
    r.config.HostVersion = c.host_version;
    ChooseDropFormat(r);
    EXPECT_EQ(r.call.Format, c.format) << c.path;
    EXPECT_EQ(!r.call.FormatDisagreement.empty(), c.disagree) << c.path;
  }
}

TEST(HostFormat, HostOfLineFour) {
  struct Case {
    const char* line;
    const char* host;
  };
  const Case cases[] = {
      {"Synchronet BBS for Linux  Version 3.22a", "Synchronet"},
      {"  SYNCHRONET", "Synchronet"},
      {"Envy 0.1-6c10b02", "Envy"},
      {"WWIV 5.9.0", "WWIV"},
      {"wwiv", "WWIV"},
      {"Envyous BBS", ""},
      {"Mystic BBS v1.12", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(ConventionOf(c.line).Name, c.host) << c.line;
}

// A DOOR32.SYS from `host` with comm type `comm` and handle 5, its caller profile taken under
// the settings given.
struct Door32Call {
  const char* what;
  const char* host;
  const char* comm;
  const char* com0;    // TUMBLECREST_COM0, nullptr: unset
  const char* socket;  // TUMBLECREST_SOCKET, nullptr: unset
  CallerPlace place;
  const char* standard_io;  // for kStandardIo
  bool raw;                 // for kHandle
};

TEST(HostFormat, CallerLineByHostAndSetting) {
  using P = CallerPlace;
  const Door32Call cases[] = {
      {"local elsewhere", "Mystic BBS", "0", nullptr, nullptr, P::kConsole, "", false},
      {"local by setting", "Mystic BBS", "0", "stdio", nullptr, P::kStandardIo, "stdio", false},
      {"telnet by setting", "Mystic BBS", "0", "telnet", nullptr, P::kStandardIo, "telnet", false},
      {"Synchronet stdio", "Synchronet BBS", "0", nullptr, nullptr, P::kStandardIo, "stdio",
       false},
      {"Envy", "Envy 0.1", "0", nullptr, nullptr, P::kStandardIo, "stdio", false},
      {"WWIV, setting wins", "WWIV 5.9.0", "0", "telnet", nullptr, P::kStandardIo, "telnet",
       false},
      {"socket elsewhere", "Mystic BBS", "2", nullptr, nullptr, P::kHandle, "", false},
      {"raw by setting", "Mystic BBS", "2", nullptr, "raw", P::kHandle, "", true},
      {"Synchronet socket", "Synchronet BBS", "2", nullptr, nullptr, P::kHandle, "", true},
      {"Synchronet, setting wins", "Synchronet BBS", "2", nullptr, "telnet", P::kHandle, "",
       false},
  };
  for (const Door32Call& c : cases) {
    CallRecords r;
    r.settings[SettingId::kCom0] = c.com0 ? c.com0 : "";
    r.settings[SettingId::kSocket] = c.socket ? c.socket : "";
    r.config.DropFilePath = "DOOR32.SYS";
    for (int line = 1; line <= 11; ++line) r.drop[line] = "1";
    r.drop[1] = c.comm;
    r.drop[2] = "5";
    r.drop[4] = c.host;
    r.drop[6] = "Joe Caller";
    r.drop[7] = "";
    EXPECT_EQ(TakeCallerProfile(r), c.place != P::kConsole) << c.what;
    EXPECT_EQ(r.call.Place, c.place) << c.what;
    EXPECT_EQ(r.call.IsLocal, c.place == P::kConsole ? 1 : 0) << c.what;
    if (c.place == P::kStandardIo) {
      EXPECT_EQ(r.call.StandardIoLine, c.standard_io) << c.what;
    }
    if (c.place == P::kHandle) {
      EXPECT_EQ(r.call.RawSocket, c.raw) << c.what;
    }
  }
  CallRecords r;
  r.settings[SettingId::kCom0] = "serial";
  r.config.DropFilePath = "DOOR32.SYS";
  r.drop[1] = "0";
  r.drop[6] = "Joe Caller";
  try {
    TakeCallerProfile(r);
    ADD_FAILURE() << "TUMBLECREST_COM0=serial taken";
  } catch (const PlatformFailure& f) {
    EXPECT_EQ(f.code(), 64);
    EXPECT_NE(std::string(f.what()).find("TUMBLECREST_COM0"), std::string::npos);
  }
}

// A failure that quotes a line of the drop file or the configuration quotes it without its
// control bytes, as every other text from outside is shown: the detail reaches standard error
// and --check's report, which are the sysop's terminal.
TEST(HostFormat, AFailureQuotesTheFilesTextWithoutControlBytes) {
  struct Case {
    const char* what;
    int line;  // of the DOOR32.SYS; 0: configuration line 6
    const char* text;
    int code;
    const char* shown;
  };
  const Case cases[] = {
      {"comm type", 1, "2\x1b[2J", kBadCommType, "\"2?[2J\""},
      {"handle", 2, "7\t\x1b]0;x\x07", kHandleNotANumber, "\"7??]0;x?\""},
      {"host version", 0, "4\x1b[2J", kBadHostVersion, "\"4?[2J\""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> door32(11, "1");
    door32[0] = "2";
    door32[1] = "5";
    door32[5] = "Joe Caller";
    if (c.line != 0) door32[c.line - 1] = c.text;
    std::string bytes;
    for (const std::string& line : door32) bytes += line + "\r\n";
    PutFile("drop.txt", bytes);
    const std::string config = std::string("BBS\r\nA\r\nB\r\ndrop.txt\r\nNO\r\n") +
                               (c.line == 0 ? c.text : "32") + "\r\nwinner.ans\r\nwinner.txt\r\n";
    PutFile("krobe.cfg", config);
    PutFile("NODE1.CFG", config);
    CallRecords r;
    ReadCall(r, "NODE1.CFG", "NODE1.CFG", "");
    EXPECT_EQ(r.call.StartFailure, c.code) << c.what;
    const std::string& detail = r.call.StartFailureDetail;
    EXPECT_NE(detail.find(c.shown), std::string::npos) << c.what << ": " << detail;
    for (char ch : detail)
      EXPECT_GE(static_cast<unsigned char>(ch), 32) << c.what << ": " << detail;
    for (const std::string& note : r.call.StartNotes) {
      for (char ch : note) EXPECT_GE(static_cast<unsigned char>(ch), 32) << c.what << ": " << note;
    }
  }
}

// The port a DOOR.SYS names is kept, and quoted by --check and a failure to open it, without its
// control bytes; such a port is none of COM1 to COM4 either way.
TEST(HostFormat, APortNameIsTakenWithoutControlBytes) {
  ScratchDir dir;
  std::vector<std::string> lines(20, "1");
  lines[0] = "COM1\x1b[2J";
  lines[9] = "Joe Caller";
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  PutFile("DOOR.SYS", bytes);
  PutFile("krobe.cfg", "BBS\r\nA\r\nB\r\nDOOR.SYS\r\nNO\r\n3\r\nwinner.ans\r\nwinner.txt\r\n");
  CallRecords r;
  ReadCall(r, "KROBE.CFG", "krobe.cfg", "");
  EXPECT_EQ(r.call.StartFailure, 0) << r.call.StartFailureDetail;
  EXPECT_EQ(r.call.PortName, "COM1?[2J");
  EXPECT_EQ(r.call.OpenPort, "COM1?[2J");
}

// The rate each format shows, from its rate line (and CALLINFO.BBS's line 31).
TEST(HostFormat, RateText) {
  struct Case {
    const char* path;
    const char* rate_line;
    const char* line_31;
    const char* shown;
  };
  const Case cases[] = {
      {"CALLINFO.BBS", "3", "", "9600"},       {"CALLINFO.BBS", "6", "38400", "38400"},
      {"CALLINFO.BBS", "6", "", ""},           {"CALLINFO.BBS", "6", "fast", ""},
      {"CALLINFO.BBS", "57600", "", ""},       {"DOOR.SYS", "38400 baud", "", "38400"},
      {"DOOR32.SYS", "10000000", "", "10000000"}, {"DOOR32.SYS", " 2147483647", "", ""},
      {"DOOR32.SYS", "-1", "", ""},            {"DOOR32.SYS", "38400.5", "", ""},
      {"DOOR32.SYS", " 0 ", "", ""},
  };
  for (const Case& c : cases) {
    CallRecords r;
    r.config.DropFilePath = c.path;
    const bool door32 = std::string(c.path) == "DOOR32.SYS";
    r.drop[door32 ? 3 : 2] = c.rate_line;
    r.drop[31] = c.line_31;
    TakeLineSettings(r);
    EXPECT_EQ(r.call.RateText, c.shown) << c.path << " " << c.rate_line;
  }
}

}  // namespace
}  // namespace tc::test
