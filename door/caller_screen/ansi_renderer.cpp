// The caller's screen drawn by difference (see ansi_renderer.h). Every way of drawing a frame
// (from what the caller has, after scrolling it, from a whole clear) is written out and the
// shortest is sent; inside one, each row is drawn with and without an erase to its end, and
// each cursor move is the shortest of its forms.
#include "door/caller_screen/ansi_renderer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace tc {

namespace {

constexpr int kCols = CallerFrame::kCols;
constexpr CallerCell kBlank{};  // a blank in the default pen: what ED and EL leave in SGR 0

// The colour a blank shows: its background (its foreground, reversed).
int BlankColor(const CallerPen& pen) { return pen.reverse ? pen.fg + (pen.bold ? 8 : 0) : pen.bg; }
bool IsBlank(const CallerCell& c) { return c.ch == ' '; }
// A cell that shows as the default pen's blank: what an erase in SGR 0 leaves.
bool ShowsBlank(const CallerCell& c) { return LookSame(c, kBlank); }

std::string Csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

// A drawing under way: the bytes so far and the terminal as they leave it (its cells in the
// frame drawn on, kept apart so that a row can be tried two ways without copying the screen).
struct Draw {
  std::string out;
  CallerPen pen;
  bool pen_known = false;
  bool cursor_known = false;
  int row = 1, col = 1;
};

std::string MoveTo(const Draw& d, int row, int col) {
  std::string cup = row == 1 && col == 1 ? "\x1b[H"
                    : col == 1           ? "\x1b[" + std::to_string(row) + "H"
                               : "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  if (!d.cursor_known) return cup;
  const int dr = row - d.row, dc = col - d.col;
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

void Put(Draw& d, CallerFrame& have, int row, int col, const CallerCell& cell) {
  // A blank is written in the pen in force where that shows the same colour.
  const bool any_pen = IsBlank(cell) && d.pen_known && BlankColor(d.pen) == BlankColor(cell.pen);
  if (!any_pen) SetPen(d, cell.pen);
  d.out += static_cast<char>(cell.ch);
  have.At(row, col) = {cell.ch, d.pen};
  // Past column 80 terminals differ (some wrap at once, some at the next glyph).
  if (col == kCols) d.cursor_known = false;
  d.col = col + 1;
}

// The cursor to (row, col): moved, or the unchanged cells before it written again where that
// is shorter.
void GoTo(Draw& d, CallerFrame& have, const CallerFrame& now, int row, int col) {
  if (d.cursor_known && d.row == row && d.col == col) return;
  std::string move = MoveTo(d, row, col);
  if (d.cursor_known && d.row == row && d.col < col && col - d.col <= 8) {
    Draw gap = d;
    gap.out.clear();
    for (int c = d.col; c < col; ++c) Put(gap, have, row, c, now.At(row, c));
    if (gap.out.size() < move.size()) {
      gap.out = d.out + gap.out;
      d = std::move(gap);
      return;
    }
  }
  d.out += move;
  d.row = row;
  d.col = col;
  d.cursor_known = true;
}

// One row's changed cells; with `erase`, the changed cells in the row's trailing default blanks
// go by one erase to the end of the line.
void DrawRow(Draw& d, CallerFrame& have, const CallerFrame& now, int row, bool erase) {
  int tail = kCols + 1;  // where the row's trailing default blanks begin
  while (tail > 1 && ShowsBlank(now.At(row, tail - 1))) --tail;
  for (int col = 1; col <= kCols; ++col) {
    if (LookSame(have.At(row, col), now.At(row, col))) continue;
    GoTo(d, have, now, row, col);
    if (erase && col >= tail) {
      SetPen(d, {});
      d.out += "\x1b[K";
      for (int c = col; c <= kCols; ++c) have.At(row, c) = kBlank;
      return;
    }
    Put(d, have, row, col, now.At(row, col));
  }
}

void DrawFrame(Draw& d, CallerFrame& have, const CallerFrame& now, int bells) {
  for (int row = 1; row <= now.rows; ++row) {
    const auto first = have.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * kCols);
    // Cells are bytes without padding, all of them set: compared as memory.
    if (std::memcmp(&*first, &now.cells[static_cast<size_t>((row - 1) * kCols)],
                    kCols * sizeof(CallerCell)) == 0)
      continue;
    // Either way the row ends as `now` has it; only the bytes and the terminal's state differ.
    std::vector<CallerCell> was(first, first + kCols);
    Draw with_erase = d;
    with_erase.out.clear();
    DrawRow(with_erase, have, now, row, true);
    std::copy(was.begin(), was.end(), first);
    Draw plain = d;
    plain.out.clear();
    DrawRow(plain, have, now, row, false);
    Draw& best = with_erase.out.size() < plain.out.size() ? with_erase : plain;
    best.out = d.out + best.out;
    d = std::move(best);
  }
  GoTo(d, have, now, now.row, now.col);
  d.out.append(static_cast<size_t>(bells), '\a');
}

// The form feed clears a BBS terminal, ED 2 the others; where the cursor is left differs.
void Clear(Draw& d, CallerFrame& have) {
  SetPen(d, {});
  d.out += "\f\x1b[2J";
  have = CallerFrame(have.rows);
  d.cursor_known = false;
}

// The terminal scrolled up `rows` rows from its last row, in the default pen.
void Scroll(Draw& d, CallerFrame& have, const CallerFrame& now, int rows) {
  SetPen(d, {});
  GoTo(d, have, now, have.rows, 1);
  d.out.append(static_cast<size_t>(rows), '\n');
  auto& cells = have.cells;
  const auto cut = static_cast<std::ptrdiff_t>(rows) * kCols;
  std::move(cells.begin() + cut, cells.end(), cells.begin());
  std::fill(cells.end() - cut, cells.end(), kBlank);
}

size_t NotBlank(const CallerFrame& f) {
  return static_cast<size_t>(std::count_if(f.cells.begin(), f.cells.end(),
                                           [](const CallerCell& c) { return !ShowsBlank(c); }));
}

}  // namespace

bool LookSame(const CallerCell& a, const CallerCell& b) {
  if (IsBlank(a) && IsBlank(b)) return BlankColor(a.pen) == BlankColor(b.pen);
  return a == b;
}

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
  const Draw start{{}, caller.pen, caller.pen_known, known, caller.shown.row, caller.shown.col};
  std::optional<Draw> best;
  auto consider = [&](Draw&& d) {
    if (!best || d.out.size() < best->out.size()) best = std::move(d);
  };
  if (known && scrolled > 0 && scrolled < now.rows) {
    CallerFrame have = caller.shown;
    Draw scroll = start;
    Scroll(scroll, have, now, scrolled);
    DrawFrame(scroll, have, now, bells);
    consider(std::move(scroll));
  }
  if (known) {
    // Drawn on the frame shown itself: every way leaves it as `now`.
    Draw diff = start;
    DrawFrame(diff, caller.shown, now, bells);
    consider(std::move(diff));
  }
  // A whole clear costs at least its own bytes and one for every cell not blank: tried only
  // where the difference costs more.
  if (!best || (best->out.size() > 5 && best->out.size() > NotBlank(now) + 5)) {
    CallerFrame have(now.rows);
    Draw whole = start;
    Clear(whole, have);
    DrawFrame(whole, have, now, bells);
    consider(std::move(whole));
  }
  // Every way ends with the terminal showing `now` (a blank perhaps in another foreground).
  caller.known = true;
  caller.shown = now;
  caller.pen = best->pen;
  caller.pen_known = best->pen_known;
  return std::move(best->out);
}

}  // namespace tc
