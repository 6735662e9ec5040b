// The BBS's drop file (CALLINFO.BBS for host version 2, DOOR.SYS for 3) and the caller profile.
#pragma once

#include "door/visit.h"

namespace tc {

// Reads DropFilePath into v.drop, lines 1 to 80 (further lines are skipped).
void ReadDropFile(Visit& v);
// Sets CallerName, IsLocal, LinkLabel and PortName; true when the serial link is to be set up.
bool TakeCallerProfile(Visit& v);

}  // namespace tc
