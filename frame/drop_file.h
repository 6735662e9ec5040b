// The BBS's drop file (CALLINFO.BBS for host version 2, DOOR.SYS for 3, DOOR32.SYS for 32) and
// the caller profile.
#pragma once

#include "door/visit.h"

namespace tc {

// Reads DropFilePath into v.drop, lines 1 to 80 (further lines are skipped). A DOOR32.SYS of
// fewer than eleven lines fails with 62.
void ReadDropFile(Visit& v);
// Sets CallerName, IsLocal, LinkLabel and PortName (for DOOR32.SYS also LineHandle and
// SerialHandle, the port being COM1); true when the serial link is to be set up. A DOOR32.SYS
// comm type other than 0, 1 or 2 fails with 93.
bool TakeCallerProfile(Visit& v);

}  // namespace tc
