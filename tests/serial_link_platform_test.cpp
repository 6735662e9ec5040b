// The serial side of the caller's line on a pseudo-terminal: open texts, the device's settings,
// bytes both ways, hang-ups, the modem registers (the device's own and the port file) and the
// open failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>

#include <thread>

#include "line_test_support.h"
#include "platform/system/failure.h"
#include "platform/line/inherited_line.h"
#include "platform/line/serial/io_ports.h"
#include "platform/line/link.h"
#include "platform/line/serial/modem_change_thread.h"
#include "platform/line/serial/serial_device.h"
#include "platform/line/serial/serial_rate.h"
#include "platform/system/stop_signals.h"
#include "platform/line/stream_line.h"

namespace tc {
namespace {

using test::PtyPair;
using test::ScopedEnv;

constexpr uint16_t kCom1Control = 0x3FC;
constexpr uint16_t kCom1Status = 0x3FE;

int FailureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PlatformFailure& f) {
    return f.code();
  }
  return 0;
}

TEST(OpenTextTest, ReadsPortRateAndFraming) {
  struct Case {
    const char* text;
    const char* port;
    long rate;
    char parity;
    int data_bits, stop_bits;
  } cases[] = {
      {"COM1:2400,N,8,1,CS,DS,CD", "COM1", 2400, 'N', 8, 1},
      {"COM1:,N,8,1,CS,DS,CD", "COM1", 0, 'N', 8, 1},
      {"COM2:19200", "COM2", 19200, 0, 0, 0},
      {"COM3:9600,E,7,1,CS,DS,CD", "COM3", 9600, 'E', 7, 1},
      {"COM4:14400,N,8,1,CS,DS,CD", "COM4", 14400, 'N', 8, 1},
      {"COM1:", "COM1", 0, 0, 0, 0},
      {"com2:300,o,7,2,cs0,ds,cd", "COM2", 300, 'O', 7, 2},
      {"COM1:2400,CS,DS,CD", "COM1", 2400, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OpenText t = ParseOpenText(c.text);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.rate, c.rate);
    EXPECT_EQ(t.parity, c.parity);
    EXPECT_EQ(t.data_bits, c.data_bits);
    EXPECT_EQ(t.stop_bits, c.stop_bits);
  }
}

TEST(OpenTextTest, BadPortOrFieldIsBadFileName) {
  for (const char* text : {"COM5:2400", "COM0:", "LPT1:", "", ":2400", "COM12:2400", "COM1:FAST",
                           "COM1:0,N,8,1", "COM1:2400,X,8,1", "COM1:2400,N,9,1", "COM1:2400,N,8,3",
                           "COM1:2400,N,8,1,XX", "COM1:2400,N,8,1,CS,DS,CD,", "COM1:-2400"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureCodeOf([&] { ParseOpenText(text); }), kBadFileName);
  }
}

TEST(LineSettingsTest, FramingOfTheOpenTextOrOfTheDevice) {
  termios device{};
  device.c_cflag = CS7 | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS | CREAD;
  device.c_iflag = ICRNL | IXON | IXOFF;
  device.c_lflag = ICANON | ECHO | ISIG;
  device.c_oflag = OPOST;

  termios e71 = LineSettings(device, ParseOpenText("COM1:9600,E,7,1,CS,DS,CD"));
  EXPECT_EQ(e71.c_cflag & CSIZE, tcflag_t(CS7));
  EXPECT_TRUE(e71.c_cflag & PARENB);
  EXPECT_FALSE(e71.c_cflag & PARODD);
  EXPECT_FALSE(e71.c_cflag & CSTOPB);

  termios n81 = LineSettings(device, ParseOpenText("COM1:9600,N,8,1,CS,DS,CD"));
  EXPECT_EQ(n81.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_FALSE(n81.c_cflag & PARENB);
  EXPECT_FALSE(n81.c_cflag & CSTOPB);

  // Two stop bits on a device that had one.
  termios one_stop = device;
  one_stop.c_cflag &= ~CSTOPB;
  termios o82 = LineSettings(one_stop, ParseOpenText("COM1:9600,O,8,2,CS,DS,CD"));
  EXPECT_TRUE(o82.c_cflag & CSTOPB);
  EXPECT_EQ(o82.c_cflag & (CSIZE | PARENB | PARODD), tcflag_t(CS8 | PARENB | PARODD));

  termios kept = LineSettings(device, ParseOpenText("COM1:9600"));
  EXPECT_EQ(kept.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB),
            tcflag_t(CS7 | PARENB | PARODD | CSTOPB));

  for (const termios& t : {e71, n81, kept}) {
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_cflag & (HUPCL | CRTSCTS));
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
  }
}

