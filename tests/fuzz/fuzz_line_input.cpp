// The bytes a remote caller sends at the prompts: every answer until they are used up, the last
// unfinished one ending the visit after five minutes without input.
#include <cstdint>
#include <string>

#include "door/line_input.h"
#include "support/fake_platform.h"
#include "support/fuzz_files.h"
#include "support/remote_visit.h"

using tc::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::test::FakeDoor door;
  tc::fuzz::StartRemoteVisit(door);
  tc::Visit& v = door.visit;
  door.links.CallerTypes(std::string(reinterpret_cast<const char*>(data), size));
  // Once the caller has gone quiet, each rest stands for a minute: the time-out comes in a few
  // passes instead of thousands.
  door.waiter.on_wait = [&] {
    if (v.line && v.line->Waiting() == 0) door.clock.Advance(60 * 1000);
  };
  size_t answers = 0;
  try {
    do {
      tc::ReadLine(v);
      Require(v.in.InputLine.size() <= 255, "an answer holds at most 255 characters");
      Require(v.in.InputLine.find(';') == std::string::npos, "answers are split at ;");
      Require(++answers <= size + 1, "every answer takes a byte");
    } while (v.line->Waiting() > 0 || !v.in.TypeAhead.empty());
  } catch (const tc::VisitEnded&) {
  }
  Require(door.shell.runs == 0, "the caller's bytes run no hot key");
  return 0;
}
