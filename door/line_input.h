// Reading one answer from whichever side types, with echo, erasing, typed-ahead answers split at
// ";" and the five-minute inactivity limit.
#pragma once

#include "door/visit.h"

namespace tc {

// Result in v.in.InputLine. Writes any pending OutText first; leaves OutText, OutPrefix and
// NoLineEnd cleared.
void ReadLine(Visit& v);

}  // namespace tc
