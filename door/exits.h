// The ways out of a visit and the pause prompt.
#pragma once

#include "door/serial_link.h"
#include "door/visit.h"

namespace tc {

// "Press [ENTER] to continue..." and one answer through ReadLine.
void PauseForEnter(Visit& v);
// The pause, a cleared screen with the status bar, the goodbye line; never returns.
[[noreturn]] void ExitToBbs(Visit& v);
// Writes the gathered output, closes everything, leaves DTR set, and ends the visit by throwing
// VisitEnded (status 128 + the signal once a stop signal has arrived).
[[noreturn]] void LeaveDoor(Visit& v, DtrForm form);

}  // namespace tc
