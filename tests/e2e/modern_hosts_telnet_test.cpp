// A host that hands the door the caller's telnet socket on standard input and output
// (TUMBLECREST_COM1=telnet), played through socat on loopback: a whole winning visit through
// the system's telnet client on a pseudo-terminal, hang-ups in the middle of a turn and at the
// win's pause, and bytes 255 in the prize, the caller's name and the caller's typing, read off
// the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_socat.h"
#include "e2e/support/hosts_telnet_wire.h"
#include "e2e/support/hosts_visit.h"

namespace tc::e2e {
namespace {

using telnet::Cmd;

class TelnetHost : public HostVisit {
 protected:
  void SetUp() override {
    socat_path_ = FindProgram("socat");
    if (socat_path_.empty()) GTEST_SKIP() << "socat is not installed (Debian package socat)";
  }

  // socat listening for the caller, to start the door on the connection as a start script
  // would: from the door directory, the node's configuration file on its command line.
  SocatDoor& StartHost() {
    WriteDoor();
    std::filesystem::create_symlink(TC_BINARY, dir_ / "tumblecrest");
    return NextCall();
  }
  // The host waiting for the next call to the same door directory.
  SocatDoor& NextCall() {
    hosts_.push_back(std::make_unique<SocatDoor>(socat_path_, dir_.path(),
                                                 "./tumblecrest NODE1.CFG", DoorEnv("telnet")));
    SocatDoor& host = *hosts_.back();
    Watch(host.log());
    Watch(host.child());
    ShowLog("socat and the door's standard error", host.log());
    return host;
  }
  // A caller of our own on the wire.
  WireClient& Connect() {
    wires_.push_back(std::make_unique<WireClient>(hosts_.back()->port()));
    WireClient& wire = *wires_.back();
    Watch(wire.socket());
    Show("caller's screen (wire data)", wire.screen());
    return wire;
  }
  // The door's option requests, then the answers a telnet client gives to them.
  ::testing::AssertionResult Negotiated(WireClient& caller) {
    std::string opening;
    for (const auto& request : Opening()) opening += request;
    if (auto r = Until([&] { return caller.wire().size() >= opening.size(); }, "the opening"); !r)
      return r;
    if (caller.wire().substr(0, opening.size()) != opening)
      return ::testing::AssertionFailure() << "opening " << U(caller.wire());
    caller.SendWire(Cmd(telnet::kDo, telnet::kEcho) + Cmd(telnet::kDo, telnet::kSga) +
                    Cmd(telnet::kWill, telnet::kSga) + Cmd(telnet::kDo, telnet::kBinary) +
                    Cmd(telnet::kWill, telnet::kBinary));
    return ::testing::AssertionSuccess();
  }
  // The five requests of the opening.
  static std::vector<std::string> Opening() {
    return {Cmd(telnet::kWill, telnet::kEcho), Cmd(telnet::kWill, telnet::kSga),
            Cmd(telnet::kDo, telnet::kSga), Cmd(telnet::kWill, telnet::kBinary),
            Cmd(telnet::kDo, telnet::kBinary)};
  }

