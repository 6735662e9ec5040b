// The stdio line: a terminal on standard input goes raw for the visit and comes back as it was;
// bytes pass untouched; a pipe is used as it is and its end of file is a lost carrier.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "line_test_support.h"
#include "platform/line/serial/io_ports.h"
#include "platform/system/stop_signals.h"
#include "platform/line/stdio_line.h"

namespace tc {
namespace {

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class StdioLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHangupSignal();
    ASSERT_GE(pty.master, 0);
    slave = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    cfsetspeed(&t, B38400);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
  }
  void TearDown() override { close(slave); }

  termios Mode() {
    termios t{};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
  }

  test::PtyPair pty;
  int slave = -1;
  termios before{};
};

TEST_F(StdioLineTest, TerminalIsRawForTheVisitAndRestoredAtClose) {
  StdioLine line(slave, slave);
  termios during = Mode();
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(during.c_iflag & (ICRNL | IXON | ISTRIP));
  EXPECT_FALSE(during.c_oflag & OPOST);
  EXPECT_EQ(during.c_cflag, before.c_cflag);  // rate and framing are the host's
  EXPECT_EQ(cfgetospeed(&during), speed_t(B38400));

  // Bytes pass untouched: no CR to LF, no interrupt from Ctrl-C, no LF to CR LF, no echo.
  test::WriteToFd(pty.master, "a\r\x03\x11\xff");
  EXPECT_EQ(test::TakeFromLine(line, 5), "a\r\x03\x11\xff");
  line.Send("x\n");
  EXPECT_EQ(test::ReadFromFd(pty.master, 2), "x\n");

  line.Close();
  EXPECT_TRUE(SameMode(Mode(), before));
  line.Close();  // again: nothing more
  EXPECT_TRUE(SameMode(Mode(), before));
}

TEST_F(StdioLineTest, DestroyedWithoutCloseRestoresToo) {
  { StdioLine line(slave, slave); }
  EXPECT_TRUE(SameMode(Mode(), before));
}

TEST_F(StdioLineTest, PortMapOpensStandardInput) {
  test::ScopedEnv com1("TUMBLECREST_COM1", "stdio");
  int saved_in = dup(0), saved_out = dup(1);
  dup2(slave, 0);
  dup2(slave, 1);
  auto links = test::LinksOfTheEnvironment();
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  termios during = Mode();
  uint8_t status = links->Ports().In(0x3FE);
  line->Send("ok");
  line->Close();
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(cfgetospeed(&during), speed_t(B38400));  // the open text's rate is not applied
  EXPECT_EQ(status, 176);
  EXPECT_EQ(test::ReadFromFd(pty.master, 2), "ok");
  EXPECT_TRUE(SameMode(Mode(), before));
}

TEST(StdioPipeTest, PipeIsUsedAsItIsAndItsEndIsLostCarrier) {
  ClearHangupSignal();
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  {
    StdioLine line(in[0], out[1]);
    SynthesisedPorts ports(line.condition());
    test::WriteToFd(in[1], "hello");
    EXPECT_EQ(test::TakeFromLine(line, 5), "hello");
    line.Send("back");
    EXPECT_EQ(test::ReadFromFd(out[0], 4), "back");
    EXPECT_EQ(ports.In(0x3FE), 176);
    close(in[1]);
    EXPECT_EQ(line.Waiting(), 0u);
    EXPECT_EQ(ports.In(0x3FE), 48);
  }
  for (int fd : {in[0], out[0], out[1]}) close(fd);
}

TEST_F(StdioLineTest, NonBlockingForTheVisitAndPutBackAtClose) {
  const int flags = fcntl(slave, F_GETFL);
  ASSERT_FALSE(flags & O_NONBLOCK);
  StdioLine line(slave, slave);
  EXPECT_TRUE(fcntl(slave, F_GETFL) & O_NONBLOCK);
  line.Send("x");
  EXPECT_TRUE(fcntl(slave, F_GETFL) & O_NONBLOCK) << "set once, not around each write";
  line.Close();
  EXPECT_EQ(fcntl(slave, F_GETFL), flags);
}

TEST_F(StdioLineTest, HangUpSignalMakesItsDescriptorReadable) {
  StdioLine line(slave, slave);
  ASSERT_GE(HangupFd(), 0);
  pollfd p{HangupFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  raise(SIGHUP);
  EXPECT_EQ(poll(&p, 1, 0), 1) << "a wait that starts after the signal still ends";
  ClearHangupSignal();
  EXPECT_EQ(poll(&p, 1, 0), 0);
}

}  // namespace
}  // namespace tc
