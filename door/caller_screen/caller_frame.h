// The caller's screen as data: 80 columns by the caller's rows of cells, each its code-page-437
// character and the pen it was written (or erased) in, and the cursor. The model keeps it as the
// door's bytes leave it; the renderer sends the difference between two of them.
#pragma once

#include <cstdint>
#include <vector>

namespace tc {

// ANSI colour numbers (SGR 30-37 and 40-47: 0 black, 1 red, 4 blue) and the three attributes of
// an ANSI-BBS terminal. The default pen is SGR 0: white on black, no attribute.
struct CallerPen {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CallerPen&) const = default;
};

struct CallerCell {
  uint8_t ch = ' ';
  CallerPen pen;
  bool operator==(const CallerCell&) const = default;
};

static_assert(sizeof(CallerCell) == 6, "a cell is six bytes without padding");

struct CallerFrame {
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;  // an ANSI-BBS screen (ANSI.SYS, SyncTERM)

  explicit CallerFrame(int rows = kRows) : rows(rows), cells(static_cast<size_t>(rows) * kCols) {}

  // Rows and columns from 1.
  CallerCell& At(int row, int col) {
    return cells[static_cast<size_t>((row - 1) * kCols + col - 1)];
  }
  const CallerCell& At(int row, int col) const {
    return cells[static_cast<size_t>((row - 1) * kCols + col - 1)];
  }

  int rows;
  std::vector<CallerCell> cells;
  int row = 1, col = 1;  // the cursor
  bool operator==(const CallerFrame&) const = default;
};

}  // namespace tc
