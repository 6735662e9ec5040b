// The caller's line and the modem's registers.
//
// A link is opened from an open text such as "COM1:2400,N,8,1,CS,DS,CD": the port name, an
// optional rate, optional parity, data bits and stop bits, and line options. Where the bytes go
// is the port map: the environment variable TUMBLECREST_COMn names a serial device (default
// /dev/ttySn-1), or "stdio" (the door's standard input and output), or "telnet" (a telnet socket
// on standard input and output). A DOOR32.SYS host may instead name a descriptor it handed the
// door (OpenHandle).
//
// The modem registers are read and written by address, as the 8250 family lays them out: for a
// UART at base B the modem control register is B + 4 (bit 0 DTR, bit 1 RTS) and the modem status
// register B + 6 (bit 4 CTS, bit 5 DSR, bit 6 RI, bit 7 DCD).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/waiter.h"

namespace tc {

class Line {
 public:
  virtual ~Line() = default;
  // Sends all bytes, waiting for room as needed. A hang-up marks the line dropped (its carrier
  // then reads as lost, later sends are dropped) and is not an error; a line that takes nothing
  // for 30 seconds raises PlatformFailure 24, any other failure 57.
  virtual void Send(std::string_view bytes) = 0;
  // Bytes received and not yet read; never waits.
  virtual size_t Waiting() = 0;
  // Takes one received byte; only when Waiting() > 0.
  virtual uint8_t ReadByte() = 0;
  // A descriptor that becomes readable when bytes arrive; -1 for none (closed or hung up).
  virtual int Fd() const = 0;
  // A serial device's line (its caller's terminal speaks CP437).
  virtual bool Serial() const { return false; }
  virtual void Close() = 0;
};

// How the modem status register makes its changes known, so that a waiting door reads it only
// when it may have changed.
struct StatusWatch {
  enum class By {
    kLooking,      // not announced; reading it costs no system call: read it at every look
    kDescriptors,  // one of `fds` becomes ready when it may have changed; with none it changes
                   // only when the line hangs up, which the line's own descriptor shows
    kPeriod,       // not announced: read it again every `period_ms`
  };
  By by = By::kLooking;
  std::vector<WaitFd> fds;
  int period_ms = 0;
};

// The two modem registers by their offset from the UART's base address.
constexpr int kModemControlOffset = 4;
constexpr int kModemStatusOffset = 6;

// The PC's serial ports: the name, the UART's base address, and the file of register addresses
// the port needs where the port map gives it a device (null: the base's registers serve).
struct ComPort {
  const char* Name;
  int Base;
  const char* DefinitionFile = nullptr;
};
inline constexpr ComPort kComPorts[] = {
    {.Name = "COM1", .Base = 0x3F8},
    {.Name = "COM2", .Base = 0x2F8},
    {.Name = "COM3", .Base = 0x3E8, .DefinitionFile = "COM3.DEF"},
    {.Name = "COM4", .Base = 0x2E8, .DefinitionFile = "COM4.DEF"},
};
// The port a name gives, "COM1" to "COM4" with or without a colon, in capitals as the drop files
// write them; null for any other name.
const ComPort* ComPortNamed(std::string_view name);

// The bits of the two modem registers.
enum ModemBit : uint8_t {
  kDtrBit = 1,    // modem control
  kRtsBit = 2,    // modem control
  kCtsBit = 16,   // modem status
  kDsrBit = 32,   // modem status
  kRiBit = 64,    // modem status
  kDcdBit = 128,  // modem status
};

// The I/O port space of the modem registers.
class ModemPorts {
 public:
  virtual ~ModemPorts() = default;
  virtual uint8_t In(uint16_t address) = 0;
  virtual void Out(uint16_t address, uint8_t value) = 0;
  // How changes of the status register are announced while the line is open.
  virtual StatusWatch Watch() { return {}; }
  // Takes the announcements a wait has found on the watch's descriptors, so that the next wait
  // sleeps again; never waits.
  virtual void TakeChanges() {}
};

// Opens links and gives their modem ports. One provider serves a whole run.
class LinkProvider {
 public:
  virtual ~LinkProvider() = default;
  // Opens the link named by the open text; PlatformFailure on an unknown port name or a
  // malformed field (64), a missing device (68), a device it may not open (70), another open
  // error (its errno code) or a rate the device refuses (57).
  virtual std::unique_ptr<Line> Open(const std::string& open_text) = 0;
  // Opens the caller's line that a DOOR32.SYS names by `handle`. A descriptor the program was
  // started with is the line itself: a socket is a telnet line; a terminal is, for `serial`, a
  // serial device set up as Open sets one up (the open text's rate, its modem lines), else the
  // caller's own terminal in raw mode, given back at Close. Any other handle (-1, or a number
  // that names no inherited descriptor) opens the open text's port as Open does, except that
  // the port map's default for it is "stdio". A socket is a telnet line unless `raw`: then its
  // bytes pass as they are (the host has decoded telnet on it already). PlatformFailure 94 for
  // an inherited descriptor that is neither a connected socket nor a terminal, otherwise as
  // Open.
  virtual std::unique_ptr<Line> OpenHandle(long handle, bool serial, bool raw,
                                           const std::string& open_text) = 0;
  // The caller on the door's standard input and output, plain ("stdio") or as a telnet socket,
  // as a port mapped to "stdio" or "telnet" is opened.
  virtual std::unique_ptr<Line> OpenStandardIo(bool telnet) = 0;
  // Whether the port map sends port "COMn" to a serial device (not "stdio" or "telnet").
  virtual bool PortHasDevice(const std::string& port) { (void)port; return true; }
  // The modem registers of the link opened last; they keep working after it is closed (setting
  // DTR then reopens the device just long enough to raise it).
  virtual ModemPorts& Ports() = 0;
};

// The port map: where each of COM1 to COM4 sends its bytes ("stdio", "telnet" or a serial
// device's path; empty: the default), and the file that stands in for the I/O ports of the modem
// registers (empty: the device's own modem lines).
struct PortMap {
  std::array<std::string, 4> Targets;  // COM1 to COM4, in the order of kComPorts
  std::string PortFile;
};

// The provider of the real platform: serial devices with termios and the modem-line ioctls, or
// the port map's port file, or standard input and output (plain or telnet).
std::unique_ptr<LinkProvider> MakeSystemLinks(PortMap map);

// What an open text says.
struct OpenText {
  std::string port;  // "COM1" to "COM4"
  long rate = 0;     // 0: the driver's default
  char parity = 0;   // 'N', 'E', 'O' or 0 for the default
  int data_bits = 0; // 5 to 8, or 0 for the default
  int stop_bits = 0; // 1, 2 or 0 for the default
};
// The fields after the rate may be left empty ("COM1:,N,8,1"); line options (CS, DS, CD with an
// optional number, and the like) are checked and otherwise ignored: the line never waits for the
// modem's lines. PlatformFailure 64 when the port name is not COM1 to COM4 (either case) or a
// field is malformed.
OpenText ParseOpenText(const std::string& text);

// Where the port map sends port "COMn": its target where the map has one ("stdio", "telnet" or
// a device's path); else `fallback`, or where that is empty the port's own serial device
// (/dev/ttyS0 for COM1).
std::string PortTarget(const PortMap& map, const std::string& port,
                       const std::string& fallback = "");

// True when the port map sends some port to standard input and output ("stdio" or "telnet"),
// or, for a DOOR32.SYS visit (`door32`), when COM1 is left at the default that OpenHandle gives
// it: the caller may then own the door's standard input and output.
bool PortMapUsesStandardIo(const PortMap& map, bool door32 = false);

}  // namespace tc
