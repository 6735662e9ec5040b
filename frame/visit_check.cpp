// --check: the call read as a visit reads it (ReadCall), then each thing the visit would use,
// one or two lines each, then every problem found and what a visit would do.
#include "frame/visit_check.h"

#include <cmath>

#include "door/text_forms.h"
#include "frame/call_reading.h"
#include "frame/host_format.h"
#include "frame/visit_check_report.h"
#include "platform/files/files.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// A text of a file as the report shows it: control bytes as "?".
std::string Shown(const std::string& text) { return PrintableText(text); }

std::string Number(float value) {
  const float whole = std::round(value);
  return whole == value ? std::to_string(static_cast<long long>(whole)) : WrittenNumber(value);
}

void ReportConfig(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  if (c.CommandTail == kLocalTail) {
    report.Line(std::string("Configuration: ") + kMainConfigFile + " (LOCAL: no other file)");
  } else {
    const std::string& named = c.ConfigFileName.empty() ? c.CommandTail : c.ConfigFileName;
    report.Line(std::string("Configuration: ") + kMainConfigFile +
                (named == kMainConfigFile ? "" : ", then " + named + " for lines 1 to 6"));
  }
  if (!c.ConfigRead) return;
  const DoorConfig& f = r.config;
  const bool follows = UpperCase(f.LockedRate) == "NO";
  report.Line("  1 BBS name: " + Shown(f.BbsName));
  report.Line("  2 sysop's first name: " + Shown(f.SysopFirstName));
  report.Line("  3 sysop's last name: " + Shown(f.SysopLastName));
  if (c.CommandTail != kLocalTail) {
    report.Line("  4 drop file: " + Shown(f.DropFilePath) +
                (c.DropFileArgument.empty() ? "" : " (from --drop-file, in place of line 4)"));
  } else {
    report.Line("  4 drop file: " + Shown(f.DropFilePath) + " (not read in a LOCAL visit)");
  }
  report.Line("  5 locked rate: " + Shown(f.LockedRate) +
              (follows ? " (the port follows the caller's rate)" : " (the port's rate)"));
  report.Line("  6 host version: " + Shown(f.HostVersion));
  report.Line("  7 ANSI bulletin: " + Shown(f.AnsiBulletinPath));
  report.Line("  8 plain bulletin: " + Shown(f.MonoBulletinPath));
}

// The line ends of the drop file's bytes: one kind, or the kinds it mixes.
std::string LineEnds(const std::string& bytes, bool lf_cr) {
  int crlf = 0, lfcr = 0, lf = 0, cr = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i], next = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
    if (c == '\r' && next == '\n') {
      ++crlf;
      ++i;
    } else if (c == '\n' && next == '\r' && lf_cr) {
      ++lfcr;
      ++i;
    } else if (c == '\n') {
      ++lf;
    } else if (c == '\r') {
      ++cr;
    }
  }
  std::vector<std::string> kinds;
  if (crlf) kinds.push_back("CR LF");
  if (lfcr) kinds.push_back("LF CR");
  if (lf) kinds.push_back("LF");
  if (cr) kinds.push_back("CR");
  if (kinds.empty()) return "no line ends";
  if (kinds.size() == 1) return kinds[0] + " line ends";
  std::string mixed = "mixed line ends (";
  for (size_t i = 0; i < kinds.size(); ++i) mixed += (i ? ", " : "") + kinds[i];
  return mixed + ")";
}

std::string Placement(const CallState& c) {
  switch (c.Place) {
    case CallerPlace::kConsole:
      return "local (at the console)";
    case CallerPlace::kStandardIo:
      return "remote on standard input and output (the drop file says local)";
    case CallerPlace::kPort:
    case CallerPlace::kHandle:
      break;
  }
  return "remote";
}

void ReportDropFile(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  if (c.CommandTail == kLocalTail) {
    report.Line("Drop file: none (LOCAL: the caller is SysOp with 999 minutes)");
    return;
  }
  const std::string& path = r.config.DropFilePath;
  const DropFileForm& form = FormOf(c.Format);
  const char* by =
      FormatOfName(path) != DropFormat::kNone ? "by its name" : "by configuration line 6";
  if (!c.DropFileRead) {
    report.Line("Drop file: " + path + ": " +
                (c.Format == DropFormat::kNone ? "no format"
                                               : std::string(form.FileName) + " (" + by + ")") +
                ", not read");
    return;
  }
  std::string ends = "line ends not known";
  try {
    InputFile in = InputFile::Open(path);
    std::string bytes;
    while (!in.AtEnd()) bytes += static_cast<char>(in.Get());
    ends = LineEnds(bytes, c.Format == DropFormat::kDoor32);
  } catch (const PlatformFailure&) {
    // Read once already; gone since.
  }
  report.Line("Drop file: " + path + ": " + form.FileName + " (" + by + "), " + ends + ", " +
              std::to_string(c.DropFileLineCount) + " lines");
  if (c.StartFailure != 0 && c.CallerName.empty()) return;
  const HostConvention& host = ConventionOf(c.HostName);
  std::string minutes = Number(c.MinutesGranted) + " minutes";
  if (host.SecondsPerMinutesUnit != 1) {
    minutes += " (line " + std::to_string(form.MinutesLine) +
               " holds seconds: " + Shown(r.drop[form.MinutesLine]) + ")";
  }
  std::string taken = "  caller " + c.CallerName + ", " + minutes + ", rate " +
                      (c.RateText.empty() ? "none" : c.RateText) + ", " + Placement(c);
  if (form.NodeLine != 0) taken += ", node " + Shown(r.drop[form.NodeLine]);
  report.Line(taken);
  if (form.HostNameLine != 0) {
    report.Line("  host: " + Shown(c.HostName) +
                (*host.Name ? std::string(" (") + host.Name + "'s conventions)" : ""));
  }
}

void ReportProblems(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  if (!c.FormatDisagreement.empty()) {
    report.Problem(c.FormatDisagreement + ": the name wins; set configuration line 6 to " +
                       FormOf(c.Format).HostVersion,
                   false);
  }
  if (c.StartFailure != 0) {
    std::string text = "a visit would end in the error report: " +
                       FailureText(c.StartFailure, c.StartFailureDetail);
    for (const std::string& note : c.StartNotes) text += " (" + note + ")";
    report.Problem(text, true);
  }
}

}  // namespace

int CheckVisit(const std::string& tail, const std::string& as_typed, const std::string& drop_file,
               std::string& text) {
  // First: the descriptors the host handed on, before anything is opened here.
  const InheritedDescriptors inherited;
  CallRecords r;
  ReadCall(r, tail, as_typed, drop_file);
  CheckReport report;
  ReportConfig(report, r);
  if (r.call.ConfigRead) ReportDropFile(report, r);
  ReportProblems(report, r);
  if (r.call.StartFailure == 0) {
    CheckCallersLine(report, r, inherited);
    CheckCallersCharset(report, r, inherited);
    CheckConsole(report, r);
    CheckShell(report, r);
  }
  if (r.call.ConfigRead) CheckGameFiles(report, r);
  if (report.Problems.empty()) {
    report.Line("Problems: none");
  } else {
    report.Line("Problems:");
    for (const std::string& problem : report.Problems) report.Line("  " + problem);
  }
  report.Line(report.Fails ? "A visit would not run as it should: see the problems above."
                           : "A visit would run.");
  text = report.Text;
  return report.Fails ? 1 : 0;
}

}  // namespace tc
