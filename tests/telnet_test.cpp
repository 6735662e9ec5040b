// The telnet line: the decoder as a table of what the caller sends, and the whole line over a
// socket pair: the door's requests at open, 255 doubled, answers sent once, end of file dropped.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "line_test_support.h"
#include "platform/line/serial/io_ports.h"
#include "platform/system/stop_signals.h"
#include "platform/line/telnet_codec.h"
#include "platform/line/telnet_line.h"

namespace tc {
namespace {

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa',
               SE = '\xf0', NOP = '\xf1', AYT = '\xf6';
constexpr char BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string Bytes(std::initializer_list<char> bytes) { return std::string(bytes); }

struct Decoded {
  std::string data, replies;
};

// Feeds each chunk in turn to one decoder.
Decoded Decode(std::initializer_list<std::string> chunks) {
  TelnetDecoder decoder;
  Decoded out;
  for (const std::string& chunk : chunks) decoder.Feed(chunk, out.data, out.replies);
  return out;
}

TEST(TelnetDecoderTest, TakesCommandsOutOfTheCallersBytes) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> chunks;
    std::string data, replies;
  } cases[] = {
      {"plain", {"abc"}, "abc", ""},
      {"IAC IAC is one 255", {Bytes({'a', IAC, IAC, 'b'})}, Bytes({'a', IAC, 'b'}), ""},
      {"CR NUL is CR", {Bytes({'a', '\r', 0, 'b'})}, "a\rb", ""},
      {"CR LF is CR", {"a\r\nb"}, "a\rb", ""},
      {"CR alone stays", {"a\rb\r\r\n"}, "a\rb\r\r", ""},
      {"LF alone stays", {"a\nb"}, "a\nb", ""},
      {"CR LF split", {"a\r", "\nb"}, "a\rb", ""},
      {"IAC IAC split", {Bytes({'a', IAC}), Bytes({IAC})}, Bytes({'a', IAC}), ""},
      {"other commands dropped", {Bytes({'a', IAC, NOP, IAC, AYT, 'b'})}, "ab", ""},
      {"subnegotiation dropped",
       {Bytes({'a', IAC, SB, TTYPE, 0, 'x', 't', IAC, SE, 'b'})}, "ab", ""},
      {"255 inside a subnegotiation",
       {Bytes({IAC, SB, NAWS, 0, 80, IAC, IAC, 0, 24, IAC, SE, 'z'})}, "z", ""},
      {"subnegotiation split", {Bytes({IAC, SB, NAWS, 0}), Bytes({80, IAC}), Bytes({SE, 'z'})},
       "z", ""},
      {"subnegotiation cut short by a command",
       {Bytes({IAC, SB, TTYPE, 'v', 't', IAC, WILL, NAWS, 'q'})}, "q",
       Bytes({IAC, DONT, NAWS})},
      // Answers to the door's own requests: no reply.
      {"answers to the door's requests",
       {Bytes({IAC, DO, ECHO_, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, BINARY, IAC, WILL, BINARY})},
       "", ""},
      {"state already in force", {Bytes({IAC, DO, ECHO_, IAC, DO, ECHO_, IAC, WILL, SGA, IAC, WILL, SGA})},
       "", ""},
      {"unsupported options refused",
       {Bytes({IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, DO, NAWS})}, "",
       Bytes({IAC, DONT, TTYPE, IAC, DONT, NAWS, IAC, WONT, NAWS})},
      {"switching off what is off", {Bytes({IAC, WONT, NAWS, IAC, DONT, TTYPE})}, "", ""},
      {"a refusal of the door's request is taken silently",
       {Bytes({IAC, DONT, ECHO_, IAC, WONT, BINARY})}, "", ""},
      {"enabled later after a refusal",
       {Bytes({IAC, DONT, ECHO_, IAC, DO, ECHO_, IAC, WONT, SGA, IAC, WILL, SGA})}, "",
       Bytes({IAC, WILL, ECHO_, IAC, DO, SGA})},
      {"switched off once enabled, acknowledged once",
       {Bytes({IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DONT, ECHO_})}, "", Bytes({IAC, WONT, ECHO_})},
      {"negotiation split", {Bytes({IAC}), Bytes({DO}), Bytes({NAWS, 'k'})}, "k",
       Bytes({IAC, WONT, NAWS})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded got = Decode(c.chunks);
    EXPECT_EQ(got.data, c.data);
    EXPECT_EQ(got.replies, c.replies);
  }
}

TEST(TelnetCodecTest, OpeningAndEscape) {
  EXPECT_EQ(TelnetOpening(),
            Bytes({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, BINARY}));
  EXPECT_EQ(TelnetEscape(Bytes({'a', IAC, 'b', IAC, IAC})), Bytes({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC}));
  EXPECT_EQ(TelnetEscape(""), "");
}

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHangupSignal();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  void TearDown() override {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  int fds[2] = {-1, -1};  // the door's end, the caller's end
};

TEST_F(TelnetLineTest, NegotiatesDecodesAndDoublesOverASocket) {
  TelnetLine line(fds[0], fds[0]);
  SynthesisedPorts ports(line.condition());
  std::string opening = TelnetOpening();
  EXPECT_EQ(test::ReadFromFd(fds[1], opening.size()), opening);

  test::WriteToFd(fds[1], Bytes({IAC, DO, ECHO_, IAC, WILL, NAWS, 'h', 'i', IAC, IAC, '\r', 0}));
  EXPECT_EQ(test::TakeFromLine(line, 4), Bytes({'h', 'i', IAC, '\r'}));
  EXPECT_EQ(test::ReadFromFd(fds[1], 3), Bytes({IAC, DONT, NAWS}));

  line.Send(Bytes({'x', IAC, 'y'}));
  EXPECT_EQ(test::ReadFromFd(fds[1], 4), Bytes({'x', IAC, IAC, 'y'}));
  EXPECT_EQ(ports.In(0x3FE), 176);
}

TEST_F(TelnetLineTest, StatusShowsAFullLineAndAHangUp) {
  TelnetLine line(fds[0], fds[0]);
  SynthesisedPorts ports(line.condition());
  EXPECT_EQ(ports.In(0x3FC), kDtrBit | kRtsBit);
  ports.Out(0x3FC, 0);  // no modem: nothing to switch
  std::string block(4096, 'f');
  while (send(fds[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
  }
  EXPECT_EQ(ports.In(0x3FE), 128 + 32);

  close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(line.Waiting(), 0u);
  EXPECT_EQ(ports.In(0x3FE), 48);
  line.Send("after the caller left");
  line.Close();
  EXPECT_EQ(ports.In(0x3FE), 48);
}

TEST_F(TelnetLineTest, EndOfFileIsADroppedLine) {
  TelnetLine line(fds[0], fds[0]);
  SynthesisedPorts ports(line.condition());
  shutdown(fds[1], SHUT_WR);  // the caller's side stops sending but is still there
  EXPECT_EQ(line.Waiting(), 0u);
  EXPECT_EQ(ports.In(0x3FE), 48);
}

// The port map's "telnet" puts the line on the door's standard input and output.
TEST_F(TelnetLineTest, PortMapOpensStandardInputAndOutput) {
  test::ScopedEnv com2("TUMBLECREST_COM2", "telnet");
  int saved_in = dup(0), saved_out = dup(1);
  dup2(fds[0], 0);
  dup2(fds[0], 1);
  auto links = test::LinksOfTheEnvironment();
  auto line = links->Open("COM2:,N,8,1,CS,DS,CD");
  std::string opening = test::ReadFromFd(fds[1], TelnetOpening().size());
  line->Send(Bytes({IAC}));
  std::string sent = test::ReadFromFd(fds[1], 2);
  uint8_t status = links->Ports().In(0x2FE);
  line->Close();
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  EXPECT_EQ(opening, TelnetOpening());
  EXPECT_EQ(sent, Bytes({IAC, IAC}));
  EXPECT_EQ(status, 176);
}

}  // namespace
}  // namespace tc
