// The caller's screen drawn by difference (see ansi_renderer.h). Every way of drawing a frame
// (from what the caller has, after scrolling it, from a whole clear) is written out and the
// shortest is sent; inside one, each row is drawn with and without an erase to its end, and
// each cursor move is the shortest of its forms.
#include "door/caller_screen/ansi_renderer.h"

#include <string_view>

namespace tc {

namespace {

constexpr int kCols = CallerFrame::kCols;
constexpr CallerCell kBlank{};  // a blank in the default pen: what ED and EL leave in SGR 0

std::string Csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

// A drawing under way: the bytes so far and the terminal as they leave it.
struct Draw {
  std::string out;
  CallerFrame have;
  CallerPen pen;
  bool pen_known = false;
  bool cursor_known = false;
};

std::string MoveTo(const Draw& d, int row, int col) {
  std::string cup = row == 1 && col == 1 ? "\x1b[H"
                    : col == 1           ? "\x1b[" + std::to_string(row) + "H"
                               : "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  if (!d.cursor_known) return cup;
  const int dr = row - d.have.row, dc = col - d.have.col;
  const std::string down = dr > 0 ? Csi(dr, 'B') : dr < 0 ? Csi(-dr, 'A') : std::string();
  std::string across;
  if (dc > 0) {
    across = Csi(dc, 'C');
  } else if (dc < 0) {
    across = -dc <= 2 ? std::string(static_cast<size_t>(-dc), '\b') : Csi(-dc, 'D');
    across = Shorter(across, "\r" + (col > 1 ? Csi(col - 1, 'C') : std::string()));
  }
  std::string best = Shorter(cup, down + across);
  // CR then line feeds: a line feed alone may or may not return to column 1.
  if (col == 1 && dr > 0) best = Shorter(best, "\r" + std::string(static_cast<size_t>(dr), '\n'));
  return best;
}

void SetPen(Draw& d, const CallerPen& pen) {
  d.out += PenChange(d.pen, d.pen_known, pen);
  d.pen = pen;
  d.pen_known = true;
}

void Put(Draw& d, int row, int col, const CallerCell& cell) {
  SetPen(d, cell.pen);
  d.out += static_cast<char>(cell.ch);
  d.have.At(row, col) = cell;
  // Past column 80 terminals differ (some wrap at once, some at the next glyph).
  if (col == kCols) d.cursor_known = false;
  d.have.col = col + 1;
}

// The cursor to (row, col): moved, or the unchanged cells before it written again where that
// is shorter.
void GoTo(Draw& d, const CallerFrame& now, int row, int col) {
  if (d.cursor_known && d.have.row == row && d.have.col == col) return;
  std::string move = MoveTo(d, row, col);
  if (d.cursor_known && d.have.row == row && d.have.col < col && col - d.have.col <= 8) {
    Draw gap = d;
    gap.out.clear();
    for (int c = d.have.col; c < col; ++c) Put(gap, row, c, now.At(row, c));
    if (gap.out.size() < move.size()) {
      gap.out = d.out + gap.out;
      d = std::move(gap);
      return;
    }
  }
  d.out += move;
  d.have.row = row;
  d.have.col = col;
  d.cursor_known = true;
}

// One row's changed cells; with `erase`, the changed cells in the row's trailing default blanks
// go by one erase to the end of the line.
void DrawRow(Draw& d, const CallerFrame& now, int row, bool erase) {
  int tail = kCols + 1;  // where the row's trailing default blanks begin
  while (tail > 1 && now.At(row, tail - 1) == kBlank) --tail;
  for (int col = 1; col <= kCols; ++col) {
    if (d.have.At(row, col) == now.At(row, col)) continue;
    if (erase && col >= tail) {
      GoTo(d, now, row, col);
      SetPen(d, {});
      d.out += "\x1b[K";
      for (int c = col; c <= kCols; ++c) d.have.At(row, c) = kBlank;
      return;
    }
    GoTo(d, now, row, col);
    Put(d, row, col, now.At(row, col));
  }
}

void DrawFrame(Draw& d, const CallerFrame& now, int bells) {
  for (int row = 1; row <= now.rows; ++row) {
    Draw with_erase = d;
    DrawRow(with_erase, now, row, true);
    DrawRow(d, now, row, false);
    if (with_erase.out.size() < d.out.size()) d = std::move(with_erase);
  }
  GoTo(d, now, now.row, now.col);
  d.out.append(static_cast<size_t>(bells), '\a');
}

// The form feed clears a BBS terminal, ED 2 the others; where the cursor is left differs.
void Clear(Draw& d) {
  SetPen(d, {});
  d.out += "\f\x1b[2J";
  d.have = CallerFrame(d.have.rows);
  d.cursor_known = false;
}

// The terminal scrolled up `rows` rows from its last row, in the default pen.
void Scroll(Draw& d, const CallerFrame& now, int rows) {
  SetPen(d, {});
  GoTo(d, now, d.have.rows, 1);
  d.out.append(static_cast<size_t>(rows), '\n');
  auto& cells = d.have.cells;
  const auto cut = static_cast<std::ptrdiff_t>(rows) * kCols;
  std::move(cells.begin() + cut, cells.end(), cells.begin());
  std::fill(cells.end() - cut, cells.end(), kBlank);
}

}  // namespace

std::string PenChange(const CallerPen& from, bool known, const CallerPen& to) {
  if (known && from == to) return {};
  auto params = [&](const CallerPen& base, std::string p) {
    auto add = [&](int n) { p += (p.empty() ? "" : ";") + std::to_string(n); };
    if (to.bold && !base.bold) add(1);
    if (to.blink && !base.blink) add(5);
    if (to.reverse && !base.reverse) add(7);
    if (to.fg != base.fg) add(30 + to.fg);
    if (to.bg != base.bg) add(40 + to.bg);
    return "\x1b[" + p + "m";
  };
  std::string reset = params(CallerPen{}, "0");
  const bool drops = from.bold > to.bold || from.blink > to.blink || from.reverse > to.reverse;
  if (!known || drops) return reset;
  return Shorter(reset, params(from, ""));
}

std::string RenderCallerScreen(CallerTerminal& caller, const CallerFrame& now, int scrolled,
                               int bells) {
  const bool known = caller.known && caller.shown.rows == now.rows;
  Draw start{{}, known ? caller.shown : CallerFrame(now.rows), caller.pen, caller.pen_known, known};
  Draw whole = start;
  Clear(whole);
  DrawFrame(whole, now, bells);
  Draw best = std::move(whole);
  if (known) {
    Draw diff = start;
    DrawFrame(diff, now, bells);
    if (diff.out.size() < best.out.size()) best = std::move(diff);
    if (scrolled > 0 && scrolled < now.rows) {
      Draw scroll = start;
      Scroll(scroll, now, scrolled);
      DrawFrame(scroll, now, bells);
      if (scroll.out.size() < best.out.size()) best = std::move(scroll);
    }
  }
  caller.known = true;
  caller.shown = std::move(best.have);
  caller.pen = best.pen;
  caller.pen_known = best.pen_known;
  return std::move(best.out);
}

}  // namespace tc
