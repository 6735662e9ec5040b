// The spine of a run. A visit starts in a fixed order (configuration, drop file, link, hot keys,
// clock) and hands over to the game; every end unwinds back here, as VisitEnded from LeaveDoor
// or as a PlatformFailure for the fatal error handler.
#include "frame/door_frame.h"

#include <optional>

#include "door/call_clock.h"
#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/serial_link.h"
#include "frame/call_reading.h"
#include "frame/fatal_error.h"
#include "frame/host_format.h"
#include "game/admission.h"
#include "platform/files/spare_descriptor.h"
#include "platform/system/failure.h"
#include "utilities/utilities.h"

namespace tc {

namespace {

// The caller gets one minute less than the BBS granted.
void StartClock(Visit& v) {
  v.call.CallDeadline = SecondsOfDay(v) + (v.call.MinutesGranted - 1) * 60;
}

}  // namespace

void StartVisit(Visit& v) {
  if (!v.call.CallRead) {
    v.settings = ReadSettings();
    ReadCall(v, v.call.CommandTail, v.call.ConfigFileName, v.call.DropFileArgument);
  }
  RaiseKeptFailure(v.call, v.io.console);
  if (v.call.Place != CallerPlace::kConsole) SetUpLink(v);
  v.call.FormFeed = "\f";
  ArmHotKeys(v);
  v.call.LocalErase = "\x1d \x1d";
  v.call.RemoteErase = "\b \b";
  StartClock(v);
  ShowIntro(v);
  // The game ends the visit itself; should it ever come back, leave as a goodbye would.
  LeaveDoor(v, DtrForm::kAfterClose);
}

int RunVisit(Visit& v, SpareDescriptor* spare) {
  int code = 0;
  std::string detail;
  // Held back for the error file's line, should the visit use up every descriptor.
  std::optional<SpareDescriptor> own;
  if (spare == nullptr) spare = &own.emplace();
  try {
    StartVisit(v);
    return 0;
  } catch (const VisitEnded& end) {
    return end.status;
  } catch (const PlatformFailure& failure) {
    code = failure.code();
    detail = failure.what();
  }
  spare->Release();
  try {
    FatalError(v, code, detail);
  } catch (const VisitEnded& end) {
    return end.status;
  }
}

std::optional<int> RunUtility(const std::string& tail, LineConsole& con, Clock& clock,
                              const Settings& settings) {
  if (tail == "MAINT") return RunMaintenance(con, settings);
  if (tail == "RESET") return RunReset(con, clock, settings);
  if (tail == "SETUP") return RunSetup(con, HostVersions());
  return std::nullopt;
}

int RunCall(Platform& p, const CallRecords& records, std::string* failure_text,
            SpareDescriptor* spare) {
  p.console.Clear();
  Visit v(p);
  static_cast<CallRecords&>(v) = records;
  if (records.call.CommandTail.empty()) {
    p.console.Write("", true);
    p.console.Write("Invalid comand line parameters.", true);
    v.call.IsLocal = 1;
  }
  p.console.SetColor(13, 0);
  const int status = RunVisit(v, spare);
  if (failure_text) *failure_text = v.call.FailureText;
  return status;
}

}  // namespace tc
