// Program start: the command tail, the utilities, and a visit on the real platform.
#pragma once

namespace tc {

// The whole program; returns its exit status.
int RunProgram(int argc, const char* const* argv);

}  // namespace tc
