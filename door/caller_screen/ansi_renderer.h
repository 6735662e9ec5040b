// The bytes that take the caller's terminal from the frame last sent to the frame the model now
// holds, as it shows (a blank's foreground colour does not): the changed cells only, each cursor
// move and colour change in its shortest form, erase to the line's end or a whole clear where that
// is shorter. Only what ANSI.SYS does (CUP, CUU, CUD, CUF, CUB, SGR 0/1/5/7/30-37/40-47, ED 2, EL,
// CR, BS, LF, the form feed), and an erase only in the default pen, so a terminal that erases in
// the colour in force and one that erases in its default colours show the same picture. Pure data:
// frames in, bytes out.
#pragma once

#include <string>

#include "door/caller_screen/caller_frame.h"

namespace tc {

// What the caller's terminal is known to show.
struct CallerTerminal {
  bool known = false;  // false: the screen is not known, the next frame goes whole
  CallerFrame shown = CallerFrame();  // the frame last sent, the cursor where it left it
  bool pen_known = false;
  CallerPen pen;  // the pen in force on the terminal
};

// The bytes that take `caller` to `now`, `scrolled` rows having scrolled up off `now` since
// `caller.shown`, then `bells` bells; `caller` becomes `now`.
std::string RenderCallerScreen(CallerTerminal& caller, const CallerFrame& now, int scrolled = 0,
                               int bells = 0);

// Two cells that show the same: the same character in the same pen, or two blanks of one
// colour (a blank's foreground does not show).
bool LookSame(const CallerCell& a, const CallerCell& b);

// The SGR sequence from pen `from` (unknown: `known` false) to `to`; empty when none is needed.
std::string PenChange(const CallerPen& from, bool known, const CallerPen& to);

}  // namespace tc
