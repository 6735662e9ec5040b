// Reading an open text: "COMn:" followed by up to four comma-separated fields (rate, parity,
// data bits, stop bits) and then the line options.
#include <string>
#include <vector>

#include "platform/line/link.h"
#include "platform/system/ascii.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

[[noreturn]] void BadOpenText(const std::string& text, const std::string& why) {
  throw PlatformFailure(kBadFileName, "open text \"" + text + "\": " + why);
}

std::vector<std::string> SplitFields(const std::string& s) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    fields.push_back(s.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The line options of the serial driver: CS, DS, CD and OP take an optional number of
// milliseconds, TB and RB a buffer size; the rest stand alone.
bool IsLineOption(const std::string& field) {
  static const char* const kTimed[] = {"CS", "DS", "CD", "OP", "TB", "RB"};
  static const char* const kPlain[] = {"RS", "LF", "ASC", "BIN", "PE"};
  for (const char* word : kPlain)
    if (field == word) return true;
  for (const char* word : kTimed) {
    std::string w = word;
    if (field.compare(0, 2, w) != 0) continue;
    std::string number = field.substr(2);
    if (number.empty() || WholeNumber(number)) return true;
  }
  return false;
}

long ReadRate(const std::string& text, const std::string& field) {
  if (field.empty()) return 0;
  if (!WholeNumber(field) || field.size() > 9) BadOpenText(text, "bad rate");
  long rate = std::stol(field);
  if (rate == 0) BadOpenText(text, "bad rate");
  return rate;
}

char ReadParity(const std::string& text, const std::string& field) {
  if (field.empty()) return 0;
  if (field == "N" || field == "E" || field == "O") return field[0];
  BadOpenText(text, "bad parity");
}

int ReadNumber(const std::string& text, const std::string& field, int low, int high,
               const char* what) {
  if (field.empty()) return 0;
  if (field.size() != 1 || field[0] < '0' + low || field[0] > '0' + high)
    BadOpenText(text, std::string("bad ") + what);
  return field[0] - '0';
}

}  // namespace

const ComPort* ComPortNamed(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  for (const ComPort& port : kComPorts) {
    if (name == port.Name) return &port;
  }
  return nullptr;
}

OpenText ParseOpenText(const std::string& text) {
  std::string upper = UpperCase(text);
  size_t colon = upper.find(':');
  OpenText result;
  result.port = upper.substr(0, colon);
  if (ComPortNamed(result.port) == nullptr) BadOpenText(text, "no such port");
  if (colon == std::string::npos) return result;

  std::vector<std::string> fields = SplitFields(upper.substr(colon + 1));
  // Positional fields end at the first line option.
  size_t n = 0;
  for (; n < fields.size() && n < 4; ++n)
    if (IsLineOption(fields[n])) break;
  if (n > 0) result.rate = ReadRate(text, fields[0]);
  if (n > 1) result.parity = ReadParity(text, fields[1]);
  if (n > 2) result.data_bits = ReadNumber(text, fields[2], 5, 8, "data bits");
  if (n > 3) result.stop_bits = ReadNumber(text, fields[3], 1, 2, "stop bits");
  for (size_t i = n; i < fields.size(); ++i)
    if (!IsLineOption(fields[i])) BadOpenText(text, "bad option \"" + fields[i] + "\"");
  return result;
}

}  // namespace tc
