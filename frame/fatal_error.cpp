// The fatal error handler. It writes its report through the ordinary line output, but with
// the visit in its reporting phase (door/visit_phase.h): no clear-to-send wait, hot key or clock
// test can hold it up or cut it short. The caller's side is a courtesy: when the link fails or
// the carrier goes while the report is written, the link is dropped and the report goes on at
// the console, always ending with its line in "krobe.err".
#include "frame/fatal_error.h"

#include <cstdio>

#include "door/exits.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "door/text_forms.h"
#include "frame/host_format.h"
#include "platform/system/failure.h"
#include "platform/files/files.h"
#include "platform/system/system_log.h"

namespace tc {

namespace {

constexpr const char* kErrorFile = "krobe.err";
constexpr int kLocation = 0;  // no statement numbers are kept

const char* FirstLine(int code) {
  const FailureKind* kind = FindFailureKind(code);
  return kind ? kind->FirstLine : nullptr;
}

void LogToErrorFile(Visit& v, int code) {
  const ClockReading now = v.io.clock.Now();
  AppendToFile(kErrorFile, v.call.ProgramTitle + " ERROR" + PrintedNumber(code) + "at line" +
                               PrintedNumber(kLocation) + "on " + now.date + " at " + now.time +
                               "\r\n");
}

// The link as it fails inside the report: closed and given up. Modem registers that no longer
// answer are left alone from here on, so the carrier test and the DTR of the end skip them.
void GiveUpLink(Visit& v) {
  try {
    DropLink(v);
    if (v.ports != nullptr && v.call.ModemStatusPort >= 0) {
      (void)v.ports->In(static_cast<uint16_t>(v.call.ModemStatusPort));
    }
  } catch (const PlatformFailure&) {
    v.ports = nullptr;
  }
}

// One step of the report. The console is written before the link in every output routine, so
// a failure caught here has already shown the step locally.
template <class Step>
void ReportStep(Visit& v, Step step) {
  try {
    step();
  } catch (const PlatformFailure&) {
    GiveUpLink(v);
  }
}

// A whole line of the report, whatever the interrupted step left open; a prefix it left unsent
// goes first.
void ReportLine(Visit& v, const std::string& text) {
  PutLine(v, text, LineEnd::kEnd, v.out.Line.Prefix);
}

void Report(Visit& v, int code) {
  if (const char* first = FirstLine(code)) ReportStep(v, [&] { ReportLine(v, first); });
  ReportStep(v,
             [&] { ReportLine(v, "Please notify SYSOP: Pgm failure in " + v.call.ProgramTitle); });
  ReportStep(v, [&] {
    ReportLine(v, "Error " + NumberText(code) + " in line " + NumberText(kLocation));
  });
  // A log that cannot be written is not a reason to cut the report short either; the cause
  // line below says why it has no line, since the file cannot.
  try {
    LogToErrorFile(v, code);
  } catch (const PlatformFailure& failure) {
    v.call.FailureText += "; no line in " + std::string(kErrorFile) + ": " +
                          FailureText(failure.code(), failure.what());
  }
  ReportStep(v, [&] { ReportLine(v, ""); });
  ReportStep(v, [&] {
    PutColored(v, 15, "\xAE Closing Tumblecrest and Returning to BBS -- Please Wait \xAF");
  });
  ReportStep(v, [&] { PutText(v, ""); });
  // The cause in words (v.call.FailureText), for the sysop only, a blank row below the fixed
  // lines.
  v.io.console.Write("", true);
  v.io.console.Write(v.call.FailureText, true);
}

// A failure inside the report: what was written so far still goes, then close what still
// closes and end now.
[[noreturn]] void EndAtOnce(Visit& v) {
  try {
    FlushToLink(v);
    RaiseDtr(v, DtrForm::kRestore);
  } catch (const PlatformFailure&) {
    try {
      DropLink(v);
    } catch (const PlatformFailure&) {
    }
  }
  throw VisitEnded{1};
}

// Which visit it was: the node and the drop file, as far as they were read.
std::string VisitNamed(const CallRecords& r) {
  std::string named;
  const DropFileForm* form = FormNamed(r.call.Format);
  const int node_line = form == nullptr ? 0 : form->NodeLine;
  const std::string node = node_line == 0 ? "" : PrintableText(r.drop[node_line]);
  if (r.call.DropFileRead && node.find_first_not_of(' ') != std::string::npos) {
    named = "node " + node;
  }
  if (r.call.ConfigRead && !r.config.DropFilePath.empty()) {
    named += (named.empty() ? "" : ", ") + std::string("drop file ") + r.config.DropFilePath;
  }
  return named.empty() ? "" : " (" + named + ")";
}

}  // namespace

void WriteFailureLine(const std::string& failure_text, const CallRecords& r,
                      bool stderr_is_callers) {
  LogToSystem(failure_text + VisitNamed(r), r.settings[SettingId::kLogSocket]);
  if (!stderr_is_callers) std::fprintf(stderr, "tumblecrest: %s\n", failure_text.c_str());
}

void FatalError(Visit& v, int code, const std::string& detail) {
  if (ReportsAFailure(v.call.Phase)) EndAtOnce(v);
  v.call.FailureText = FailureText(code, detail);
  v.call.Phase = VisitPhase::kReportingFailure;
  try {
    Report(v, code);
    LeaveDoor(v, DtrForm::kRestore);
  } catch (const PlatformFailure&) {
    EndAtOnce(v);
  }
}

}  // namespace tc
