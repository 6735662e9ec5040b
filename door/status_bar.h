// The sysop's status bar on rows 24 and 25 of the local screen, and the hot-key handlers that
// act on the visit.
#pragma once

#include "door/visit.h"

namespace tc {

// Clears the local screen, draws rows 24 and 25, leaves the text window at rows 1 to 23, and
// writes one line (79 blanks in colour 14) to both sides.
void ShowStatusBar(Visit& v);
// Whether the local keyboard is the sysop's alone: a LOCAL test visit, or a visit with the caller
// on the link. Only then do the shell and the time keys act.
bool KeyboardIsTheSysops(const Visit& v);
// Moves CallDeadline by `seconds` and redraws the minutes left.
void AdjustTime(Visit& v, float seconds);
// A command shell for the sysop, then the screen redrawn; nothing where the keyboard may be the
// caller's.
void DropToDos(Visit& v);
// Sends the caller back to the BBS; never returns.
[[noreturn]] void SysopReturn(Visit& v);

}  // namespace tc
