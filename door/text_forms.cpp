#include "door/text_forms.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/system/failure.h"

namespace tc {

namespace {

constexpr uint8_t kCR = 13, kLF = 10;

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The failure names the file where there is one.
[[noreturn]] void ThrowPastEnd(const ByteReader& in) {
  const std::string name = in.Name();
  throw PlatformFailure(kInputPastEnd, (name.empty() ? "the input" : name) + ": ends too early");
}

void SkipLeading(ByteReader& in) {
  while (!in.AtEnd() && (in.Peek() == ' ' || in.Peek() == '\t' || in.Peek() == kLF)) in.Get();
}

// Takes a line end (CR, CR LF or a bare LF) when one is next.
bool TakeLineEnd(ByteReader& in) {
  if (in.AtEnd()) return false;
  if (in.Peek() == kLF) {
    in.Get();
    return true;
  }
  if (in.Peek() != kCR) return false;
  in.Get();
  if (!in.AtEnd() && in.Peek() == kLF) in.Get();
  return true;
}

// After an item: blanks skipped, then a comma or a line end taken.
void TakeItemEnd(ByteReader& in) {
  while (!in.AtEnd() && (in.Peek() == ' ' || in.Peek() == '\t')) in.Get();
  if (!in.AtEnd() && in.Peek() == ',') {
    in.Get();
    return;
  }
  TakeLineEnd(in);
}

}  // namespace

std::string NumberText(float value) {
  if (value == 0 || std::isnan(value)) return " 0";
  std::string out = value < 0 ? "-" : " ";
  double a = std::fabs(static_cast<double>(value));
  if (std::isinf(a)) a = FLT_MAX;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", a);  // d.dddddde+XX: 7 significant digits
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 6);
  const int x = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int e = x - (n - 1);  // value = digits x 10^e
  if (e >= -7 && e <= 7 && n + e <= 7) {
    if (e >= 0) return out + digits + std::string(static_cast<size_t>(e), '0');
    const int whole = n + e;
    if (whole <= 0) return out + "." + std::string(static_cast<size_t>(-whole), '0') + digits;
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
  }
  out += digits[0];
  if (n > 1) out += "." + digits.substr(1);
  std::snprintf(buf, sizeof buf, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
  return out + buf;
}

std::string PrintedNumber(float value) { return NumberText(value) + " "; }

std::string WrittenNumber(float value) {
  std::string t = NumberText(value);
  return t[0] == ' ' ? t.substr(1) : t;
}

std::string WrittenText(std::string_view text) { return "\"" + std::string(text) + "\""; }

size_t NumberLength(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && IsLeadingSpace(t[i])) ++i;
  if (i + 1 < t.size() && t[i] == '&') {
    const char kind = static_cast<char>(t[i + 1] & ~0x20);
    size_t j = i + 2;
    if (kind == 'H') {
      while (j < t.size() && std::isxdigit(static_cast<unsigned char>(t[j]))) ++j;
    } else if (kind == 'O') {
      while (j < t.size() && t[j] >= '0' && t[j] <= '7') ++j;
    }
    return j > i + 2 ? j : 0;
  }
  size_t j = i;
  if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
  size_t mantissa = 0;
  while (j < t.size() && IsDigit(t[j])) ++j, ++mantissa;
  if (j < t.size() && t[j] == '.') {
    ++j;
    while (j < t.size() && IsDigit(t[j])) ++j, ++mantissa;
  }
  if (mantissa == 0) return 0;
  if (j < t.size() && (t[j] == 'E' || t[j] == 'e' || t[j] == 'D' || t[j] == 'd')) {
    size_t k = j + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (k < t.size() && IsDigit(t[k])) {
      while (k < t.size() && IsDigit(t[k])) ++k;
      j = k;
    }
  }
  return j;
}

namespace {

// The value number reading gives, before it is made single-precision.
double ReadingValue(std::string_view text) {
  const size_t len = NumberLength(text);
  if (len == 0) return 0;
  size_t i = 0;
  while (IsLeadingSpace(text[i])) ++i;
  if (text[i] == '&') {
    const int base = (text[i + 1] & ~0x20) == 'H' ? 16 : 8;
    double value = 0;
    for (size_t j = i + 2; j < len; ++j) {
      const char c = text[j];
      const int d = IsDigit(c) ? c - '0' : (c & ~0x20) - 'A' + 10;
      value = value * base + d;
    }
    return value;
  }
  std::string number(text.substr(i, len - i));
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

float NumberValue(std::string_view text) {
  double value = ReadingValue(text);
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) value = value < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(value);
}

bool NumberKeptExactly(std::string_view text) {
  // The single-precision value, written in the file's form and read back, must be the very
  // value the text gives: 16777217 becomes 16777216, 12345678 is written as 1.234568E+07.
  return ReadingValue(WrittenNumber(NumberValue(text))) == ReadingValue(text);
}

std::string ListText(const std::vector<std::string>& texts) {
  std::string text;
  for (size_t i = 0; i < texts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == texts.size() ? " or " : ", ") + texts[i];
  }
  return text;
}

std::string ReadWholeLine(ByteReader& in) {
  if (in.AtEnd()) ThrowPastEnd(in);
  std::string line;
  while (!in.AtEnd()) {
    const uint8_t c = in.Peek();
    if (c == kCR || c == kLF) {
      TakeLineEnd(in);
      break;
    }
    in.Get();
    if (c != 0) line += static_cast<char>(c);
  }
  return line;
}

std::string ReadTextItem(ByteReader& in) {
  SkipLeading(in);
  if (in.AtEnd()) ThrowPastEnd(in);
  std::string item;
  if (in.Peek() == '"') {
    in.Get();
    while (!in.AtEnd() && in.Peek() != '"') item += static_cast<char>(in.Get());
    if (!in.AtEnd()) in.Get();
    TakeItemEnd(in);
    return item;
  }
  while (!in.AtEnd() && in.Peek() != ',' && in.Peek() != kCR && in.Peek() != kLF) {
    item += static_cast<char>(in.Get());
  }
  while (!item.empty() && item.back() == ' ') item.pop_back();
  if (!in.AtEnd() && in.Peek() == ',') {
    in.Get();
  } else {
    TakeLineEnd(in);
  }
  return item;
}

std::string ReadNumberItemText(ByteReader& in) {
  SkipLeading(in);
  if (in.AtEnd()) ThrowPastEnd(in);
  std::string item;
  while (!in.AtEnd() && in.Peek() != ',' && in.Peek() != ' ' && in.Peek() != kCR &&
         in.Peek() != kLF) {
    item += static_cast<char>(in.Get());
  }
  TakeItemEnd(in);
  return item;
}

std::string CommandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

std::string CommandTail(int argc, const char* const* argv) {
  return UpperCase(CommandLineText(argc, argv));
}

long SecondsOfTimeText(const std::string& time) {
  if (time.size() < 8) return 0;
  auto field = [&](size_t pos) { return std::strtol(time.substr(pos, 2).c_str(), nullptr, 10); };
  return field(0) * 3600 + field(3) * 60 + field(6);
}

}  // namespace tc
