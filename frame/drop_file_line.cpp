// The rate and framing of the open text, from the lines and codings of the format's row.
#include <cctype>

#include "door/text_forms.h"
#include "frame/drop_file.h"
#include "frame/drop_file_rows.h"

namespace tc {

using drop_rows::FormOf;
using drop_rows::LineOf;
using drop_rows::Trimmed;

namespace {

// A rate of more digits is none an open text can carry.
constexpr size_t kLongestRate = 9;

// A rate as the drop file gives it: a whole number above 0 that an open text can carry; else
// none.
std::string RateAsGiven(const std::string& text) {
  if (!WholeNumber(text, false) || text.size() > kLongestRate) return "";
  return NumberValue(text) > 0 ? text : "";
}

// The rate for the status bar and the open text.
std::string RateTextOf(const CallRecords& r, const DropFileForm& form) {
  const std::string line = LineOf(r, form, form.RateLine);
  switch (form.Rate) {
    case RateCoding::kCode: {
      static constexpr const char* kRates[] = {"2400", "300", "1200", "9600", "19200"};
      const float value = NumberValue(line);
      for (int code = 0; code < 5; ++code) {
        if (value == static_cast<float>(code)) return kRates[code];
      }
      return RateAsGiven(Trimmed(LineOf(r, form, form.RateFallbackLine)));
    }
    case RateCoding::kNumber:
    case RateCoding::kNumberThenFraming: {
      const std::string number =
          form.Rate == RateCoding::kNumber ? line : Trimmed(line.substr(0, line.find(',')));
      const float value = NumberValue(number);
      return value == 0 ? "" : WrittenNumber(value);
    }
    case RateCoding::kWhole:
      // Shown as given; a rate no open text can carry is left out.
      return RateAsGiven(line);
  }
  return "";
}

// The open text's framing from parity, data bits and stop bits; "" where they are none of it.
std::string FramingText(char parity, char bits, char stop) {
  parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
  if (parity != 'N' && parity != 'E' && parity != 'O') return "";
  if (bits < '5' || bits > '8' || (stop != '1' && stop != '2')) return "";
  return std::string(",") + parity + "," + bits + "," + stop + ",CS,DS,CD";
}

std::string LineParamsOf(const CallRecords& r, const DropFileForm& form) {
  const std::string line = form.FramingLine == 0 ? "" : Trimmed(r.drop[form.FramingLine]);
  switch (form.Framing) {
    case FramingCoding::kNone:
      return "";
    case FramingCoding::kEightNOne:
      return FramingText('N', '8', '1');
    case FramingCoding::kLetters:
      return line.size() == 3 ? FramingText(line[1], line[0], line[2]) : "";
    case FramingCoding::kAfterRate: {
      const size_t comma = line.find(',');
      const std::string rest = comma == std::string::npos ? "" : line.substr(comma + 1);
      return rest.size() == 5 && rest[1] == ',' && rest[3] == ','
                 ? FramingText(rest[0], rest[2], rest[4])
                 : "";
    }
    case FramingCoding::kFirstCharacter:
    case FramingCoding::kWholeLine:
      break;
  }
  std::string framing = r.drop[form.FramingLine];
  if (form.Framing == FramingCoding::kFirstCharacter) framing = framing.substr(0, 1);
  if (framing == "7") return FramingText('E', '7', '1');
  if (framing == "8") return FramingText('N', '8', '1');
  return "";
}

}  // namespace

void TakeLineSettings(CallRecords& r) {
  const DropFileForm& form = FormOf(r);
  r.call.RateText = RateTextOf(r, form);
  r.call.LineParams = LineParamsOf(r, form);
}

}  // namespace tc
