// The bytes a remote caller sends during a sysop chat, which the sysop then ends with ESC once
// they have all come (the sysop's keyboard is read between the caller's bytes, so an earlier
// ESC would end the chat in the middle of them).
#include <cstdint>
#include <string>

#include "door/chat.h"
#include "support/fake_platform.h"
#include "support/fuzz_files.h"
#include "support/remote_visit.h"

using tc::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::test::FakeDoor door;
  tc::fuzz::StartRemoteVisit(door);
  tc::Visit& v = door.visit;
  v.in.InputLine = "half an answer";
  door.links.CallerTypes(std::string(reinterpret_cast<const char*>(data), size));
  door.keys.Type("\x1b", door.clock.Ms() + 1000);
  try {
    tc::SysopChat(v);
  } catch (const tc::VisitEnded&) {
    Require(false, "only the sysop's ESC ends the chat, and the visit goes on");
  }
  Require(v.line->Waiting() == 0, "the chat takes every byte the caller sent");
  Require(v.in.InputLine.empty(), "the interrupted answer is dropped");
  Require(door.shell.runs == 0, "the caller's bytes run no hot key");
  return 0;
}
