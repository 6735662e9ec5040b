// The spine of a run: the command tail chooses a utility or a visit; a visit runs its start-up
// in a fixed order and hands over to the game. Every end of a visit unwinds to RunVisit.
#pragma once

#include <optional>
#include <string>

#include "door/visit.h"
#include "platform/files/spare_descriptor.h"
#include "platform/system/clock.h"
#include "utilities/line_console.h"

namespace tc {

// The visit start-up from arming the fatal error handler to the intro of the game. Never
// returns normally: it ends by throwing VisitEnded (or PlatformFailure, for RunVisit).
void StartVisit(Visit& v);

// Runs a whole visit for v.call.CommandTail and returns the exit status: 0 for every end but
// the fatal error handler's, which gives 1. `spare`, the descriptor held back for the error
// file since the program's start; null: one is held here.
int RunVisit(Visit& v, SpareDescriptor* spare = nullptr);

// The offline utility for "MAINT", "RESET" or "SETUP" on `con`, with its exit status; nullopt
// for any other tail. No configuration is read and no fatal error handler is armed for them.
std::optional<int> RunUtility(const std::string& tail, LineConsole& con, Clock& clock,
                              const Settings& settings);

// A visit for a call read already (ReadCall): clears the local screen and runs it.
// `failure_text`, when given, receives the fatal report's cause in one line
// (CallState::FailureText), empty when the visit ended otherwise; `spare` as for RunVisit.
int RunCall(Platform& p, const CallRecords& records, std::string* failure_text = nullptr,
            SpareDescriptor* spare = nullptr);

}  // namespace tc
