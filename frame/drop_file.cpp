// The drop file the BBS writes for the caller, read line by line by its format's row
// (frame/host_format.h). Lines are used as the file gives them; comparisons are exact, except
// that the numeric lines of DOOR32.SYS may have blanks around them.
#include "frame/drop_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "door/text_forms.h"
#include "frame/host_format.h"
#include "platform/files/files.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

constexpr size_t kMostLines = 80;
constexpr char kCR = '\r', kLF = '\n';
// A rate of more digits is none an open text can carry.
constexpr size_t kLongestRate = 9;

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A line of `form` as the door reads it: blanks around it dropped where the format allows.
std::string LineOf(const CallRecords& r, const DropFileForm& form, int line) {
  if (line == 0) return "";
  return form.BlanksAroundNumbers ? Trimmed(r.drop[line]) : r.drop[line];
}

// One line; `lf_cr`: LF CR is one line end, as CR LF is.
std::string ReadLine(ByteReader& in, bool lf_cr) {
  if (!lf_cr) return ReadWholeLine(in);
  std::string line;
  while (!in.AtEnd()) {
    const char c = static_cast<char>(in.Get());
    if (c == kCR || c == kLF) {
      const char pair = c == kCR ? kLF : kCR;
      if (!in.AtEnd() && static_cast<char>(in.Peek()) == pair) in.Get();
      break;
    }
    if (c != 0) line += c;
  }
  return line;
}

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
    case RateCoding::kNumber: {
      const float value = NumberValue(line);
      return value == 0 ? "" : WrittenNumber(value);
    }
    case RateCoding::kWhole:
      // Shown as given; a rate no open text can carry is left out.
      return RateAsGiven(line);
  }
  return "";
}

std::string LineParamsOf(const CallRecords& r, const DropFileForm& form) {
  if (form.Framing == FramingCoding::kNone) return "";
  std::string framing = r.drop[form.FramingLine];
  if (form.Framing == FramingCoding::kFirstCharacter) framing = framing.substr(0, 1);
  if (framing == "7") return ",E,7,1,CS,DS,CD";
  if (framing == "8") return ",N,8,1,CS,DS,CD";
  return "";
}

// A visit the drop file marks local: at the console, unless TUMBLECREST_COM0 or the host's
// convention puts the caller on standard input and output.
bool TakeLocal(CallRecords& r, const HostConvention& host) {
  CallState& c = r.call;
  std::string line = SettingValue(r.settings, SettingId::kCom0);
  if (line.empty() && host.LocalOnStandardIo) line = "stdio";
  if (line.empty()) {
    c.IsLocal = 1;
    c.LinkLabel = "Local";
    c.Place = CallerPlace::kConsole;
    return false;
  }
  c.Place = CallerPlace::kStandardIo;
  c.StandardIoLine = line;
  c.PortName = "COM1";
  c.OpenPort = "COM1:";
  return true;
}

// DOOR32.SYS comm type 1 or 2: the caller's line is the handle when it is a descriptor the door
// inherited, else port COM1 through the port map.
void TakeHandle(CallRecords& r, const DropFileForm& form, const HostConvention& host) {
  CallState& c = r.call;
  const std::string comm = LineOf(r, form, form.LocalLine);
  if (comm != "1" && comm != "2") {
    throw PlatformFailure(kBadCommType, r.config.DropFilePath + ": comm type \"" +
                                            PrintableText(comm) + "\" is none of 0, 1 and 2");
  }
  const std::string handle = LineOf(r, form, form.HandleLine);
  errno = 0;
  const bool whole = WholeNumber(handle, true);
  const long number = whole ? std::strtol(handle.c_str(), nullptr, 10) : 0;
  if (!whole || errno != 0) {
    throw PlatformFailure(kHandleNotANumber, r.config.DropFilePath + ": handle \"" +
                                                 PrintableText(r.drop[form.HandleLine]) +
                                                 "\" is not a whole number");
  }
  const std::string& socket = SettingValue(r.settings, SettingId::kSocket);
  c.Place = CallerPlace::kHandle;
  c.PortName = "COM1";
  c.OpenPort = "COM1:";
  c.SerialHandle = comm == "1";
  c.LineHandle = number;
  c.RawSocket = socket.empty() ? host.RawSocket : socket == "raw";
}

