// The caller's terminal as the door's bytes leave it (see caller_model.h).
#include "door/caller_screen/caller_model.h"

#include <algorithm>
#include <cstdlib>

namespace tc {

namespace {

constexpr int kCols = CallerFrame::kCols;

}  // namespace

void CallerModel::Feed(std::string_view bytes) {
  if (!bytes.empty()) changed_ = true;
  fed_ += bytes.size();
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
}

void CallerModel::Byte(uint8_t b) {
  if (parse_ == Parse::kEscape) {
    parse_ = b == '[' ? Parse::kCsi : Parse::kText;
    params_.clear();
    return;
  }
  if (parse_ == Parse::kCsi) {
    if (b >= 0x40 && b <= 0x7E) {
      parse_ = Parse::kText;
      Sequence(static_cast<char>(b));
    } else if (params_.size() < 32) {
      params_ += static_cast<char>(b);
    }
    return;
  }
  switch (b) {
    case 0x1B:
      parse_ = Parse::kEscape;
      return;
    case '\r':
      frame_.col = 1;
      wrap_pending_ = false;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (frame_.col > 1 && !wrap_pending_) --frame_.col;
      wrap_pending_ = false;
      return;
    case '\t':
      frame_.col = std::min(kCols, (frame_.col - 1) / 8 * 8 + 9);
      wrap_pending_ = false;
      return;
    case 0x07:
      ++bells_;
      return;
    case '\f':
      Erase(1, 1, 0);
      frame_.row = frame_.col = 1;
      wrap_pending_ = false;
      return;
    default:
      if (b >= ' ' && b != 0x7F) Glyph(b);
  }
}

void CallerModel::Glyph(uint8_t ch) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    frame_.col = 1;
    LineFeed();
  }
  frame_.At(frame_.row, frame_.col) = {ch, pen_};
  if (frame_.col < kCols) {
    ++frame_.col;
  } else {
    wrap_pending_ = true;
  }
}

void CallerModel::LineFeed() {
  wrap_pending_ = false;
  if (frame_.row < frame_.rows) {
    ++frame_.row;
    return;
  }
  std::move(frame_.cells.begin() + kCols, frame_.cells.end(), frame_.cells.begin());
  std::fill(frame_.cells.end() - kCols, frame_.cells.end(),
            CallerCell{' ', {pen_.fg, pen_.bg, pen_.bold, false, false}});
  ++scrolls_;
}

// Blanks rows from `row` on (to the last when `to` is 0, else that row alone from column
// `from`), in the colours in force (bold kept: it is the foreground's brightness; blink and
// reverse dropped), as a terminal erasing in the
// colour in force does.
void CallerModel::Erase(int row, int from, int to) {
  const CallerCell blank{' ', {pen_.fg, pen_.bg, pen_.bold, false, false}};
  const int last_row = to == 0 ? frame_.rows : row;
  for (int r = row; r <= last_row; ++r)
    for (int c = r == row ? from : 1; c <= (to == 0 ? kCols : to); ++c) frame_.At(r, c) = blank;
}

int CallerModel::Param(size_t i, int otherwise) const {
  size_t at = 0;
  for (size_t n = 0; n < i; ++n) {
    at = params_.find(';', at);
    if (at == std::string::npos) return otherwise;
    ++at;
  }
  if (at >= params_.size() || params_[at] == ';') return otherwise;
  return std::atoi(params_.c_str() + at);
}

void CallerModel::Sequence(char final) {
  const int rows = frame_.rows;
  int& row = frame_.row;
  int& col = frame_.col;
  const int n = std::max(1, Param(0, 1));
  wrap_pending_ = false;
  switch (final) {
    case 'H':
    case 'f':
      row = std::clamp(Param(0, 1), 1, rows);
      col = std::clamp(Param(1, 1), 1, kCols);
      break;
    case 'A':
      row = std::max(1, row - n);
      break;
    case 'B':
      row = std::min(rows, row + n);
      break;
    case 'C':
      col = std::min(kCols, col + n);
      break;
    case 'D':
      col = std::max(1, col - n);
      break;
    case 'J':
      if (Param(0, 0) == 2) {
        Erase(1, 1, 0);
      } else if (Param(0, 0) == 0) {
        Erase(row, col, kCols);
        if (row < rows) Erase(row + 1, 1, 0);
      } else {
        for (int r = 1; r < row; ++r) Erase(r, 1, kCols);
        Erase(row, 1, col);
      }
      break;
    case 'K': {
      const int mode = Param(0, 0);
      Erase(row, mode == 0 ? col : 1, mode == 1 ? col : kCols);
      break;
    }
    case 'm':
      Sgr();
      break;
    default:
      break;
  }
}

void CallerModel::Sgr() {
  const size_t count = static_cast<size_t>(std::count(params_.begin(), params_.end(), ';')) + 1;
  for (size_t i = 0; i < count; ++i) {
    const int p = Param(i, 0);
    if (p == 0)
      pen_ = {};
    else if (p == 1)
      pen_.bold = true;
    else if (p == 5)
      pen_.blink = true;
    else if (p == 7)
      pen_.reverse = true;
    else if (p == 22)
      pen_.bold = false;
    else if (p == 25)
      pen_.blink = false;
    else if (p == 27)
      pen_.reverse = false;
    else if (p >= 30 && p <= 37)
      pen_.fg = static_cast<uint8_t>(p - 30);
    else if (p == 39)
      pen_.fg = 7;
    else if (p >= 40 && p <= 47)
      pen_.bg = static_cast<uint8_t>(p - 40);
    else if (p == 49)
      pen_.bg = 0;
  }
}

}  // namespace tc
