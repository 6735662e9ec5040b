// The UTF-8 decoder over the bytes a caller's terminal sends: the same result whether the bytes
// come at once or split anywhere, never more bytes out than in, ASCII through as it is, and the
// door's own CP437 sent as UTF-8 decoded back unchanged.
#include <cstdint>
#include <string>

#include "door/caller_charset.h"
#include "support/fuzz_files.h"

using tc::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  tc::Utf8Decoder whole;
  std::string out;
  for (char c : bytes) whole.Take(static_cast<uint8_t>(c), out);
  Require(out.size() <= bytes.size(), "no more bytes out than in");

  // Split at the first byte's value: one decoder carried across two reads is the same.
  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  tc::Utf8Decoder split;
  std::string first, second;
  for (size_t i = 0; i < cut; ++i) split.Take(data[i], first);
  for (size_t i = cut; i < size; ++i) split.Take(data[i], second);
  Require(first + second == out, "a sequence split between reads decodes the same");

  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) Require(out == bytes, "ASCII passes as it is");

  tc::Utf8Decoder back;
  std::string decoded;
  for (char c : tc::Cp437AsUtf8(bytes)) back.Take(static_cast<uint8_t>(c), decoded);
  Require(!back.Pending(), "the door's UTF-8 ends every sequence it begins");
  Require(decoded == bytes, "the door's bytes as UTF-8 decode back unchanged");
  return 0;
}
