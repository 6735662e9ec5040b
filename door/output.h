// Output to both screens: every text goes to the local console first and then, when the link is
// open, to the caller. Callers fill v.out (OutText, OutPrefix, NoLineEnd, BlankCount) and call an
// operation, which clears what it used.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

// Writes OutText on both sides and ends the line (or leaves it open when NoLineEnd is 1); sends
// OutPrefix to the caller first; then the carrier test and the two clock tests.
void PutLine(Visit& v);
// Writes OutText in door colour n (1-15) on both sides, never ending the line.
void PutColor(Visit& v, int n);
// Moves both cursors to (row, col).
void GotoXY(Visit& v, int row, int col);
// Rings the caller's bell; nothing locally.
void SendBell(Visit& v);
// Writes BlankCount lines of one blank.
void BlankLines(Visit& v);
// Fills ColorTable.
void InitColors(Visit& v);

// The screen phrases built on them:
// "write T at (r, c) in colour n": GotoXY, PutColor n with T, PutLine with empty text.
void WriteAt(Visit& v, int row, int col, int color, const std::string& text);
// "blank N at (r, c)": GotoXY, PutLine of N blanks.
void BlankAt(Visit& v, int row, int col, int count);
// A line of text in the current colour: OutText = text; PutLine.
void PutText(Visit& v, const std::string& text);
// Text in colour n, line left open: OutText = text; PutColor n.
void PutColored(Visit& v, int color, const std::string& text);

// Gathers bytes for the caller when the link is open; they leave in one write when the door is
// about to wait (FlushToLink), at every end, and whenever 4 KiB have gathered.
void SendToLink(Visit& v, const std::string& bytes);
// Writes what has gathered: the clear-to-send wait, one send, and the carrier test of the next
// look (the status register is read again after a send).
void FlushToLink(Visit& v);

}  // namespace tc
