// A visit of a remote DOOR.SYS caller on COM1 at 2400 bits per second, as the start-up leaves it
// before the game: the link set up, the hot keys armed, an hour on the call clock.
#pragma once

#include "support/fake_platform.h"

namespace tc::fuzz {

void StartRemoteVisit(test::FakeDoor& door);

}  // namespace tc::fuzz
