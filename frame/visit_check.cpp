// --check: the call read as a visit reads it (ReadCall), then each thing the visit would use,
// one or two lines each, then every problem found and what a visit would do.
#include "frame/visit_check.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "door/serial_link.h"
#include "door/text_forms.h"
#include "frame/call_reading.h"
#include "frame/host_format.h"
#include "frame/visit_check_report.h"
#include "platform/files/files.h"
#include "platform/system/clock.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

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
                (named == kMainConfigFile ? "" : ", then " + Shown(named) + " for lines 1 to 6"));
  }
  if (!c.ConfigRead) return;
  const DoorConfig& f = r.config;
  const bool follows = !RateIsLocked(f);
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

// Seconds of the local calendar for a date "mm-dd-yyyy" and a time "hh:mm:ss".
long long LocalSeconds(const std::string& date, const std::string& time) {
  const int h = std::atoi(time.substr(0, 2).c_str()), m = std::atoi(time.substr(3, 2).c_str()),
            sec = std::atoi(time.substr(6, 2).c_str());
  return static_cast<long long>(DayNumber(date)) * 86400 + h * 3600 + m * 60 + sec;
}

std::string Count(long long n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// "written 3 days ago", from the file's time of change and the platform's clock; a file older
// than a day is a problem: a host writes the drop file anew for every call.
std::string DropFileAge(CheckReport& report, const std::string& path) {
  struct stat st {};
  struct tm written {};
  if (::stat(path.c_str(), &st) != 0 || ::localtime_r(&st.st_mtime, &written) == nullptr)
    return "written at a time not known";
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &written);
  std::strftime(time, sizeof time, "%H:%M:%S", &written);
  SystemClock clock;
  const ClockReading now = clock.Now();
  const long long age = LocalSeconds(now.date, now.time) - LocalSeconds(date, time);
  if (age < 0) return "written " + Count(-age, "second") + " after the door's clock's time";
  constexpr long long kDay = 86400;
  const std::string text = age < 60     ? "written " + Count(age, "second") + " ago"
                           : age < 3600 ? "written " + Count(age / 60, "minute") + " ago"
                           : age < kDay ? "written " + Count(age / 3600, "hour") + " ago"
                                        : "written " + Count(age / kDay, "day") + " ago";
  if (age > kDay) {
    report.Problem("the drop file was " + text +
                       ": it is probably not this caller's (the host writes it anew for every "
                       "call); see where the host writes it",
                   false);
  }
  return text;
}

// "by its name" or "by configuration line 6", with the note where the two disagree.
std::string FormatSource(const CallRecords& r) {
  return !FormatOfName(r.config.DropFilePath).empty() ? "by its name" : "by configuration line 6";
}

void ReportDropFile(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  if (c.CommandTail == kLocalTail) {
    report.Line("Drop file: none (LOCAL: the caller is SysOp with 999 minutes)");
    return;
  }
  const std::string& path = r.config.DropFilePath;
  static const DropFileForm kNoForm = {.Name = ""};
  const DropFileForm& form = FormNamed(c.Format) ? *FormNamed(c.Format) : kNoForm;
  const std::string format =
      c.Format.empty() ? "no format" : DescriptionOf(form) + " (" + FormatSource(r) + ")";
  if (!c.DropFileRead) {
    bool regular = false, terminal = false;
    const std::string what = PathText(path, regular, terminal);
    report.Line("Drop file: " + Shown(path) + ": " + format + ", not read" +
                (regular ? "" : ": " + what));
  } else {
    std::string ends = "line ends not known";
    try {
      InputFile in = InputFile::Open(path);
      std::string bytes;
      while (!in.AtEnd()) bytes += static_cast<char>(in.Get());
      ends = LineEnds(bytes, form.Ends == LineEnding::kAlsoLfCr);
    } catch (const PlatformFailure&) {
      // Read once already; gone since.
    }
    report.Line("Drop file: " + Shown(path) + ": " + format + ", " + ends + ", " +
                std::to_string(c.DropFileLineCount) + " lines, " + DropFileAge(report, path));
  }
  if (!c.FormatDisagreement.empty()) {
    report.Line("  note: " + Shown(c.FormatDisagreement) + ": the name decides: " + form.Name);
  }
  if (!c.DropFileRead || (c.StartFailure != 0 && c.CallerName.empty())) return;
  const HostConvention& host = ConventionOf(c.HostName);
  std::string minutes = Number(c.MinutesGranted) + " minutes";
  if (host.SecondsPerMinutesUnit != 1 || form.Minutes == TimeUnit::kSeconds) {
    minutes += " (line " + std::to_string(form.MinutesLine) +
               " holds seconds: " + Shown(r.drop[form.MinutesLine]) + ")";
  }
  std::string taken = "  caller " + Shown(c.CallerName) + ", " + minutes + ", rate " +
                      (c.RateText.empty() ? "none" : Shown(c.RateText)) + ", " + Placement(c);
  if (form.NodeLine != 0) taken += ", node " + Shown(r.drop[form.NodeLine]);
  report.Line(taken);
  if (form.HostNameLine != 0) {
    report.Line("  host: " + Shown(c.HostName) +
                (*host.Name ? std::string(" (") + host.Name + "'s conventions)" : ""));
  }
}

void ReportProblems(CheckReport& report, const CallRecords& r) {
  const CallState& c = r.call;
  if (c.StartFailure != 0) {
    std::string text = "a visit would end in the error report: " +
                       Shown(FailureText(c.StartFailure, c.StartFailureDetail));
    for (const std::string& note : c.StartNotes) text += " (" + Shown(note) + ")";
    report.Problem(text, true);
  }
}

// The variables of the settings table that are set, as the door read them; a value a row does not
// allow is the error a visit gives where it uses it (said once: reading the call may have met it
// already, as the call's own failure).
void ReportSettings(CheckReport& report, const CallRecords& r) {
  const Settings& s = r.settings;
  std::string set;
  for (const SettingRow& row : SettingRows()) {
    if (s[row.Id].empty()) continue;
    set += (set.empty() ? "" : ", ") + std::string(row.Name) + "=" + Shown(s[row.Id]);
    const std::string problem = SettingProblem(s, row.Id);
    if (!problem.empty() && r.call.StartFailureDetail != problem) {
      report.Problem(problem + ": a visit would end in the error report with error " +
                         std::to_string(kBadFileName) + " where it uses the setting",
                     true);
    }
  }
  report.Line("Settings: " + (set.empty() ? std::string("none set") : set));
}

}  // namespace

int CheckVisit(const std::string& tail, const std::string& as_typed, const std::string& drop_file,
               std::string& text) {
  // First: the descriptors the host handed on, before anything is opened here.
  const InheritedDescriptors inherited;
  CallRecords r;
  r.settings = ReadSettings();
  ReadCall(r, tail, as_typed, drop_file);
  CheckReport report;
  ReportSettings(report, r);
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
