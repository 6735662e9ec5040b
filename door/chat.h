// The sysop's chat with the caller (F7), ended by F8 or ESC.
#pragma once

#include "door/visit.h"

namespace tc {

void SysopChat(Visit& v);

}  // namespace tc