  std::string socat_path_;
  // Every host and caller of the test stays until its end: the session watches them.
  std::vector<std::unique_ptr<SocatDoor>> hosts_;
  std::vector<std::unique_ptr<WireClient>> wires_;
};

TEST_F(TelnetHost, WholeWinningVisitThroughTheTelnetClient) {
  std::string client = FindProgram("telnet");
  if (client.empty()) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  SocatDoor& host = StartHost();
  PtyOptions options;
  options.program = client;
  options.args = {"127.0.0.1", std::to_string(host.port())};
  options.env = CallerEnv();
  PtyProgram telnet(options);
  Watch(telnet.terminal());
  Watch(telnet.child());
  Show("telnet client's terminal", telnet.screen());
  const Screen& s = telnet.screen();

  // The client's answers to the door's requests are not keys: the prompt waits untouched.
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  const int prompt_row = *s.Find(kIntroPrompt);
  telnet.Type("c");
  ASSERT_TRUE(At(s, prompt_row, 16, "c"));
  telnet.Type("\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, [&](std::string_view keys) { telnet.Type(keys); }));

  // The door alone echoed the answer, once; nothing else came between the prompt and the
  // title screen but colour and the line end.
  EXPECT_EQ(EchoAfter(telnet.terminal().got(), kIntroPrompt), "c");

  EXPECT_TRUE(Exits(host.child(), 0));
  WinRecorded();
  EXPECT_EQ(s.Bells(), 23);
}

class TelnetHangUp : public TelnetHost, public ::testing::WithParamInterface<HangUp> {};

// The caller's socket closed.
TEST_P(TelnetHangUp, EndsTheVisitCleanly) {
  SocatDoor& host = StartHost();
  WireClient& caller = Connect();
  ASSERT_TRUE(Negotiated(caller));
  const Screen& s = caller.screen();
  ASSERT_TRUE(Prompting(s, kIntroPrompt));
  caller.Type("\r");
  ASSERT_TRUE(At(s, 22, 30, kPause));
  caller.Type("\r");
  ASSERT_TRUE(AtGamePrompt(s));
  caller.Type(GetParam().keys);
  ASSERT_TRUE(Prompting(s, GetParam().waiting));

  caller.HangUp();
  EXPECT_TRUE(Exits(host.child(), 0));
  EndedByHangUp(GetParam());
}

INSTANTIATE_TEST_SUITE_P(At, TelnetHangUp, ::testing::ValuesIn(kHangUps), HangUpName);

TEST_F(TelnetHost, EveryByte255IsDoubledAndTheStreamGoesOn) {
  comb_.prize =
      "Gold\xFF"
      "coin";
  drop_.caller =
      "Joe\xFF"
      "Caller";
  SocatDoor& host = StartHost();
  WireClient& caller = Connect();
  ASSERT_TRUE(Negotiated(caller));
  const Screen& s = caller.screen();
  ASSERT_TRUE(Prompting(s, kIntroPrompt));

  // The caller types a 255 (IAC IAC) with an offer of its window size and the size itself in
  // the middle of the answer: the door refuses the offer, takes the report out, keeps the 255
  // and echoes it doubled.
  caller.SendWire(telnet::Escape("\xFF") + Cmd(telnet::kWill, telnet::kNaws) + "c" + telnet::kIac +
                  telnet::kSb + telnet::kNaws + std::string("\0\x50\0\x19", 4) + telnet::kIac +
                  telnet::kSe);
  ASSERT_TRUE(Until([&] { return EchoAfter(caller.data(), kIntroPrompt) == "\xFF" "c"; },
                    "the echo of the answer"));
  const std::string refusal = Cmd(telnet::kDont, telnet::kNaws);
  std::string echoed = EchoAfter(caller.wire(), kIntroPrompt);
  if (size_t at = echoed.find(refusal); at != std::string::npos) echoed.erase(at, refusal.size());
  EXPECT_EQ(U(echoed), U("\xFF\xFF"
                         "c"));
  caller.SendWire("\r");
  ASSERT_TRUE(At(s, 22, 30, kPause));

  // The prize with its 255 on the game screen, and the visit goes on to a normal quit.
  caller.Type("\r");
  ASSERT_TRUE(AtGamePrompt(s));
  EXPECT_TRUE(GameScreen(s, comb_, " 10"));
  EXPECT_NE(caller.wire().find("Gold\xFF\xFF"
                               "coin"),
            std::string::npos);
  caller.Type("q\r");
  ASSERT_TRUE(At(s, 20, 1, kPause));
  caller.Type("\r");
  ASSERT_TRUE(Until([&] { return s.Shows(GoodbyeText()); }, "the goodbye line"));
  EXPECT_TRUE(GoodbyeLine(s));
  EXPECT_TRUE(Exits(host.child(), 0));
  // A 255 not doubled would have read as a command.
  std::vector<std::string> commands = Opening();
  commands.push_back(refusal);
  EXPECT_EQ(caller.commands(), commands) << U(caller.wire());
  // Admission stored the name byte for byte.
  EXPECT_EQ(File("comb.dat"), AdmittedFile(drop_.caller).Text());

  // The same caller again, this time with a client that answers no request, is refused by
  // name, the name's 255 doubled on the wire.
  SocatDoor& again = NextCall();
  WireClient& second = Connect();
  ASSERT_TRUE(Prompting(second.screen(), kIntroPrompt));
  second.Type("\r");
  ASSERT_TRUE(At(second.screen(), 22, 30, kPause));
  second.Type("\r");
  ASSERT_TRUE(At(second.screen(), 14, 20, kPause));
  EXPECT_TRUE(ScreenCheck(second.screen())
                  .Write(9, 20, "Sorry, ", 12)
                  .Write(9, 27, drop_.caller, 9)
                  .Write(10, 20, "you'll have to wait until some-", 12));
  EXPECT_NE(second.wire().find("Joe\xFF\xFF"
                               "Caller"),
            std::string::npos);
  second.Type("\r");
  ASSERT_TRUE(At(second.screen(), 20, 1, kPause));
  second.Type("\r");
  EXPECT_TRUE(Exits(again.child(), 0));
  EXPECT_EQ(second.commands(), Opening()) << U(second.wire());
  EXPECT_EQ(File("krobe.log"), LogTry(drop_.caller, kHostDate, kHostTime));
}

}  // namespace
}  // namespace tc::e2e
