// The tables of drop-file formats and host conventions.
#include "frame/host_format.h"

#include <fnmatch.h>

#include "door/text_forms.h"

namespace tc {

namespace {

using F = FramingCoding;
using P = PortForm;
using R = RateCoding;

const DropFileForm kForms[] = {
    // 1 the name, 2 the rate code, 5 minutes, 27 the framing, 28 "LOCAL" or "REMOTE", 29 the
    // port, 31 the rate itself (on the hosts that write one).
    {.Name = "CALLINFO.BBS",
     .Patterns = {"CALLINFO.BBS"},
     .HostVersion = "2",
     .NameLine = 1,
     .MinutesLine = 5,
     .RateLine = 2,
     .Rate = R::kCode,
     .RateFallbackLine = 31,
     .PortLine = 29,
     .Port = P::kComName,
     .Local = {{28, "LOCAL"}},
     .FramingLine = 27,
     .Framing = F::kFirstCharacter},
    // 1 the port ("COM0:" local), 2 the rate, 3 the framing, 4 the node, 10 the name, 19
    // minutes.
    {.Name = "DOOR.SYS",
     .Patterns = {"DOOR.SYS"},
     .HostVersion = "3",
     .NameLine = 10,
     .MinutesLine = 19,
     .RateLine = 2,
     .Rate = R::kNumber,
     .PortLine = 1,
     .Port = P::kComNameOrColon,
     .Local = {{1, "COM0:"}, {1, "COM0"}},
     .FramingLine = 3,
     .Framing = F::kWholeLine,
     .NodeLine = 4},
    // 1 the comm type (0 local, 1 serial, 2 telnet), 2 the handle, 3 the rate, 4 the host, 6
    // the real name, 7 the alias, 9 minutes, 11 the node.
    {.Name = "DOOR32.SYS",
     .Patterns = {"DOOR32.SYS"},
     .HostVersion = "32",
     .Ends = LineEnding::kAlsoLfCr,
     .LeastLines = 11,
     .NameLine = 6,
     .AliasLine = 7,
     .MinutesLine = 9,
     .RateLine = 3,
     .Rate = R::kWhole,
     .Local = {{1, "0"}},
     .CommTypeLine = 1,
     .HandleLine = 2,
     .HostNameLine = 4,
     .NodeLine = 11,
     .BlanksAroundNumbers = true},
    // WWIV's, written by Synchronet too: 2 the name, 15 remote (1) or local (0), 16 seconds
    // left (WWIV: "   14337.00"), 20 the rate (WWIV: "KB" when local), 21 the port's number,
    // 30 the framing ("8N1").
    {.Name = "CHAIN.TXT",
     .Patterns = {"CHAIN.TXT"},
     .LeastLines = 30,
     .NameLine = 2,
     .MinutesLine = 16,
     .Minutes = TimeUnit::kSeconds,
     .RateLine = 20,
     .Rate = R::kNumber,
     .RateRequired = true,
     .PortLine = 21,
     .Port = P::kNumber,
     .Local = {{15, "0"}},
     .FramingLine = 30,
     .Framing = F::kLetters,
     .BlanksAroundNumbers = true},
    // RBBS's, written by Synchronet, WWIV, ENiGMA and Mystic: 4 the port ("COM0" local), 5 the
    // rate and framing ("38400 BAUD,N,8,1"), 7 and 8 the first and last name, 12 minutes.
    {.Name = "DORINFOn.DEF",
     .Patterns = {"DORINFO[1-9].DEF", "DORINFO.DEF"},
     .LeastLines = 12,
     .NameLine = 7,
     .LastNameLine = 8,
     .MinutesLine = 12,
     .RateLine = 5,
     .Rate = R::kNumberThenFraming,
     .RateRequired = true,
     .PortLine = 4,
     .Port = P::kComNameOrColon,
     .Local = {{4, "COM0"}, {4, "COM0:"}},
     .FramingLine = 5,
     .Framing = F::kAfterRate,
     .BlanksAroundNumbers = true},
    // Spitfire's: 2 the name, 5 the rate, 6 the port's number (0 local), 7 minutes.
    {.Name = "SFDOORS.DAT",
     .Patterns = {"SFDOORS.DAT"},
     .LeastLines = 7,
     .NameLine = 2,
     .MinutesLine = 7,
     .RateLine = 5,
     .Rate = R::kNumber,
     .RateRequired = true,
     .PortLine = 6,
     .Port = P::kNumber,
     .Local = {{6, "0"}},
     .Framing = F::kEightNOne,
     .BlanksAroundNumbers = true},
    // Solar Realms': 1 the name, 5 the rate, 6 the port's number (0 local), 7 minutes.
    {.Name = "DOORFILE.SR",
     .Patterns = {"DOORFILE.SR"},
     .LeastLines = 7,
     .NameLine = 1,
     .MinutesLine = 7,
     .RateLine = 5,
     .Rate = R::kNumber,
     .RateRequired = true,
     .PortLine = 6,
     .Port = P::kNumber,
     .Local = {{6, "0"}},
     .Framing = F::kEightNOne,
     .BlanksAroundNumbers = true},
    // TriBBS's: 2 the name, 7 minutes, 11 the node, 12 the port's number, 13 the rate (0 local).
    {.Name = "TRIBBS.SYS",
     .Patterns = {"TRIBBS.SYS"},
     .LeastLines = 13,
     .NameLine = 2,
     .MinutesLine = 7,
     .RateLine = 13,
     .Rate = R::kNumber,
     .RateRequired = true,
     .PortLine = 12,
     .Port = P::kNumber,
     .Local = {{12, "0"}, {13, "0"}},
     .Framing = F::kEightNOne,
     .NodeLine = 11,
     .BlanksAroundNumbers = true},
    // Binary files: the door reads the text file the host writes beside each.
    {.Name = "EXITINFO.BBS", .Patterns = {"EXITINFO.BBS"}, .TextBeside = "DORINFO1.DEF"},
    {.Name = "PCBOARD.SYS", .Patterns = {"PCBOARD.SYS"}, .TextBeside = "DOOR.SYS"},
    {.Name = "USERS.SYS", .Patterns = {"USERS.SYS"}, .TextBeside = "DOOR.SYS"},
};

constexpr HostConvention kOtherHost = {"", false, false, 1};
constexpr HostConvention kConventions[] = {
    // Standard I/O doors get comm type 0 and handle -1; socket doors a socket pair on which
    // Synchronet has decoded telnet and escapes 255 itself.
    {"Synchronet", true, true, 1},
    // Comm type 0 for every caller, and their own socket to the caller as the handle.
    {"Envy", true, false, 1},
    // As Envy, and the time left in seconds.
    {"WWIV", true, false, 60},
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NameMeans(const std::string& name, const DropFileForm& form) {
  for (const char* pattern : form.Patterns) {
    if (pattern != nullptr && ::fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

}  // namespace

const DropFileForm* FormNamed(const std::string& format) {
  for (const DropFileForm& form : kForms) {
    if (format == form.Name) return &form;
  }
  return nullptr;
}

std::string FormatOfName(const std::string& path) {
  const std::string name = BaseName(path);
  for (const DropFileForm& form : kForms) {
    if (NameMeans(name, form)) return form.Name;
  }
  return "";
}

std::string FormatOfHostVersion(const std::string& host_version) {
  for (const DropFileForm& form : kForms) {
    if (*form.HostVersion != '\0' && host_version == form.HostVersion) return form.Name;
  }
  return "";
}

std::vector<std::string> HostVersions() {
  std::vector<std::string> versions;
  for (const DropFileForm& form : kForms) {
    if (*form.HostVersion != '\0') versions.push_back(form.HostVersion);
  }
  return versions;
}

std::string HostVersionsText() { return ListText(HostVersions()); }

std::string DescriptionOf(const DropFileForm& form) {
  if (form.TextBeside == nullptr) return form.Name;
  return std::string(form.Name) + " is a binary drop file: the door reads " + form.TextBeside +
         ", the text file the host writes beside it";
}

std::vector<const DropFileForm*> DropFileForms() {
  std::vector<const DropFileForm*> forms;
  for (const DropFileForm& form : kForms) forms.push_back(&form);
  return forms;
}

const HostConvention& ConventionOf(const std::string& host_line) {
  const size_t first = host_line.find_first_not_of(' ');
  if (first == std::string::npos) return kOtherHost;
  const size_t end = host_line.find(' ', first);
  const std::string word = UpperCase(host_line.substr(first, end - first));
  for (const HostConvention& host : kConventions) {
    if (word == UpperCase(host.Name)) return host;
  }
  return kOtherHost;
}

}  // namespace tc
