// The caller's character set on a caller's own terminal (TUMBLECREST_COM1=stdio) left to auto:
// the door asks the terminal once, before the first screen, and speaks UTF-8 only to a terminal
// that drew its UTF-8 frame glyph in one column. A CP437 terminal, and a host that turns each
// of the door's bytes into its UTF-8 glyph before a UTF-8 terminal (the caller's screen in CP437
// mode does exactly that), draw it in three and get CP437; a terminal that never answers gets
// CP437 after a second.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/door_test.h"
#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_socat.h"
#include "e2e/support/hosts_sysop.h"
#include "e2e/support/hosts_visit.h"
#include "e2e/support/system_log.h"

namespace tc::e2e {
namespace {

constexpr std::string_view kRequest = "\x1b[6n";
constexpr std::string_view kFrameUtf8 = "\xE2\x95\x90";  // U+2550, CP437 205
constexpr std::string_view kTypedE = "\xC3\xA9";         // é as a UTF-8 terminal sends it

struct CharsetCase {
  const char* name;
  Screen::Encoding encoding;
  bool answers;  // the terminal answers the cursor-position request
  bool utf8;     // what the door should speak to it
};
constexpr CharsetCase kCases[] = {
    {"Utf8Terminal", Screen::Encoding::kUtf8, true, true},
    {"Cp437TerminalOrTranslatingHost", Screen::Encoding::kCp437, true, false},
    {"SilentTerminal", Screen::Encoding::kCp437, false, false},
};

// Whether `bytes` is whole UTF-8 throughout.
bool WholeUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

class CharsetHost : public HostVisit {
 protected:
  // The door in the door directory with `args`, COM1 to `com1`, and TUMBLECREST_CHARSET set to
  // `charset` in place of the harness's cp437 (unset where it is null).
  PtyOptions DoorOptions(std::vector<std::string> args, const std::string& com1,
                         const char* charset) {
    PtyOptions options;
    options.program = TC_BINARY;
    options.args = std::move(args);
    options.env = DoorEnv(com1);
    std::erase_if(options.env,
                  [](const std::string& e) { return e.starts_with("TUMBLECREST_CHARSET="); });
    if (charset != nullptr) options.env.push_back(std::string("TUMBLECREST_CHARSET=") + charset);
    options.cwd = dir_.path();
    return options;
  }

  // The door on a caller's terminal of `c`'s kind, TUMBLECREST_CHARSET=auto; a terminal that
  // answers sends `ahead` just before its answer, as keys typed while the door asked.
  PtyProgram& StartDoor(const CharsetCase& c, std::string ahead,
                        const std::vector<std::string>& env = {}) {
    PtyOptions options = DoorOptions({"NODE1.CFG"}, "stdio", "auto");
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.encoding = c.encoding;
    door_ = std::make_unique<PtyProgram>(options);
    if (c.answers)
      door_->screen().OnReply(
          [this, ahead](std::string_view answer) { door_->Type(ahead + std::string(answer)); });
    Watch(door_->terminal());
    Watch(door_->child());
    Show("caller's terminal", door_->screen());
    return *door_;
  }
  Typist Typing() {
    return [this](std::string_view keys) { door_->Type(keys); };
  }
  // What the door sent after its request.
  std::string AfterRequest() const {
    const std::string& got = door_->terminal().got();
    const size_t at = got.find(kRequest);
    return at == std::string::npos ? "" : got.substr(at + kRequest.size());
  }

