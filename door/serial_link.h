// The caller's serial link and the two modem lines the door watches itself: carrier detect and
// clear-to-send. DTR is left raised at every end of a visit.
#pragma once

#include "door/visit.h"

namespace tc {

enum class DtrForm {
  kAfterClose,  // close everything, then set DTR
  kRestore,     // remember the control register with DTR set, close, write it back
};

// Configuration line 5 when the port's rate is not locked: the link follows the caller's rate.
inline constexpr const char* kRateNotLocked = "NO";
// Whether configuration line 5 locks the port's rate (anything but "NO" in any case of letters).
bool RateIsLocked(const DoorConfig& config);

// Sets up and opens the link for a visit that is not local, as CallState says: register
// addresses (COM3.DEF and COM4.DEF for COM3 and COM4 where the port map gives them a device),
// colour table, link label (the rate), and the line: the port of the open text through the port
// map, the DOOR32.SYS handle (LineHandle, SerialHandle, RawSocket), or standard input and output
// (StandardIoLine).
void SetUpLink(Visit& v);
// Drops the link: the bytes gathered for the caller are let go, and the line leaves the visit's
// hands before it is closed, so the visit has no link even when the close fails (the failure
// is thrown then). Does nothing without a link.
void DropLink(Visit& v);
// The open text for the call as read, such as "COM1:2400,N,8,1,CS,DS,CD": its port, the locked
// rate or the drop file's, and the framing. SetUpLink opens a port with it; --check reads it.
std::string OpenTextOf(const CallRecords& r);
// The file of register addresses a port needs where the port map gives it a device: "COM3.DEF"
// for COM3, "COM4.DEF" for COM4 (with or without the colon); empty for any other port.
std::string PortDefinitionFile(const std::string& port_name);
// Returns when local or carrier is present and no stop signal or hang-up has arrived; otherwise the
// carrier-lost screen, close, DTR, end. While the fatal error report is written a lost carrier
// only closes the link, so the report goes on at the console and still reaches "krobe.err".
// Reads the status register only when a wait has found that it may have changed.
void CheckCarrier(Visit& v);
// Returns when the modem is clear to send (at once when local or while a failure is reported);
// the output's flush calls it once per write. It sleeps until the modem lines change, serving
// the hot keys; a carrier lost meanwhile, or 60 seconds without clear-to-send, ends the visit as
// a lost carrier.
void WaitClearToSend(Visit& v);
// The modem status register: read again when `fresh`, when a wait has found that it may have
// changed, or always when its changes are not announced; otherwise as last read.
uint8_t ModemStatus(Visit& v, bool fresh);
// Closes all files and the link and leaves DTR set, in the given form. Returns; the caller ends
// the program (LeaveDoor).
void RaiseDtr(Visit& v, DtrForm form);

}  // namespace tc
