// The three offline modes: SETUP writes "krobe.cfg", RESET sets a new game and may start a new
// log, MAINT lifts the last-player rule. Each returns the program's exit status.
#pragma once

#include <string>

#include "platform/clock.h"
#include "utilities/line_console.h"

namespace tc {

enum class AskKind { kText, kNumber };

struct Answer {
  std::string text;
  float number = 0;
};

// The one-item keyboard question: prompt, "? ", one line, one item; "Redo from start" and the
// whole question again for anything left over. Throws InputEnded when the input ends first.
Answer ConsoleAsk(LineConsole& con, const std::string& prompt, AskKind kind);

struct InputEnded {};

int RunSetup(LineConsole& con);
int RunReset(LineConsole& con, Clock& clock);
int RunMaintenance(LineConsole& con);

}  // namespace tc
