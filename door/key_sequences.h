// The cursor and function keys of a caller's terminal arrive as escape sequences: ESC "[", any
// parameter and intermediate bytes (32 to 63), and one final byte (64 to 126); or ESC "O" and
// one byte. Line input drops them whole, so an arrow key leaves nothing in an answer.
#pragma once

#include <cstdint>

namespace tc {

class KeySequenceFilter {
 public:
  // Takes the caller's next byte; true when it belongs to a key sequence (or is an ESC, which
  // may begin one) and is to be dropped. A byte that cannot go on a sequence ends it and is
  // handled as it is: so an ESC on its own is dropped and what follows it is kept.
  bool Drop(uint8_t byte);

 private:
  enum class State { kText, kEscape, kControlSequence, kSingleShift };
  State state_ = State::kText;
};

}  // namespace tc
