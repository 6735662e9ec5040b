// The intro, the title box and admission with its two refusals.
#pragma once

#include "door/visit.h"

namespace tc {

void ShowIntro(Visit& v);
void ShowTitle(Visit& v);
void AdmitCaller(Visit& v);

enum class Admission { kAdmitted, kLockOpen, kSamePlayer };
// The file part of admission, under the game file's lock: reads the file into v.game and, for
// an admitted caller, logs the try and records the caller as LastPlayer. Shows nothing. A file
// that is not won but cannot be played (Playable) is PlatformFailure 96, before anything is
// logged or written.
Admission RecordAdmission(Visit& v);
[[noreturn]] void ShowAlreadyWon(Visit& v);
[[noreturn]] void ShowSamePlayer(Visit& v);

}  // namespace tc
