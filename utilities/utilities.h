// The three offline modes: SETUP writes "krobe.cfg", RESET sets a new game and may start a new
// log, MAINT lifts the last-player rule. Each returns the program's exit status.
//
// They run without the fatal error handler: a platform failure, or the end of the input before
// the last answer, stops the utility with one line on the console's report channel and a
// non-zero status. Every file is written only once all answers are in, each replaced whole, so
// a stop leaves the files as they were (RESET: "comb.dat" is written before "krobe.log", and
// a failure of the log leaves the new "comb.dat" in place).
#pragma once

#include <string>
#include <vector>

#include "door/settings.h"
#include "platform/system/clock.h"
#include "utilities/line_console.h"

namespace tc {

enum class AskKind { kText, kNumber };

struct Answer {
  std::string text;  // kind text
  float number = 0;  // kind number
  bool kept_exactly = true;  // kind number: the door keeps the typed number as typed
};

// The one-item keyboard question: prompt, "? ", one line, one item; "Redo from start" and the
// whole question again for anything left over. Throws InputEnded when the input ends first.
// A text answer comes back with its control bytes turned into "?" (PrintableText).
Answer ConsoleAsk(LineConsole& con, const std::string& prompt, AskKind kind);
// ConsoleAsk for one text.
std::string AskText(LineConsole& con, const std::string& prompt);

struct InputEnded {};

// Exit statuses.
inline constexpr int kUtilityDone = 0;
inline constexpr int kUtilityFailed = 1;      // a platform failure
inline constexpr int kUtilityInputEnded = 2;  // the input ended before the last answer

// `host_versions`: what configuration line 6 may name, from the table of drop-file formats.
int RunSetup(LineConsole& con, const std::vector<std::string>& host_versions);
// RESET and MAINT wait for the game file's lock as the settings say (LockWaitMs).
int RunReset(LineConsole& con, Clock& clock, const Settings& settings);
int RunMaintenance(LineConsole& con, const Settings& settings);

}  // namespace tc