  std::unique_ptr<PtyProgram> door_;
};

class CharsetVisit : public CharsetHost, public ::testing::WithParamInterface<CharsetCase> {};

// A whole winning visit, every screen checked, an é typed before the terminal answered kept
// and read as CP437 130; the answer itself never reaches the game.
TEST_P(CharsetVisit, AsksOnceAndSpeaksTheTerminalsCharacterSet) {
  const CharsetCase& c = GetParam();
  WriteDoor();
  const std::string typed_e = c.utf8 ? std::string(kTypedE) : std::string("\x82");
  PtyProgram& door = StartDoor(c, typed_e);
  const Screen& s = door.screen();
  ASSERT_TRUE(Until([&] { return door.terminal().got().find(kRequest) != std::string::npos; },
                    "the cursor-position request"));
  // The request is asked once, from the start of a row, after the frame glyph as UTF-8.
  EXPECT_EQ(door.terminal().got().substr(0, 1 + kFrameUtf8.size() + kRequest.size()),
            "\r" + std::string(kFrameUtf8) + std::string(kRequest));
  if (!c.answers) door.Type(typed_e);
  ASSERT_TRUE(Until([&] { return s.Shows(kIntroPrompt); }, "the intro"));
  const int prompt_row = *s.Find(kIntroPrompt);
  ASSERT_TRUE(At(s, prompt_row, 16, "\x82"));
  EXPECT_EQ(s.Cursor(), std::make_pair(prompt_row, 17));
  EXPECT_EQ(s.Text(prompt_row, 17, 20), std::string(20, ' ')) << "the answer taken as keys";
  door.Type("c\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, Typing()));
  EXPECT_TRUE(Exits(door.child(), 0));
  WinRecorded();

  const std::string after = AfterRequest();
  EXPECT_EQ(after.find(kRequest), std::string::npos) << "asked twice";
  // The é's echo left on its own; the c's went with the next screen, drawn by difference.
  EXPECT_TRUE(EchoAfter(after, kIntroPrompt).starts_with(typed_e))
      << U(EchoAfter(after, kIntroPrompt));
  if (c.utf8) {
    EXPECT_TRUE(WholeUtf8(after)) << "a CP437 byte above 127 reached a UTF-8 terminal";
    EXPECT_NE(after.find(kFrameUtf8), std::string::npos);
  } else {
    EXPECT_EQ(after.find(kFrameUtf8), std::string::npos) << "UTF-8 to a CP437 terminal";
    EXPECT_NE(after.find('\xCD'), std::string::npos) << "the frame not sent as CP437";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, CharsetVisit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that never answers: the intro comes in CP437 within 1.1 s of the probe's first
// byte.
TEST_F(CharsetHost, ASilentTerminalGetsCp437WithinASecond) {
  WriteDoor();
  PtyProgram& door = StartDoor(kCases[2], "");
  const std::string& got = door.terminal().got();
  ASSERT_TRUE(Until([&] { return !got.empty(); }, "the door's first byte"));
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until([&] { return got.find(kIntroPrompt) != std::string::npos; },
                    "the intro within 1.1 s", Ms(1100)));
  EXPECT_LT(std::chrono::steady_clock::now() - first, Ms(1100));
  EXPECT_NE(AfterRequest().find("\r        \r"), std::string::npos) << "the marks left";
}

// A value the door does not take ends the visit in the error report, before the caller's line
// is opened, naming the variable, its value and what it may be in the system log (standard error
// is the caller's terminal here).
TEST_F(CharsetHost, ABadSettingIsError64) {
  WriteDoor();
  SystemLog log(dir_ / "log.sock");
  PtyOptions options = DoorOptions({"NODE1.CFG"}, "stdio", "UTF-8");
  options.env.push_back(log.Setting());
  door_ = std::make_unique<PtyProgram>(options);
  Watch(door_->terminal());
  Watch(door_->child());
  EXPECT_TRUE(Exits(door_->child(), 1));
  EXPECT_NE(File("krobe.err").find("ERROR 64"), std::string::npos) << File("krobe.err");
  EXPECT_NE(log.Text().find("error 64: bad file name: TUMBLECREST_CHARSET is "
                            "\"UTF-8\": it must be cp437, utf8 or auto"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(door_->terminal().got().find(kRequest), std::string::npos);
}

// A socket line: the caller's telnet client on a UTF-8 terminal, at the descriptor DOOR32.SYS
// names; the README's start script run as the host runs it, the character set left at auto.
class CharsetDoor32 : public Door32Host {};

TEST_F(CharsetDoor32, Utf8TerminalThroughATelnetClientGetsUtf8) {
  const std::string client = FindProgram("telnet");
  if (client.empty()) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "5", drop_.caller)));
  Listener listener;
  PtyOptions options;
  options.program = client;
  options.args = {"127.0.0.1", std::to_string(listener.port())};
  options.env = CallerEnv();
  options.encoding = Screen::Encoding::kUtf8;
  PtyProgram telnet(options);
  telnet.screen().OnReply([&](std::string_view answer) { telnet.Type(answer); });
  Watch(telnet.terminal());
  Watch(telnet.child());
  Show("telnet client's terminal", telnet.screen());
  const int socket = listener.Accept(session_);
  ASSERT_GE(socket, 0) << "the telnet client never connected\n" << Dump();
  Child& door = StartWithHandle(socket, 5, {"TUMBLECREST_CHARSET=auto"});
  listener.CloseAccepted();
  const Screen& s = telnet.screen();

  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  telnet.Type(kTypedE);
  const int prompt_row = *s.Find(kIntroPrompt);
  ASSERT_TRUE(At(s, prompt_row, 16, "\x82"));
  telnet.Type("\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, [&](std::string_view keys) { telnet.Type(keys); }));
  EXPECT_EQ(EchoAfter(telnet.terminal().got(), kIntroPrompt), kTypedE);
  EXPECT_TRUE(Exits(door, 0));
  WinRecorded();
  const std::string& got = telnet.terminal().got();
  ASSERT_NE(got.find(kRequest), std::string::npos);
  const std::string after = got.substr(got.find(kRequest) + kRequest.size());
  EXPECT_NE(after.find(kFrameUtf8), std::string::npos);
  EXPECT_TRUE(WholeUtf8(after)) << "a CP437 byte above 127 reached a UTF-8 terminal";
}

// A serial line is always CP437, whatever the setting says: no question is asked on it.
class SerialCharset : public DoorTest {};

TEST_F(SerialCharset, Utf8OnASerialLineIsCp437) {
  WriteFiles();
  DoorProcess& door = StartRemote({}, "", {{"TUMBLECREST_CHARSET", "utf8"}});
  ASSERT_TRUE(door.WaitCaller(kIntroPrompt)) << door.caller().Dump();
  door.CallerSends("c\r");
  ASSERT_TRUE(door.WaitCaller(kPause)) << door.caller().Dump();
  const std::string& got = door.caller().Raw();
  EXPECT_EQ(got.find(kRequest), std::string::npos);
  EXPECT_EQ(got.find(kFrameUtf8), std::string::npos);
  EXPECT_NE(got.find('\xCD'), std::string::npos);
}

// A typed é reaches the chat as CP437 130: the sysop's console shows it as é.
TEST_F(CharsetHost, AnEInTheChatIsCp437Code130) {
  WriteDoor();
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  PtyProgram& door = StartDoor(kCases[0], "", {"TUMBLECREST_CONSOLE=" + sysop.name()});
  const Screen& s = door.screen();
  ASSERT_TRUE(Prompting(s, kIntroPrompt));
  sysop.Keys(keys::F(7));
  ASSERT_TRUE(Until([&] { return sysop.screen().Shows("Sysop CHAT active..."); }, "the chat"));
  ASSERT_TRUE(Until([&] { return s.Shows("Sysop CHAT active..."); }, "the chat"));
  // The caller's bytes come one by one, the character split between reads.
  door.Type(kTypedE.substr(0, 1));
  door.Type(std::string(kTypedE.substr(1)) + "t\xC3\xA9!");
  ASSERT_TRUE(Until([&] { return sysop.screen().Shows("\x82t\x82!"); }, "\"été!\" at the console"));
  ASSERT_TRUE(Until([&] { return s.Shows("\x82t\x82!"); }, "\"été!\" on the caller's screen"));
  sysop.Keys(keys::F(8));
  ASSERT_TRUE(Until([&] { return s.Shows("Sysop CHAT Deactivated."); }, "the chat's end"));
}

}  // namespace
}  // namespace tc::e2e

namespace tc::e2e {
namespace {

struct CheckCase {
  const char* name;
  const char* charset;  // TUMBLECREST_CHARSET; nullptr: unset
  bool serial;          // COM1 a serial device (a pseudo-terminal), else standard I/O
  const char* line;     // the report's line
  int status;
};
constexpr CheckCase kChecks[] = {
    {"AutoOnStandardIo", nullptr, false,
     "Caller's character set: auto (TUMBLECREST_CHARSET unset): before the first screen the "
     "door asks the caller's terminal; UTF-8 where it draws a frame glyph sent as UTF-8 in one "
     "column, otherwise (or with no answer within a second) CP437",
     0},
    {"Utf8OnStandardIo", "utf8", false, "Caller's character set: UTF-8 (TUMBLECREST_CHARSET=utf8)",
     0},
    {"Utf8OnASerialLine", "utf8", true,
     "Caller's character set: CP437, as on every serial line (TUMBLECREST_CHARSET=utf8)",
     1},  // standard input and output a pseudo-terminal beside a serial caller: error 89
    {"BadValue", "latin1", false,
     "TUMBLECREST_CHARSET is \"latin1\": it must be cp437, utf8 or auto: a visit would end in "
     "the error report with error 64",
     1},
};

class CharsetCheck : public CharsetHost, public ::testing::WithParamInterface<CheckCase> {};

// --check shows the setting and what a visit on this line would do with it.
TEST_P(CharsetCheck, ShowsTheSettingAndWhatAVisitDoes) {
  const CheckCase& c = GetParam();
  WriteDoor();
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  PtyOptions options = DoorOptions({"--check", "NODE1.CFG"}, c.serial ? name : "stdio", c.charset);
  door_ = std::make_unique<PtyProgram>(options);
  Watch(door_->terminal());
  Watch(door_->child());
  EXPECT_TRUE(Exits(door_->child(), c.status));
  // The whole report: up to the end of the terminal's output.
  ASSERT_TRUE(Until([&] { return !door_->terminal().live(); }, "the end of --check"));
  std::string report = door_->terminal().got();
  std::erase(report, '\r');
  EXPECT_NE(report.find(c.line), std::string::npos) << report;
  ::close(master);
  ::close(slave);
}

INSTANTIATE_TEST_SUITE_P(Setting, CharsetCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e
