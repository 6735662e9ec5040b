// The caller's character set, at the line's edge: the door speaks CP437 everywhere above it; a
// caller whose terminal speaks UTF-8 gets every byte above 127 as its UTF-8 character, and what
// such a caller types is decoded back to CP437. TUMBLECREST_CHARSET says which (cp437, utf8, or
// auto: ask the terminal once, before the first screen); a serial line is always CP437.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/settings.h"
#include "platform/line/link.h"

namespace tc {

struct Visit;

enum class CharsetSetting { kCp437, kUtf8, kAuto };

// TUMBLECREST_CHARSET as the settings hold it; auto where it is unset. PlatformFailure 64 for a
// value the settings table does not allow, naming the variable, its value and what it may be.
CharsetSetting CharsetOf(const Settings& s);
const char* CharsetName(CharsetSetting setting);

// UTF-8 as the caller types it, to CP437, one byte at a time: a sequence split between reads is
// only state. ASCII passes as it is; a character CP437 has above 127 becomes its code; any other
// character (one CP437 lacks, a glyph CP437 keeps among the control codes) and every malformed
// sequence becomes '?', and a byte that cuts a sequence short is then taken on its own.
class Utf8Decoder {
 public:
  // Appends to `out` what `byte` completes: nothing while a sequence is unfinished.
  void Take(uint8_t byte, std::string& out);
  // Whether a sequence is unfinished.
  bool Pending() const { return need_ > 0; }

 private:
  char32_t code_ = 0;
  char32_t least_ = 0;  // the least character a sequence of this length may hold
  int need_ = 0;        // continuation bytes still to come
};

// The door's CP437 bytes as UTF-8: ASCII (and so every ANSI sequence) as it is, each byte above
// 127 as the character the door's CP437 table gives it.
std::string Cp437AsUtf8(std::string_view bytes);

// The column of a cursor-position report (ESC [ row ; column R) found in `bytes`: where it
// starts and how long it is, and the column; nullopt where none is there whole.
struct PositionReport {
  size_t at = 0, length = 0;
  int column = 0;
};
std::optional<PositionReport> FindPositionReport(std::string_view bytes);

// A line that speaks UTF-8 to the caller and CP437 to the door. `typed` are bytes the caller
// sent before the line was wrapped, decoded first.
std::unique_ptr<Line> Utf8Line(std::unique_ptr<Line> inner, std::string_view typed);
// A line that gives `typed` back first, then the inner line's bytes as they are.
std::unique_ptr<Line> LineWithTypeAhead(std::unique_ptr<Line> inner, std::string_view typed);

// Puts the caller's character set on the link just opened, as `setting` says: CP437 for a
// serial line or a line the door cannot wait on; for auto, the probe: a CP437 frame glyph
// written as UTF-8 after a carriage return, then a cursor-position request; a cursor moved one
// column is a UTF-8 terminal, anything else or no answer within a second CP437. The answer is
// taken out of the caller's bytes, the keys typed meanwhile are kept, and the marks are blanked.
void SetUpCallerCharset(Visit& v, CharsetSetting setting);

}  // namespace tc
