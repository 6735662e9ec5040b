// Output to both screens: every text goes to the local console first and then, when the link is
// open, to the caller. Each routine takes its text; while it writes, the text is v.out.Line, the
// line a hot key or the clock may have to write again.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

enum class LineEnd { kEnd, kOpen };

// Writes `text` on both sides and ends the line (or leaves it open); sends `prefix` to the caller
// first; then the carrier test and the two clock tests.
void PutLine(Visit& v, const std::string& text, LineEnd end = LineEnd::kEnd,
             const std::string& prefix = {});
// Writes the line being written (v.out.Line) as it stands, for a hot key that ends the visit.
void PutCurrentLine(Visit& v);
// Writes `text` in door colour n (1-15) on both sides, never ending the line.
void PutColor(Visit& v, int n, const std::string& text);
// Moves both cursors to (row, col).
void GotoXY(Visit& v, int row, int col);
// Rings the caller's bell; nothing locally.
void SendBell(Visit& v);
// Writes `count` lines of one blank.
void BlankLines(Visit& v, int count);
// Fills ColorTable.
void InitColors(Visit& v);

// The screen phrases built on them:
// "write T at (r, c) in colour n": GotoXY, PutColor n with T, an empty PutLine.
void WriteAt(Visit& v, int row, int col, int color, const std::string& text);
// "blank N at (r, c)": GotoXY, PutLine of N blanks.
void BlankAt(Visit& v, int row, int col, int count);
// A line of text in the current colour, written in place of the line being written: a hot key
// or a message that interrupts a line keeps that line's prefix and its open end (after an echo
// the line stays open); between two routines it is PutLine of text.
void PutText(Visit& v, const std::string& text);
// Text in colour n, line left open: PutColor n of text.
void PutColored(Visit& v, int color, const std::string& text);

// Every byte for the caller goes here, into the model of the caller's screen, while the link
// is open; what it changed leaves at the next FlushToLink (when the door is about to wait, at
// every end, and whenever 4 KiB have gone in since the last).
void SendToLink(Visit& v, const std::string& bytes);
// What the caller's screen holds is not known from here on (after the sysop's shell, or to
// repair a screen garbled by line noise): the next flush sends the whole screen.
void ForgetCallerScreen(Visit& v);
// Nobody is there to read what has changed: it is dropped, and the screen no longer known.
void DropPendingForCaller(Visit& v);

// Sends what changed on the caller's screen since the last flush: the clear-to-send wait, one
// send (the one road of the caller's bytes to the line), and the carrier test of the next look
// (the status register is read again after a send).
void FlushToLink(Visit& v);

}  // namespace tc
