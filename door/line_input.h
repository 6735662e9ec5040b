// Reading one answer from whichever side types, with echo, erasing, typed-ahead answers split at
// ";", the five-minute inactivity limit, and the caller's time limit and warnings kept while the
// answer is awaited.
#pragma once

#include "door/visit.h"

namespace tc {

// Result in v.in.InputLine; leaves v.out.Line empty.
void ReadLine(Visit& v);
// Takes the last echoed character off both screens (LocalErase locally, RemoteErase to the
// caller); the chat's erasing too.
void EraseEcho(Visit& v);

}  // namespace tc
