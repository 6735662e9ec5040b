// How often a text occurs in what the door sent or wrote.
#pragma once

#include <string>

namespace tc::test {

// How often `part` occurs in `text`, overlapping occurrences included.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace tc::test
