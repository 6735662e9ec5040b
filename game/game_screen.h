// The game screen with its frame, panels and menu, the command loop and the help pages.
#pragma once

#include "door/visit.h"

namespace tc {

// A form feed through PutLine, then the status bar: the start of every full screen.
void ClearScreen(Visit& v);
void DrawGameScreen(Visit& v);
void CommandLoop(Visit& v);
void ShowHelp(Visit& v);
[[noreturn]] void QuitGame(Visit& v);

}  // namespace tc
