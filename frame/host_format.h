// The drop-file formats and the hosts' own conventions, each one row of a table whose columns
// have names: which names mean a format, how its lines end and how many it has at least, which
// lines hold the caller's name, the minutes, the rate, the port, the local marker and the
// framing, and how each is written; and, for the hosts that write DOOR32.SYS their own way,
// where their caller is and what their line carries. A new format or host convention is one row
// here; the drop file is read by these rows (frame/drop_file.h) and the rest of the door asks
// CallState.
#pragma once

#include <string>
#include <vector>

#include "door/visit.h"

namespace tc {

enum class LineEnding {
  kCrLfLfOrCr,  // CR LF, LF or CR ends a line
  kAlsoLfCr,    // LF CR is one line end as well, as CR LF is
};

enum class TimeUnit { kMinutes, kSeconds };

enum class RateCoding {
  kCode,               // a code of the door's rate table, else the fallback line's own number
  kNumber,             // the rate itself, read as a number (0 or none: no rate)
  kWhole,              // the rate itself, shown as given where it is a whole number
  kNumberThenFraming,  // "38400 BAUD,N,8,1": the number, then the framing after the comma
};

enum class PortForm {
  kNone,            // no port line: COM1, unless the handle is the caller's line
  kComName,         // "COM1": the open text adds the colon
  kComNameOrColon,  // "COM1:", or "COM1" to which the colon is added
  kNumber,          // "1" for COM1
};

enum class FramingCoding {
  kNone,            // none: the line keeps the framing the host gave it
  kFirstCharacter,  // "7" or "8" as the line's first character (7E1, 8N1)
  kWholeLine,       // "7" or "8" as the whole line
  kLetters,         // "8N1": data bits, parity, stop bits
  kAfterRate,       // "N,8,1" after the rate and a comma: parity, data bits, stop bits
  kEightNOne,       // the format writes none: 8N1
};

// A line that marks a local visit where it holds `Text` exactly.
struct LocalMark {
  int Line = 0;  // 0: unused
  const char* Text = "";
};

struct DropFileForm {
  const char* Name;              // as the door names the format ("DORINFO1.DEF")
  const char* Patterns[3] = {};  // the file names that mean it, in any case (fnmatch)
  const char* HostVersion = "";  // configuration line 6 ("": line 6 never names it)
  LineEnding Ends = LineEnding::kCrLfLfOrCr;
  size_t LeastLines = 0;  // a shorter file is error 62 (0: any length)
  int NameLine = 0;
  int LastNameLine = 0;  // joined to the name line by a blank (0: none)
  int AliasLine = 0;     // taken in place of the name where not blank (0: none)
  int MinutesLine = 0;
  TimeUnit Minutes = TimeUnit::kMinutes;
  int RateLine = 0;
  RateCoding Rate = RateCoding::kNumber;
  int RateFallbackLine = 0;   // kCode: the rate itself where the code is none of the table's
  bool RateRequired = false;  // a remote call whose rate line gives no rate is error 64
  int PortLine = 0;
  PortForm Port = PortForm::kNone;
  LocalMark Local[2] = {};
  int FramingLine = 0;
  FramingCoding Framing = FramingCoding::kNone;
  int CommTypeLine = 0;              // DOOR32.SYS: 0 local, 1 serial, 2 telnet (0: none)
  int HandleLine = 0;                // the caller's descriptor (0: none)
  int HostNameLine = 0;              // the host's name and version (0: none)
  int NodeLine = 0;                  // the node's number, shown by --check only (0: none)
  bool BlanksAroundNumbers = false;  // blanks around the numeric lines are ignored
  const char* TextBeside = nullptr;  // a binary file: the text file the host writes beside it
};

// A host that writes DOOR32.SYS its own way, known by the first word of line 4.
struct HostConvention {
  const char* Name;           // compared in any case; "" for every other host
  bool LocalOnStandardIo;     // comm type 0: the caller is on standard input and output
  bool RawSocket;             // comm type 2: the host has decoded telnet on its socket
  int SecondsPerMinutesUnit;  // 60 where the minutes line counts seconds, else 1
};

// The row a format's name (DropFileForm::Name) names; nullptr for "" and every other text.
const DropFileForm* FormNamed(const std::string& format);
// The format a drop file's name means (its folders left out; in any case); "" for none.
std::string FormatOfName(const std::string& path);
// The format a host version means; "" for an unknown one.
std::string FormatOfHostVersion(const std::string& host_version);
// The host versions configuration line 6 may name, in the table's order ("2", "3", "32").
std::vector<std::string> HostVersions();
// Those versions as a sentence says them: "2, 3 or 32".
std::string HostVersionsText();
// The format as --check and a refusal name it: its name; for a binary file, that it is binary
// and the text file the host writes beside it.
std::string DescriptionOf(const DropFileForm& form);
// Every row, in the table's order (the docs and tests list them).
std::vector<const DropFileForm*> DropFileForms();
// The row of the host DOOR32.SYS line 4 names; the row of every other host where none matches.
const HostConvention& ConventionOf(const std::string& host_line);

}  // namespace tc
