// The caller's terminal as the door's bytes leave it: code-page-437 text and the ANSI sequences
// the door writes (cursor moves, clears, colours) applied to a CallerFrame, as an ANSI-BBS
// terminal that erases in the colour in force applies them. Bytes in, cells out; no descriptor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "door/caller_screen/caller_frame.h"

namespace tc {

class CallerModel {
 public:
  explicit CallerModel(int rows = CallerFrame::kRows) : frame_(rows) {}

  // Printable bytes (32 up, DEL aside) are glyphs; CR, LF, BS, TAB, BEL and the form feed (a
  // whole clear, cursor home) act; ESC [ ... with final H f A B C D J K m s u acts, any other
  // escape is passed over. Writing past column 80 goes on at the next row's column 1 with the
  // next glyph; a line feed on the last row scrolls the screen up one row.
  void Feed(std::string_view bytes);

  const CallerFrame& frame() const { return frame_; }
  const CallerPen& pen() const { return pen_; }
  // Bells and rows scrolled since they were last taken.
  int TakeBells() { return Take(bells_); }
  int TakeScrolls() { return Take(scrolls_); }
  // Something went into the model since the last Taken(), and how many bytes.
  bool Changed() const { return changed_; }
  size_t Fed() const { return fed_; }
  void Taken() {
    changed_ = false;
    fed_ = 0;
  }

 private:
  static int Take(int& n) {
    const int was = n;
    n = 0;
    return was;
  }
  void Byte(uint8_t b);
  void Glyph(uint8_t ch);
  void LineFeed();
  void Sequence(char final);
  void Erase(int row, int from, int to);
  void Sgr();
  int Param(size_t i, int otherwise) const;

  CallerFrame frame_;
  CallerPen pen_;
  std::pair<int, int> saved_{1, 1};  // the cursor ESC [ s saved
  bool wrap_pending_ = false;        // column 80 written: the next glyph starts the next row
  enum class Parse { kText, kEscape, kCsi } parse_ = Parse::kText;
  std::string params_;
  int bells_ = 0, scrolls_ = 0;
  bool changed_ = false;
  size_t fed_ = 0;
};

}  // namespace tc