// COM1 mapped onto the slave of a fresh pseudo-terminal, without a port file.
class PtyLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master, 0);
    ClearHangupSignal();
  }
  void TearDown() override { ClearHangupSignal(); }

  // Settings the slave has before the door opens it, through a descriptor of the test's own.
  void PresetSlave(speed_t speed) {
    int fd = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    t.c_cflag |= HUPCL | CRTSCTS;
    t.c_cflag &= ~CLOCAL;
    cfsetspeed(&t, speed);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    close(fd);
  }

  termios SlaveSettings(Line& line) {
    termios t{};
    EXPECT_EQ(tcgetattr(line.Fd(), &t), 0);
    return t;
  }

  PtyPair pty;
  ScopedEnv com1{"TUMBLECREST_COM1", pty.slave_path};
  ScopedEnv no_port_file{"TUMBLECREST_IOPORTS", std::nullopt};
  std::unique_ptr<LinkProvider> links = test::LinksOfTheEnvironment();
};

TEST_F(PtyLinkTest, OpensRawAtTheRateWithoutFlowControlOrHangUpOnClose) {
  PresetSlave(B9600);
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  termios t = SlaveSettings(*line);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_cflag & HUPCL);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(DeviceRate(line->Fd()), 2400);
}

TEST_F(PtyLinkTest, EvenSevenOneOpensAtItsRate) {
  auto line = links->Open("COM1:9600,E,7,1,CS,DS,CD");
  termios t = SlaveSettings(*line);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_TRUE(t.c_cflag & CLOCAL);
}

TEST_F(PtyLinkTest, NoRateLeavesTheDeviceSpeed) {
  PresetSlave(B4800);
  auto line = links->Open("COM1:,N,8,1,CS,DS,CD");
  termios t = SlaveSettings(*line);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
  EXPECT_FALSE(t.c_cflag & HUPCL);
}

TEST_F(PtyLinkTest, RateWithoutConstantIsSetOrRefusedCleanly) {
  std::unique_ptr<Line> line;
  int code = FailureCodeOf([&] { line = links->Open("COM1:14400,N,8,1,CS,DS,CD"); });
  if (code == 0) {
    EXPECT_EQ(DeviceRate(line->Fd()), 14400);
  } else {
    EXPECT_EQ(code, kDeviceIoError);
    // The refused open left nothing behind: the next one works.
    EXPECT_NE(links->Open("COM1:2400,N,8,1,CS,DS,CD"), nullptr);
  }
}

TEST_F(PtyLinkTest, CarriesEveryByteValueBothWays) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  std::string all = test::AllByteValues();
  line->Send(all);
  EXPECT_EQ(test::ReadFromFd(pty.master, all.size()), all);

  EXPECT_EQ(line->Waiting(), 0u);
  test::WriteToFd(pty.master, all);
  EXPECT_EQ(test::TakeFromLine(*line, all.size()), all);
}

TEST_F(PtyLinkTest, ClosedMasterReadsAsLostCarrier) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  ModemPorts& ports = links->Ports();
  // A pseudo-terminal has no modem lines: carrier, data set ready and clear to send.
  EXPECT_EQ(ports.In(kCom1Status), 176);
  pty.CloseMaster();
  EXPECT_EQ(ports.In(kCom1Status) & kDcdBit, 0);
  line->Send("nobody listens");  // neither throws nor raises SIGPIPE
  EXPECT_EQ(line->Waiting(), 0u);
  EXPECT_EQ(ports.In(kCom1Status) & kDcdBit, 0);
}

TEST_F(PtyLinkTest, EndOfInputSeenByReadingIsLostCarrier) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  test::WriteToFd(pty.master, "x");
  EXPECT_EQ(test::TakeFromLine(*line, 1), "x");
  pty.CloseMaster();
  EXPECT_EQ(line->Waiting(), 0u);
  EXPECT_EQ(links->Ports().In(kCom1Status) & kDcdBit, 0);
}

TEST_F(PtyLinkTest, HangupSignalIsLostCarrierNotDeath) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  EXPECT_NE(links->Ports().In(kCom1Status) & kDcdBit, 0);
  raise(SIGHUP);
  EXPECT_EQ(links->Ports().In(kCom1Status) & kDcdBit, 0);
  line->Send("x");
}

