// The intro, the title box and admission with its two refusals.
#pragma once

#include "door/visit.h"

namespace tc {

void ShowIntro(Visit& v);
void ShowTitle(Visit& v);
void AdmitCaller(Visit& v);
[[noreturn]] void ShowAlreadyWon(Visit& v);
[[noreturn]] void ShowSamePlayer(Visit& v);

}  // namespace tc
