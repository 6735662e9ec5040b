// The links of the real platform and the port map that says where each port's bytes go:
// TUMBLECREST_COM1 to TUMBLECREST_COM4 name a serial device (by default /dev/ttyS0 to
// /dev/ttyS3), or "stdio" or "telnet" for the door's standard input and output. The map is read
// when a link is opened, so a start script (or a test) sets it in the environment.
#include <cstdlib>
#include <string>

#include "platform/io_ports.h"
#include "platform/link.h"
#include "platform/serial_device.h"
#include "platform/stdio_line.h"
#include "platform/telnet_line.h"

namespace tc {

namespace {

constexpr char kStdio[] = "stdio";
constexpr char kTelnet[] = "telnet";

// Where port "COMn" goes.
std::string PortTarget(const std::string& port) {
  const char* value = std::getenv(("TUMBLECREST_" + port).c_str());
  if (value && *value) return value;
  return "/dev/ttyS" + std::to_string(port.back() - '1');
}

std::string PortFile() {
  const char* value = std::getenv("TUMBLECREST_IOPORTS");
  return value ? value : "";
}

// The modem registers are whichever ports belong to the link opened last; the provider hands out
// itself, so the door's reference stays good across opens.
class SystemLinks : public LinkProvider, public ModemPorts {
 public:
  SystemLinks() : ports_(MakeDevicePorts("", nullptr)) {}

  std::unique_ptr<Line> Open(const std::string& open_text) override {
    OpenText text = ParseOpenText(open_text);
    std::string target = PortTarget(text.port);
    if (target == kStdio || target == kTelnet) {
      std::unique_ptr<StreamLine> line;
      if (target == kStdio) line = std::make_unique<StdioLine>(0, 1);
      else line = std::make_unique<TelnetLine>(0, 1);
      ports_ = std::make_unique<SynthesisedPorts>(line->condition());
      return line;
    }
    auto line = std::make_unique<SerialLine>(OpenSerialDevice(target, text));
    ports_ = MakeDevicePorts(target, line->condition());
    return line;
  }

  ModemPorts& Ports() override { return *this; }
  uint8_t In(uint16_t address) override { return ports_->In(address); }
  void Out(uint16_t address, uint8_t value) override { ports_->Out(address, value); }
  StatusWatch Watch() override { return ports_->Watch(); }
  void TakeChanges() override { ports_->TakeChanges(); }

 private:
  // The device's own modem lines, or the port file when TUMBLECREST_IOPORTS names one.
  static std::unique_ptr<ModemPorts> MakeDevicePorts(const std::string& device,
                                                     std::shared_ptr<LineCondition> line) {
    std::string file = PortFile();
    if (file.empty()) return std::make_unique<DevicePorts>(device, std::move(line));
    bool opening = line != nullptr;
    auto ports = std::make_unique<FilePorts>(file, std::move(line));
    if (opening) ports->Check();  // a missing port file fails the open
    return ports;
  }

  std::unique_ptr<ModemPorts> ports_;
};

}  // namespace

std::unique_ptr<LinkProvider> MakeSystemLinks() { return std::make_unique<SystemLinks>(); }

bool PortMapUsesStandardIo() {
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
    std::string target = PortTarget(port);
    if (target == kStdio || target == kTelnet) return true;
  }
  return false;
}

}  // namespace tc
