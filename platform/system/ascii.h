// Small rules of ASCII text that every layer shares: the case of letters and whole numbers.
#pragma once

#include <string>
#include <string_view>

namespace tc {

// `text` with the letters a to z upper-cased; every other byte (CP437 above 127 too) as it is.
std::string UpperCase(std::string_view text);
// Whether `text` is one or more digits 0 to 9, after a leading '-' where `sign` allows one.
bool WholeNumber(std::string_view text, bool sign = false);

}  // namespace tc
