// The drop file the BBS writes for the caller, read line by line by its format's row
// (frame/host_format.h): the reader of that table, and the only code that knows what a column
// means. Lines are used as the file gives them; comparisons are exact, except that the numeric
// lines of the formats that allow it may have blanks around them.
#include "frame/drop_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "door/text_forms.h"
#include "frame/drop_file_rows.h"
#include "frame/host_format.h"
#include "platform/files/files.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"

namespace tc {

using drop_rows::Blank;
using drop_rows::FormOf;
using drop_rows::LineOf;
using drop_rows::Trimmed;

namespace {

constexpr size_t kMostLines = 80;
constexpr char kCR = '\r', kLF = '\n';

// One line, as whole-line input reads it (NUL bytes dropped); with LineEnding::kAlsoLfCr, LF CR
// is one line end as CR LF is. `nul`: set where the line held a NUL byte.
std::string ReadLine(ByteReader& in, LineEnding ends, bool& nul) {
  std::string line;
  while (!in.AtEnd()) {
    const char c = static_cast<char>(in.Get());
    if (c == kCR || c == kLF) {
      const char pair = c == kCR ? kLF : (ends == LineEnding::kAlsoLfCr ? kCR : '\0');
      if (pair != '\0' && !in.AtEnd() && static_cast<char>(in.Peek()) == pair) in.Get();
      break;
    }
    if (c == 0)
      nul = true;
    else
      line += c;
  }
  return line;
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
  const std::string comm = LineOf(r, form, form.CommTypeLine);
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
  std::string port = PrintableText(LineOf(r, form, form.PortLine));
  std::string open = port + ":";
  switch (form.Port) {
    case PortForm::kNone:
      port = "COM1";
      open = "COM1:";
      break;
    case PortForm::kComName:
      break;
    case PortForm::kComNameOrColon:
      // Taken as given with its colon; the colon is added to a bare COM1 to COM4.
      if (!port.ends_with(':') && ComPortNamed(port) != nullptr) port += ":";
      open = port;
      break;
    case PortForm::kNumber:
      if (port.size() == 1 && ComPortNamed("COM" + port) != nullptr) port = "COM" + port;
      open = port + ":";
      break;
  }
  c.Place = CallerPlace::kPort;
  c.PortName = port;
  c.OpenPort = open;
}

bool IsLocalMark(const CallRecords& r, const DropFileForm& form) {
  for (const LocalMark& mark : form.Local) {
    if (mark.Line != 0 && LineOf(r, form, mark.Line) == mark.Text) return true;
  }
  return false;
}

// The caller's name: the alias where the format has one and it is not blank, else the name
// line, joined by a blank to the last-name line where the format splits the name.
std::string NameOf(const CallRecords& r, const DropFileForm& form) {
  if (form.AliasLine != 0 && !Blank(r.drop[form.AliasLine])) return r.drop[form.AliasLine];
  std::string name = r.drop[form.NameLine];
  if (form.LastNameLine != 0 && !Blank(r.drop[form.LastNameLine])) {
    name = Trimmed(name) + " " + Trimmed(r.drop[form.LastNameLine]);
  }
  return name;
}

// A binary drop file is refused, by its name or by a NUL byte, with what to use instead: the
// note for the console, the detail for the report.
[[noreturn]] void RefuseBinary(CallRecords& r, const std::string& what) {
  r.call.StartNotes.push_back(r.config.DropFilePath + ": " + what + ".");
  throw PlatformFailure(kBadFileMode, r.config.DropFilePath + ": " + what);
}

}  // namespace

namespace drop_rows {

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

const DropFileForm& FormOf(CallRecords& r) {
  if (r.call.Format.empty()) ChooseDropFormat(r);
  static const DropFileForm kNoForm = {.Name = ""};
  const DropFileForm* form = FormNamed(r.call.Format);
  return form == nullptr ? kNoForm : *form;
}

}  // namespace drop_rows

void ChooseDropFormat(CallRecords& r) {
  const std::string by_name = FormatOfName(r.config.DropFilePath);
  const std::string by_line = FormatOfHostVersion(r.config.HostVersion);
  r.call.Format = by_name.empty() ? by_line : by_name;
  r.call.FormatDisagreement.clear();
  // Line 6 names only the formats that have a host version; the name decides for all.
  const DropFileForm* named = FormNamed(by_name);
  if (named != nullptr && *named->HostVersion != '\0' && by_line != by_name) {
    r.call.FormatDisagreement = "the drop file's name says " + by_name +
                                ", configuration line 6 says \"" + r.config.HostVersion + "\"";
  }
}

void ReadDropFile(CallRecords& r) {
  const DropFileForm& form = FormOf(r);
  if (form.TextBeside != nullptr) RefuseBinary(r, DescriptionOf(form));
  InputFile in = InputFile::Open(r.config.DropFilePath);
  size_t lines = 0;
  bool nul = false;
  // Lines past the table are read and skipped.
  while (!in.AtEnd()) {
    std::string line = ReadLine(in, form.Ends, nul);
    if (++lines <= kMostLines) r.drop[lines] = std::move(line);
    if (nul) {
      RefuseBinary(r, "a binary file (a NUL byte on line " + std::to_string(lines) + "), but a " +
                          form.Name + " is text");
    }
  }
  r.call.DropFileRead = true;
  r.call.DropFileLineCount = lines;
  if (lines >= form.LeastLines) return;
  r.call.StartNotes.push_back(r.config.DropFilePath + " has " + std::to_string(lines) +
                              " lines: a " + form.Name + " has " + std::to_string(form.LeastLines) +
                              ".");
  throw PlatformFailure(kInputPastEnd, r.config.DropFilePath + ": too few lines for " + form.Name);
}

bool TakeCallerProfile(CallRecords& r) {
  const DropFileForm& form = FormOf(r);
  CallState& c = r.call;
  const HostConvention& host = ConventionOf(LineOf(r, form, form.HostNameLine));
  c.HostName = r.drop[form.HostNameLine];
  // The name reaches screens, files and bulletins only without control bytes, and bounded.
  c.CallerName = PrintableText(NameOf(r, form));
  if (c.CallerName.size() > kLongestCallerName) c.CallerName.resize(kLongestCallerName);
  if (Blank(c.CallerName)) {
    throw PlatformFailure(kNoCallerName, r.config.DropFilePath + ": line " +
                                             std::to_string(form.NameLine) +
                                             " gives no caller's name");
  }
  const float minutes = NumberValue(LineOf(r, form, form.MinutesLine));
  const int per_minute = form.Minutes == TimeUnit::kSeconds ? 60 : host.SecondsPerMinutesUnit;
  c.MinutesGranted =
      per_minute == 1 ? minutes : std::floor(minutes / static_cast<float>(per_minute));
  TakeLineSettings(r);
  if (IsLocalMark(r, form)) return TakeLocal(r, host);
  if (form.RateRequired && c.RateText.empty()) {
    throw PlatformFailure(kBadFileName, r.config.DropFilePath + ": line " +
                                            std::to_string(form.RateLine) + " gives no rate: \"" +
                                            PrintableText(r.drop[form.RateLine]) + "\"");
  }
  if (form.HandleLine != 0) {
    TakeHandle(r, form, host);
  } else {
    TakePort(r, form);
  }
  return true;
}

}  // namespace tc