void TakePort(CallRecords& r, const DropFileForm& form) {
  CallState& c = r.call;
  // Without control bytes, as every text of the drop file the door shows: the port name is
  // quoted in --check and in a failure to open it.
  std::string port = PrintableText(r.drop[form.PortLine]);
  // DOOR.SYS may name its port without the colon.
  if (form.Format == DropFormat::kDoorSys && port.size() == 4 && port.rfind("COM", 0) == 0 &&
      port[3] >= '1' && port[3] <= '4')
    port += ":";
  c.Place = CallerPlace::kPort;
  c.PortName = port;
  c.OpenPort = form.Format == DropFormat::kDoorSys ? port : port + ":";
}

bool IsLocalMark(const std::string& text, const DropFileForm& form) {
  for (const char* mark : form.LocalMarks) {
    if (mark != nullptr && text == mark) return true;
  }
  return false;
}

}  // namespace

void ChooseDropFormat(CallRecords& r) {
  const DropFormat by_name = FormatOfName(r.config.DropFilePath);
  const DropFormat by_line = FormatOfHostVersion(r.config.HostVersion);
  r.call.Format = by_name == DropFormat::kNone ? by_line : by_name;
  r.call.FormatDisagreement.clear();
  if (by_name != DropFormat::kNone && by_line != by_name) {
    r.call.FormatDisagreement = std::string("the drop file's name says ") +
                                FormOf(by_name).FileName + ", configuration line 6 says \"" +
                                r.config.HostVersion + "\"";
  }
}

void ReadDropFile(CallRecords& r) {
  if (r.call.Format == DropFormat::kNone) ChooseDropFormat(r);
  const DropFileForm& form = FormOf(r.call.Format);
  const bool door32 = r.call.Format == DropFormat::kDoor32;
  InputFile in = InputFile::Open(r.config.DropFilePath);
  size_t lines = 0;
  // Lines past the table are read and skipped.
  while (!in.AtEnd()) {
    std::string line = ReadLine(in, door32);
    if (++lines <= kMostLines) r.drop[lines] = std::move(line);
  }
  r.call.DropFileRead = true;
  r.call.DropFileLineCount = lines;
  if (lines >= form.LeastLines || !door32) return;
  r.call.StartNotes.push_back(r.config.DropFilePath + " has " + std::to_string(lines) +
                              " lines: a DOOR32.SYS has 11.");
  throw PlatformFailure(kInputPastEnd, r.config.DropFilePath + ": too few lines for DOOR32.SYS");
}

void TakeLineSettings(CallRecords& r) {
  if (r.call.Format == DropFormat::kNone) ChooseDropFormat(r);
  const DropFileForm& form = FormOf(r.call.Format);
  r.call.RateText = RateTextOf(r, form);
  r.call.LineParams = LineParamsOf(r, form);
}

bool TakeCallerProfile(CallRecords& r) {
  if (r.call.Format == DropFormat::kNone) ChooseDropFormat(r);
  const DropFileForm& form = FormOf(r.call.Format);
  CallState& c = r.call;
  const HostConvention& host = ConventionOf(LineOf(r, form, form.HostNameLine));
  c.HostName = r.drop[form.HostNameLine];
  const bool alias = form.AliasLine != 0 && !Blank(r.drop[form.AliasLine]);
  // The name reaches screens, files and bulletins only without control bytes, and bounded.
  c.CallerName = PrintableText(r.drop[alias ? form.AliasLine : form.NameLine]);
  if (c.CallerName.size() > kLongestCallerName) c.CallerName.resize(kLongestCallerName);
  if (Blank(c.CallerName)) {
    throw PlatformFailure(kNoCallerName, r.config.DropFilePath + ": line " +
                                             std::to_string(form.NameLine) +
                                             " gives no caller's name");
  }
  const float minutes = NumberValue(LineOf(r, form, form.MinutesLine));
  c.MinutesGranted = host.SecondsPerMinutesUnit == 1
                         ? minutes
                         : std::floor(minutes / static_cast<float>(host.SecondsPerMinutesUnit));
  TakeLineSettings(r);
  if (IsLocalMark(LineOf(r, form, form.LocalLine), form)) return TakeLocal(r, host);
  if (form.HandleLine != 0) {
    TakeHandle(r, form, host);
  } else {
    TakePort(r, form);
  }
  return true;
}

}  // namespace tc
