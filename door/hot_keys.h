// The sysop's hot keys and the check points at which a pressed one is served.
#pragma once

#include "door/visit.h"

namespace tc {

// Defines and arms the hot keys (Alt-D, the Up and Down keys, F7 with a link, F10) and gives F8
// the text ESC. Alt-D and the time keys act only where the keyboard is the sysop's
// (KeyboardIsTheSysops).
void ArmHotKeys(Visit& v);
// A check point: runs the handlers of hot keys pressed since the last one.
void CheckPoint(Visit& v);

}  // namespace tc
