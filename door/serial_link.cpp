// The serial link. The driver is told not to watch the modem lines (CS, DS and CD in the open
// text); the door reads carrier detect and clear-to-send from the modem status register itself
// and raises DTR in the modem control register when it ends, so the BBS keeps the call.
#include "door/serial_link.h"

#include <cmath>

#include "door/call_clock.h"
#include "door/caller_charset.h"
#include "door/event_wait.h"
#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "door/text_forms.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// A modem that holds clear-to-send down this long is taken for a lost call.
constexpr float kLongestCtsWait = 60;

bool RegistersKnown(const Visit& v) {
  return v.call.IsLocal == 0 && v.ports != nullptr && v.call.ModemControlPort >= 0 &&
         v.call.ModemStatusPort >= 0;
}

int PortAddress(const std::string& file, const std::string& line) {
  const float value = std::round(NumberValue(line));
  if (!(value >= 0 && value <= 65535)) {
    throw PlatformFailure(kBadPortAddress, file + ": no register address in \"" + line + "\"");
  }
  return static_cast<int>(value);
}

// COM3 and COM4 have their register addresses in a definition file, where they go to a device;
// on standard input and output the ports are the door's own and the base's registers serve.
void SetRegisterAddresses(Visit& v) {
  const ComPort* port = ComPortNamed(v.call.PortName);
  if (port == nullptr) return;
  if (port->DefinitionFile == nullptr || !v.io.links.PortHasDevice(port->Name)) {
    v.call.ModemControlPort = port->Base + kModemControlOffset;
    v.call.ModemStatusPort = port->Base + kModemStatusOffset;
    return;
  }
  const std::string file = port->DefinitionFile;
  // A file that ends too early is named by the reading itself.
  InputFile in = InputFile::Open(file);
  const std::string control = ReadWholeLine(in);
  const std::string status = ReadWholeLine(in);
  v.call.ModemControlPort = PortAddress(file, control);
  v.call.ModemStatusPort = PortAddress(file, status);
}

[[noreturn]] void CarrierLost(Visit& v) {
  DropPendingForCaller(v);  // nobody is there to read it
  Console& con = v.io.console;
  con.SetWindow(1, 25);
  con.Clear();
  for (int i = 0; i < 4; ++i) con.Write("", true);
  con.SetColor(12, 0);
  const std::string text = "Carrier Dropped - Returning to " + v.config.BbsName;
  const int col = static_cast<int>(std::floor((51.0 - v.config.BbsName.size()) / 2));
  con.TabTo(col < 1 ? 1 : col);
  con.Write(text, true);
  LeaveDoor(v, DtrForm::kAfterClose);
}

}  // namespace

void DropLink(Visit& v) {
  DropPendingForCaller(v);
  std::unique_ptr<Line> line = std::move(v.line);
  v.call.LinkOpen = false;
  if (line) line->Close();
}

std::string PortDefinitionFile(const std::string& port_name) {
  const ComPort* port = ComPortNamed(port_name);
  return port != nullptr && port->DefinitionFile != nullptr ? port->DefinitionFile : "";
}

bool RateIsLocked(const DoorConfig& config) {
  return UpperCase(config.LockedRate) != kRateNotLocked;
}

std::string OpenTextOf(const CallRecords& r) {
  const bool locked = RateIsLocked(r.config);
  return r.call.OpenPort + (locked ? r.config.LockedRate : r.call.RateText) + r.call.LineParams;
}

void SetUpLink(Visit& v) {
  const CharsetSetting charset = CharsetOf(v.settings);
  SetRegisterAddresses(v);
  InitColors(v);
  v.call.LinkLabel = v.call.RateText;
  switch (v.call.Place) {
    case CallerPlace::kHandle:
      v.line = v.io.links.OpenHandle(v.call.LineHandle, v.call.SerialHandle, v.call.RawSocket,
                                     OpenTextOf(v));
      break;
    case CallerPlace::kStandardIo:
      v.line = v.io.links.OpenStandardIo(v.call.StandardIoLine == "telnet");
      break;
    case CallerPlace::kPort:
    case CallerPlace::kConsole:
      v.line = v.io.links.Open(OpenTextOf(v));
      break;
  }
  v.ports = &v.io.links.Ports();
  v.call.LinkOpen = true;
  SetUpCallerCharset(v, charset);
}

uint8_t ModemStatus(Visit& v, bool fresh) {
  LinkState& link = v.link;
  if (fresh || link.StatusStale || !link.StatusAnnounced) {
    link.Status = v.ports->In(static_cast<uint16_t>(v.call.ModemStatusPort));
    link.StatusStale = false;
  }
  return link.Status;
}

namespace {

// The caller is gone. While the fatal error report is written that only closes the link, so the
// report goes on at the console; otherwise the visit ends as for a lost carrier.
void LinkGone(Visit& v) {
  if (!LosingTheCallerEndsTheVisit(v.call.Phase)) {
    DropLink(v);
    return;
  }
  CarrierLost(v);
}

}  // namespace

void CheckCarrier(Visit& v) {
  // A stop signal or a hang-up ends any visit, a local one too, as a lost carrier does; the
  // fatal error report, which waits for nothing, is written to its end first.
  if ((v.io.stop.Received() != 0 || v.io.stop.HungUp()) &&
      LosingTheCallerEndsTheVisit(v.call.Phase)) {
    CarrierLost(v);
  }
  if (!RegistersKnown(v)) return;
  if (ModemStatus(v, false) & kDcdBit) return;
  LinkGone(v);
}

void WaitClearToSend(Visit& v) {
  if (!WaitsForClearToSend(v.call.Phase) || !RegistersKnown(v)) return;
  uint8_t status = ModemStatus(v, true);
  float start = -1;
  for (;;) {
    if (!(status & kDcdBit)) return LinkGone(v);
    if (status & kCtsBit) return;
    CheckPoint(v);
    if (v.io.stop.Received() != 0) CheckCarrier(v);
    const float now = SecondsOfDay(v);
    if (start < 0) start = now;
    if (now - start >= kLongestCtsWait) return LinkGone(v);
    // The caller's bytes stay unread here, so only a hang-up of the line ends the sleep.
    v.io.console.Flush();
    SleepForEvents(v, {start + kLongestCtsWait, false});
    status = ModemStatus(v, false);
  }
}

void RaiseDtr(Visit& v, DtrForm form) {
  const bool registers = RegistersKnown(v);
  const uint16_t control = static_cast<uint16_t>(v.call.ModemControlPort);
  if (form == DtrForm::kRestore) {
    const uint8_t remembered = registers ? v.ports->In(control) | kDtrBit : 0;
    DropLink(v);
    if (registers) v.ports->Out(control, remembered);
    return;
  }
  DropLink(v);
  if (registers) v.ports->Out(control, v.ports->In(control) | kDtrBit);
}

}  // namespace tc