TEST_F(PtyLinkTest, ControlRegisterKeepsWhatWasWrittenAcrossClose) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  ModemPorts& ports = links->Ports();
  EXPECT_EQ(ports.In(kCom1Control) & (kDtrBit | kRtsBit), kDtrBit | kRtsBit);
  ports.Out(kCom1Control, 0x0B);
  EXPECT_EQ(ports.In(kCom1Control), 0x0B);
  line->Close();
  EXPECT_EQ(line->Fd(), -1);
  ports.Out(kCom1Control, 0x09);  // reopens the device to raise DTR
  EXPECT_EQ(ports.In(kCom1Control), 0x09);
  EXPECT_EQ(ports.In(0x3F8), 255);  // not a modem register
}

// The port file stands in for the UART's registers while the pseudo-terminal carries the bytes.
class PortFileTest : public PtyLinkTest {
 protected:
  void SetUp() override {
    PtyLinkTest::SetUp();
    char name[] = "/tmp/tc-ioports-XXXXXX";
    fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    path = name;
    ASSERT_EQ(ftruncate(fd, 65536), 0);
    port_file.emplace("TUMBLECREST_IOPORTS", path);
    links = test::LinksOfTheEnvironment();
  }
  void TearDown() override {
    close(fd);
    unlink(path.c_str());
    PtyLinkTest::TearDown();
  }
  uint8_t FileByte(off_t at) {
    uint8_t b = 0;
    EXPECT_EQ(pread(fd, &b, 1, at), 1);
    return b;
  }
  void SetFileByte(off_t at, uint8_t b) { ASSERT_EQ(pwrite(fd, &b, 1, at), 1); }

  int fd = -1;
  std::string path;
  std::optional<ScopedEnv> port_file;
};

TEST_F(PortFileTest, RegistersAreTheFileBytesInPlace) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  ModemPorts& ports = links->Ports();
  ports.Out(kCom1Control, 0x0B);
  EXPECT_EQ(FileByte(kCom1Control), 0x0B);
  SetFileByte(kCom1Status, 176);
  EXPECT_EQ(ports.In(kCom1Status), 176);
  SetFileByte(kCom1Status, 48);  // read again at every access, never cached
  EXPECT_EQ(ports.In(kCom1Status), 48);
  SetFileByte(0x2EE, 0x5A);
  EXPECT_EQ(ports.In(0x2EE), 0x5A);  // any address, by its offset in the file

  SetFileByte(kCom1Status, 176);
  pty.CloseMaster();
  EXPECT_EQ(ports.In(kCom1Status), 48);  // the hang-up clears carrier over the file's value
  EXPECT_EQ(FileByte(kCom1Status), 176);

  line->Close();
  ports.Out(kCom1Control, 0x01);  // after close, still the file
  EXPECT_EQ(FileByte(kCom1Control), 0x01);
}

TEST_F(PortFileTest, MissingPortFileFailsTheOpen) {
  ScopedEnv missing("TUMBLECREST_IOPORTS", "/nonexistent-dir/ioports");
  links = test::LinksOfTheEnvironment();
  EXPECT_EQ(FailureCodeOf([&] { links->Open("COM1:2400,N,8,1,CS,DS,CD"); }), kFileNotFound);
}

TEST(SerialOpenFailureTest, CodesOfTheDeviceAndThePortName) {
  auto links = test::LinksOfTheEnvironment();
  {
    ScopedEnv com2("TUMBLECREST_COM2", "/dev/tc-no-such-serial-device");
    links = test::LinksOfTheEnvironment();
    EXPECT_EQ(FailureCodeOf([&] { links->Open("COM2:2400,N,8,1,CS,DS,CD"); }),
              kDeviceUnavailable);
  }
  {
    char name[] = "/tmp/tc-not-a-tty-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ScopedEnv com3("TUMBLECREST_COM3", std::string(name));
    links = test::LinksOfTheEnvironment();
    EXPECT_EQ(FailureCodeOf([&] { links->Open("COM3:2400"); }), kDeviceUnavailable);
    if (geteuid() != 0) {
      fchmod(fd, 0);
      EXPECT_EQ(FailureCodeOf([&] { links->Open("COM3:2400"); }), kPermissionDenied);
    }
    close(fd);
    unlink(name);
  }
  EXPECT_EQ(FailureCodeOf([&] { links->Open("COM5:2400,N,8,1,CS,DS,CD"); }), kBadFileName);
}

