// The text forms over arbitrary bytes: whole-line input, item input, number reading and the
// number text of every value read.
#include <cmath>
#include <cstdint>
#include <string>

#include "door/text_forms.h"
#include "platform/system/failure.h"
#include "support/fuzz_files.h"

using tc::fuzz::Require;

namespace {

// Reads the whole input with `read_one` until it fails, which must be the end of the input
// (failure 62), and every read must take at least one byte.
template <typename Read>
void ReadToTheEnd(const std::string& bytes, Read read_one) {
  tc::StringReader in(bytes);
  size_t reads = 0;
  for (;;) {
    try {
      read_one(in);
    } catch (const tc::PlatformFailure& f) {
      Require(f.code() == tc::kInputPastEnd, "reading fails only past the end");
      Require(in.AtEnd(), "reading fails only at the end");
      return;
    }
    Require(++reads <= bytes.size(), "every read takes a byte");
  }
}

// Number reading of `text`, then its number text read back.
void CheckNumber(std::string_view text) {
  const size_t length = tc::NumberLength(text);
  const float value = tc::NumberValue(text);
  Require(length <= text.size(), "a number within its text");
  Require(length > 0 || value == 0, "no number reads as 0");
  Require(std::isfinite(value), "number reading gives a finite value");

  const std::string shown = tc::NumberText(value);
  Require(shown[0] == ' ' || shown[0] == '-', "number text starts with its sign");
  Require(tc::NumberLength(shown) == shown.size(), "number text is all number");
  const float back = tc::NumberValue(shown);
  // Seven significant digits: whole numbers of up to seven digits come back exactly, any other
  // value within half a unit of its seventh digit, and its text is then the same.
  if (value == std::trunc(value) && std::fabs(value) <= 9999999) {
    Require(back == value, "a whole number of up to seven digits comes back exactly");
  }
  const double error = std::fabs(static_cast<double>(back) - value);
  Require(error <= 6e-7 * std::fabs(value) + 1e-44, "number text within seven digits");
  Require(tc::NumberText(back) == shown, "number text reads back to the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  ReadToTheEnd(bytes, [](tc::ByteReader& in) {
    const std::string line = tc::ReadWholeLine(in);
    Require(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
            "a whole line holds no line end and no NUL");
    CheckNumber(line);
  });
  ReadToTheEnd(bytes, [](tc::ByteReader& in) { tc::ReadTextItem(in); });
  ReadToTheEnd(bytes, [](tc::ByteReader& in) {
    CheckNumber(tc::NumberText(tc::NumberValue(tc::ReadNumberItemText(in))));
  });
  bool number = false;
  ReadToTheEnd(bytes, [&number](tc::ByteReader& in) {
    if ((number = !number)) {
      tc::NumberValue(tc::ReadNumberItemText(in));
    } else {
      tc::ReadTextItem(in);
    }
  });
  CheckNumber(bytes);
  return 0;
}
