// The fatal error handler. It writes its report through the ordinary line output, but with
// NoFlowWait set and the visit marked as reporting, so no clear-to-send wait, hot key or clock
// test can hold it up or cut it short; only a lost carrier still ends it early.
#include "frame/fatal_error.h"

#include "door/exits.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "door/text_forms.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace tc {

namespace {

constexpr const char* kErrorFile = "krobe.err";
constexpr int kLocation = 0;  // no statement numbers are kept

const char* FirstLine(int code) {
  switch (code) {
    case kDeviceIoError:
      return "Comm Port I/O Error";
    case kBadFileName:
      return "Bad file name specified";
    case kFileNotFound:
      return "File not found";
    case kPermissionDenied:
      return "Permission denied";
    default:
      return nullptr;
  }
}

void LogToErrorFile(Visit& v, int code) {
  const ClockReading now = v.io.clock.Now();
  AppendToFile(kErrorFile, v.call.ProgramTitle + " ERROR" + PrintedNumber(code) + "at line" +
                               PrintedNumber(kLocation) + "on " + now.date + " at " + now.time +
                               "\r\n");
}

void Report(Visit& v, int code) {
  // Every line of the report is a whole line, whatever the interrupted step left pending.
  v.out.NoLineEnd = 0;
  if (const char* first = FirstLine(code)) PutText(v, first);
  PutText(v, "Please notify SYSOP: Pgm failure in " + v.call.ProgramTitle);
  PutText(v, "Error " + NumberText(code) + " in line " + NumberText(kLocation));
  LogToErrorFile(v, code);
  PutText(v, "");
  PutColored(v, 15, "\xAE Closing Tumblecrest and Returning to BBS -- Please Wait \xAF");
  PutText(v, "");
}

// A failure inside the report: what was written so far still goes, then close what still
// closes and end now.
[[noreturn]] void EndAtOnce(Visit& v) {
  try {
    FlushToLink(v);
    RaiseDtr(v, DtrForm::kRestore);
  } catch (const PlatformFailure&) {
    v.line.reset();
    v.call.LinkOpen = false;
  }
  throw VisitEnded{1};
}

}  // namespace

void FatalError(Visit& v, int code) {
  if (v.fatal_entered) EndAtOnce(v);
  v.fatal_entered = true;
  v.in_fatal_report = true;
  v.call.NoFlowWait = true;
  try {
    Report(v, code);
    LeaveDoor(v, DtrForm::kRestore);
  } catch (const PlatformFailure&) {
    EndAtOnce(v);
  }
}

}  // namespace tc