TEST(PortMapTest, StandardIoWhenAnyPortSaysSo) {
  PortMap map;
  map.Targets[1] = "/dev/ttyUSB0";
  EXPECT_FALSE(PortMapUsesStandardIo(map));
  EXPECT_TRUE(PortMapUsesStandardIo(map, true));  // DOOR32.SYS: COM1 left to stdio
  map.Targets[2] = "stdio";
  EXPECT_TRUE(PortMapUsesStandardIo(map));
  map.Targets[2] = "";
  map.Targets[3] = "telnet";
  EXPECT_TRUE(PortMapUsesStandardIo(map));
}

// The stream under every line: a send larger than the far end's buffer waits for room and
// arrives whole; one the far end never takes ends in a timeout, not a hang.
TEST(StreamLineTest, SendWaitsForRoomAndIsBounded) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  StreamLine line(fds[0], fds[0], true);
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string got;
  std::thread reader([&] { got = test::ReadFromFd(fds[1], big.size()); });
  line.Send(big);
  reader.join();
  EXPECT_TRUE(got == big);

  line.set_send_limit_ms(0);
  EXPECT_EQ(FailureCodeOf([&] { line.Send(big); }), kDeviceTimeout);
  close(fds[1]);
}

TEST(StreamLineTest, BrokenPipeIsADroppedLine) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  StreamLine line(fds[0], fds[0], true);
  EXPECT_TRUE(LineAlive(*line.condition()));
  close(fds[1]);
  line.Send("x");
  EXPECT_FALSE(LineAlive(*line.condition()));
  EXPECT_TRUE(line.condition()->dropped);
  line.Close();
  EXPECT_EQ(line.Fd(), -1);
}

// How the door learns of modem-line changes without reading the registers at every look.
TEST_F(PtyLinkTest, ADeviceWithoutModemLinesChangesOnlyByHangingUp) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  const StatusWatch watch = links->Ports().Watch();
  EXPECT_EQ(watch.by, StatusWatch::By::kDescriptors);
  ASSERT_EQ(watch.fds.size(), 1u);  // the hang-up signal's alone: no thread for a pty
  EXPECT_EQ(watch.fds[0].fd, HangupFd());
}

TEST_F(PortFileTest, AWriteToThePortFileIsAnnounced) {
  auto line = links->Open("COM1:2400,N,8,1,CS,DS,CD");
  ModemPorts& ports = links->Ports();
  const StatusWatch watch = ports.Watch();
  ASSERT_EQ(watch.by, StatusWatch::By::kDescriptors);
  ASSERT_FALSE(watch.fds.empty());
  pollfd p{watch.fds[0].fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  SetFileByte(kCom1Status, 48);
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  ports.TakeChanges();
  EXPECT_EQ(poll(&p, 1, 0), 0) << "taken, the next wait sleeps again";
  EXPECT_EQ(ports.In(kCom1Status), 48);
}

// The thread that waits in the driver, here on a pipe standing in for TIOCMIWAIT.
TEST(ModemChangeThreadTest, AnnouncesEachChangeAndStopsWhenDestroyed) {
  int changes[2];
  ASSERT_EQ(pipe(changes), 0);
  {
    ModemChangeThread thread([fd = changes[0]] {
      char c;
      const ssize_t n = read(fd, &c, 1);
      return n == 1 ? 0 : n == 0 ? EIO : errno;
    });
    ASSERT_GE(thread.Fd(), 0);
    pollfd p{thread.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    ASSERT_EQ(write(changes[1], "c", 1), 1);
    EXPECT_EQ(poll(&p, 1, 2000), 1);
    thread.Take();
    EXPECT_EQ(poll(&p, 1, 0), 0);
    EXPECT_TRUE(thread.Running());
  }  // blocked in read(): the stop signal gets it out
  close(changes[0]);
  close(changes[1]);
}

TEST(ModemChangeThreadTest, ADriverThatCannotWaitIsReportedOnce) {
  ModemChangeThread thread([] { return ENOTTY; });
  pollfd p{thread.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_FALSE(thread.Running());
  EXPECT_FALSE(thread.Supported());
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// A DOOR32.SYS handle counts as the host's only when it came through exec: the door's own pipes
// and files, opened close-on-exec before or after, are never taken for the caller's line.
TEST(InheritedDescriptorsTest, OnlyDescriptorsThatCameThroughExecCount) {
  int own[2], handed[2];
  ASSERT_EQ(::pipe2(own, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe(handed), 0);
  const InheritedDescriptors at_start;
  EXPECT_FALSE(at_start.Contains(own[0]));
  EXPECT_TRUE(at_start.Contains(handed[0]));
  EXPECT_FALSE(at_start.Contains(-1));
  for (int fd : {own[0], own[1], handed[0], handed[1]}) ::close(fd);
}

}  // namespace
}  // namespace tc
