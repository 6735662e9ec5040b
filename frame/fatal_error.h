// The one handler of platform failures during a visit: the report on both screens, its line in
// "krobe.err", DTR restored, the end of the program.
#pragma once

#include "door/visit.h"

namespace tc {

// Never returns: ends by throwing VisitEnded with status 1. A failure inside the report ends
// the program at once (also by VisitEnded with status 1); it is entered at most once.
[[noreturn]] void FatalError(Visit& v, int code);

}  // namespace tc
