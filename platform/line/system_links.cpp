// The links of the real platform and the port map that says where each port's bytes go: a
// serial device (by default /dev/ttyS0 to /dev/ttyS3), or "stdio" or "telnet" for the door's
// standard input and output. A DOOR32.SYS host may hand the door the caller's line as a
// descriptor instead.
#include <unistd.h>

#include <utility>
#include <string>

#include "platform/system/failure.h"
#include "platform/line/inherited_line.h"
#include "platform/line/serial/io_ports.h"
#include "platform/line/link.h"
#include "platform/line/serial/serial_device.h"
#include "platform/line/stdio_line.h"
#include "platform/line/telnet_line.h"

namespace tc {

namespace {

constexpr char kStdio[] = "stdio";
constexpr char kTelnet[] = "telnet";

// The serial device a port goes to when the map leaves it out.
std::string DefaultDevice(const std::string& port) {
  return "/dev/ttyS" + std::to_string(port.back() - '1');
}

}  // namespace

std::string PortTarget(const PortMap& map, const std::string& port,
                       const std::string& fallback) {
  if (const ComPort* named = ComPortNamed(port)) {
    const std::string& target = map.Targets[static_cast<size_t>(named - kComPorts)];
    if (!target.empty()) return target;
  }
  return fallback.empty() ? DefaultDevice(port) : fallback;
}

namespace {

// The modem registers are whichever ports belong to the link opened last; the provider hands out
// itself, so the door's reference stays good across opens.
class SystemLinks : public LinkProvider, public ModemPorts {
 public:
  explicit SystemLinks(PortMap map)
      : map_(std::move(map)), ports_(MakeDevicePorts(map_.PortFile, "", nullptr)) {}

  std::unique_ptr<Line> Open(const std::string& open_text) override {
    return OpenPort(ParseOpenText(open_text), "");
  }

  std::unique_ptr<Line> OpenHandle(long handle, bool serial, bool raw,
                                   const std::string& open_text) override {
    OpenText text = ParseOpenText(open_text);
    const int fd = static_cast<int>(handle);
    const std::string name = "handle " + std::to_string(handle);
    switch (UseOfHandle(inherited_, handle, serial)) {
      // The host runs the door on the caller's terminal when it names no line of its own.
      case HandleUse::kPort:
        return OpenPort(text, kStdio);
      case HandleUse::kSocket: {
        // A raw socket is a plain 8-bit stream, as standard input and output are.
        std::unique_ptr<StreamLine> line;
        if (raw) line = std::make_unique<StdioLine>(fd, fd);
        else line = std::make_unique<TelnetLine>(fd, fd);
        ports_ = std::make_unique<SynthesisedPorts>(line->condition());
        return line;
      }
      case HandleUse::kUnconnectedSocket:
        throw PlatformFailure(kHandleNotALine,
                              name + " is a socket with no caller on it (listening or not "
                                     "connected)");
      case HandleUse::kSerialDevice:
        return OpenSerialHandle(fd, name, text);
      case HandleUse::kTerminal:
        return OpenTerminalHandle(fd);
      case HandleUse::kNoLine:
        break;
    }
    throw PlatformFailure(kHandleNotALine, name + " is neither a socket nor a terminal");
  }

  std::unique_ptr<Line> OpenStandardIo(bool telnet) override {
    return OpenStream(telnet ? kTelnet : kStdio);
  }

  bool PortHasDevice(const std::string& port) override {
    const std::string target = PortTarget(map_, port);
    return target != kStdio && target != kTelnet;
  }

  ModemPorts& Ports() override { return *this; }
  uint8_t In(uint16_t address) override { return ports_->In(address); }
  void Out(uint16_t address, uint8_t value) override { ports_->Out(address, value); }
  StatusWatch Watch() override { return ports_->Watch(); }
  void TakeChanges() override { ports_->TakeChanges(); }

 private:
  std::unique_ptr<Line> OpenPort(const OpenText& text, const std::string& fallback) {
    std::string target = PortTarget(map_, text.port, fallback);
    if (target == kStdio || target == kTelnet) return OpenStream(target);
    auto line = std::make_unique<SerialLine>(OpenSerialDevice(target, text));
    ports_ = MakeDevicePorts(map_.PortFile, target, line->condition());
    return line;
  }

  std::unique_ptr<Line> OpenStream(const std::string& target) {
    std::unique_ptr<StreamLine> line;
    if (target == kStdio) line = std::make_unique<StdioLine>(0, 1);
    else line = std::make_unique<TelnetLine>(0, 1);
    ports_ = std::make_unique<SynthesisedPorts>(line->condition());
    return line;
  }

  // A serial device the host opened: set up as one from the port map, its modem lines watched
  // by the door; its name is kept for raising DTR after the close.
  std::unique_ptr<Line> OpenSerialHandle(int fd, const std::string& name, const OpenText& text) {
    SetUpSerialDevice(fd, name, text);
    const char* path = ttyname(fd);
    auto line = std::make_unique<SerialLine>(fd);
    ports_ = MakeDevicePorts(map_.PortFile, path ? path : "", line->condition());
    return line;
  }

  std::unique_ptr<Line> OpenTerminalHandle(int fd) {
    auto line = std::make_unique<StdioLine>(fd, fd);
    ports_ = std::make_unique<SynthesisedPorts>(line->condition());
    return line;
  }

  // The device's own modem lines, or the port file where the map names one.
  static std::unique_ptr<ModemPorts> MakeDevicePorts(const std::string& file,
                                                     const std::string& device,
                                                     std::shared_ptr<LineCondition> line) {
    if (file.empty()) return std::make_unique<DevicePorts>(device, std::move(line));
    bool opening = line != nullptr;
    auto ports = std::make_unique<FilePorts>(file, std::move(line));
    if (opening) ports->Check();  // a missing port file fails the open
    return ports;
  }

  InheritedDescriptors inherited_;  // first: noted before the links open anything
  PortMap map_;
  std::unique_ptr<ModemPorts> ports_;
};

}  // namespace

std::unique_ptr<LinkProvider> MakeSystemLinks(PortMap map) {
  return std::make_unique<SystemLinks>(std::move(map));
}

bool PortMapUsesStandardIo(const PortMap& map, bool door32) {
  for (const ComPort& port : kComPorts) {
    const bool first = &port == &kComPorts[0];
    std::string target = PortTarget(map, port.Name, door32 && first ? kStdio : "");
    if (target == kStdio || target == kTelnet) return true;
  }
  return false;
}

}  // namespace tc
