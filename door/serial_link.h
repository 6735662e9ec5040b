// The caller's serial link and the two modem lines the door watches itself: carrier detect and
// clear-to-send. DTR is left raised at every end of a visit.
#pragma once

#include "door/visit.h"

namespace tc {

enum class DtrForm {
  kAfterClose,  // close everything, then set DTR
  kRestore,     // remember the control register with DTR set, close, write it back
};

// Sets up and opens the link for a visit that is not local: register addresses (COM3.DEF and
// COM4.DEF for COM3 and COM4), rate, colour table, framing, link label, open text. A DOOR32.SYS
// visit opens the line its handle names (LineHandle, SerialHandle).
void SetUpLink(Visit& v);
// The open text SetUpLink built, such as "COM1:2400,N,8,1,CS,DS,CD"; for tests.
std::string LinkOpenText(const Visit& v);
// Returns when local or carrier is present and no stop signal has arrived; otherwise the
// carrier-lost screen, close, DTR, end. While the fatal error report is written a lost carrier
// only closes the link, so the report goes on at the console and still reaches "krobe.err".
void CheckCarrier(Visit& v);
// Returns when the modem is clear to send (at once when local or NoFlowWait). Serves the hot
// keys while it waits; after 60 seconds without clear-to-send the visit ends as for a lost
// carrier.
void WaitClearToSend(Visit& v);
// Closes all files and the link and leaves DTR set, in the given form. Returns; the caller ends
// the program (LeaveDoor).
void RaiseDtr(Visit& v, DtrForm form);

}  // namespace tc
