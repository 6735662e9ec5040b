#include "frame/program.h"

#include <cstdio>

namespace tc {

int RunProgram(int, const char* const*) {
  std::fprintf(stderr, "tumblecrest: the door is not built yet\n");
  return 2;
}

}  // namespace tc
