// Code-page-437 line art and the panel's place, shared by the game's screens, the log header and the bulletins.
#pragma once

#include <string>
#include <vector>

namespace tc {

// `count` bytes of code `code`.
inline std::string Codes(unsigned char code, int count = 1) {
  return std::string(count, static_cast<char>(code));
}

// The panel inside the game's frames where notices, help pages and the win are written: its
// first column and its width.
inline constexpr int kPanelColumn = 20, kPanelWidth = 37;

// A line from `left` over `count` of `fill` to `right`.
inline std::string Rule(unsigned char left, unsigned char fill, int count, unsigned char right) {
  return Codes(left) + Codes(fill, count) + Codes(right);
}

// The five 79-character lines of the shaded banner that heads the log and the plain bulletin,
// with `title` (25 characters) between the shades of its middle line.
std::vector<std::string> ShadedBanner(const std::string& title);

}  // namespace tc
