#include "door/chat.h"

#include <string>

#include "door/call_clock.h"
#include "door/event_wait.h"
#include "door/hot_keys.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

constexpr int kCallerColor = 12, kSysopColor = 9;
constexpr int kLastChatColumn = 72;
constexpr size_t kShortWord = 12;  // shorter words move whole to the next line

struct Chat {
  Visit& v;
  std::string word;  // ChatWord: typed since the last blank or CR, by either side
};

// Backspace in the chat: the echo goes (EraseEcho, as in line input) whatever is left of the
// word, so a line of the chat can be erased back over a blank.
void EraseTyped(Chat& c) {
  EraseEcho(c.v);
  if (!c.word.empty()) c.word.pop_back();
}

// A line that has passed column 72 goes on at the next; a short word goes with it.
void WrapWord(Chat& c) {
  Console& con = c.v.io.console;
  if (con.Col() <= kLastChatColumn) return;
  if (c.word.size() < kShortWord) {
    for (size_t i = 0; i < c.word.size(); ++i) EraseEcho(c.v);
  } else {
    c.word.clear();
  }
  con.Write("", true);
  con.Write(c.word);
  SendToLink(c.v, "\r\n" + c.word);
  c.word.clear();
}

// Today's terminals send DEL for the Backspace key.
bool ErasesLast(char first) { return first == kBackspace || first == kDelete; }

// Shows one character (or an extended key's two bytes) on both sides in its side's colour.
// The caller's control codes but CR are shown on the sysop's screen as their glyphs, so a caller
// cannot clear or move it.
void ShowTyped(Chat& c, const std::string& ch, int color, bool from_caller) {
  if (ch == " ") {
    c.word.clear();
  } else {
    c.word += ch;
  }
  PutColored(c.v, color, "");
  const bool glyph = from_caller && static_cast<unsigned char>(ch[0]) < ' ' &&
                     ch[0] != kCarriageReturn;
  if (glyph) {
    c.v.io.console.WriteGlyphs(ch);
  } else {
    c.v.io.console.Write(ch);
  }
  SendToLink(c.v, ch);
  if (ch[0] == kCarriageReturn) {
    SendToLink(c.v, "\n");
    c.word.clear();
  }
  WrapWord(c);
}

bool CallerWaiting(Visit& v) { return CallerBytesWaiting(v); }

void Open(Visit& v) {
  PutLine(v, "", LineEnd::kEnd, v.out.Line.Prefix);  // the interrupted line ends
  PutText(v, "");
  PutColored(v, 10, "Sysop CHAT active...");
  PutText(v, "");
  v.io.console.SetColor(15, 0);
  v.io.console.Write("Sysop, press F8 to exit.", true);
  PutText(v, "");
  v.io.console.SetColor(14, 0);
  v.io.console.MoveCursor(v.io.console.Row(), 1);
  CheckCarrier(v);
}

// Runs until the sysop types ESC (or F8). Only the sysop ends it: the caller's ESC is shown.
// Each pass takes one waiting caller byte and then looks at the sysop's keyboard, so a caller
// who floods the line cannot keep the sysop's F8 from being read.
void Converse(Chat& c) {
  Visit& v = c.v;
  for (;;) {
    CheckPoint(v);  // the other hot keys stay live
    const bool caller_typed = CallerWaiting(v);
    if (caller_typed) {
      const std::string ch(1, static_cast<char>(v.line->ReadByte()));
      if (ErasesLast(ch[0])) {
        EraseTyped(c);
      } else {
        ShowTyped(c, ch, kCallerColor, true);
      }
    }
    CheckCarrier(v);
    const std::string ch = v.io.keyboard.Poll();
    if (ch.empty()) {
      // After a byte of the caller's, only a look that writes the echo and lets the keyboard be
      // read at once; otherwise no clock event ends a chat, and the sleep lasts until a key, a
      // byte or a change of the modem lines.
      WaitForEvents(v, {caller_typed ? SecondsOfDay(v) : -1, true});
      continue;
    }
    if (ch[0] == kEscape) return;
    if (ErasesLast(ch[0])) {
      EraseTyped(c);
    } else {
      ShowTyped(c, ch, kSysopColor, false);
    }
  }
}

void Close(Visit& v, float saved_remaining, const std::string& saved_out_text) {
  // The time spent chatting is given back; an interrupted prompt waits four minutes from here.
  v.call.CallDeadline = SecondsOfDay(v) + saved_remaining;
  v.in.InputDeadline = SecondsOfDay(v) + 240;
  PutText(v, "");
  v.in.InputLine.clear();
  PutColored(v, 10, "Sysop CHAT Deactivated.  Press <ENTER> to continue...");
  PutText(v, "");
  PutColored(v, 14, v.call.CallerName);
  PutColored(v, 10, ", press [R] to redraw the screen...");
  PutText(v, "");
  PutText(v, "");
  PutText(v, saved_out_text);
}

}  // namespace

void SysopChat(Visit& v) {
  Chat chat{v, {}};
  const float saved_remaining = v.call.CallDeadline - SecondsOfDay(v);
  const std::string saved_out_text = v.out.Line.Text;
  Open(v);
  Converse(chat);
  Close(v, saved_remaining, saved_out_text);
}

}  // namespace tc
