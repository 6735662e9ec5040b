// The real platform a visit runs on: the system clock, poll() waits, the system's links, the
// local console on a terminal (or plain lines, or nothing), its keys and the command shell.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "door/visit.h"

namespace tc {

class SystemPlatform {
 public:
  // `tail`: the command tail; `door32`: the configuration asks for DOOR32.SYS. The console is
  // chosen as follows. When the caller may be on standard input and output (a tail other than
  // LOCAL and a port map with "stdio" or "telnet", or a DOOR32.SYS visit with COM1 left to its
  // default, which is "stdio" then), nothing of the console goes there: it is headless unless TUMBLECREST_CONSOLE
  // names a terminal device, which then shows it and gives the keys. Otherwise standard input
  // and output show it full-screen when both are terminals, else as plain lines on standard
  // output, without keys.
  explicit SystemPlatform(const std::string& tail, bool door32 = false);
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  Platform& platform() { return *platform_; }

 private:
  // `warnings`: where a substituted terminal type is reported (null: nowhere).
  void UseTerminal(int in_fd, int out_fd, std::FILE* warnings);
  void UseConsoleDevice();

  SystemStopSignals stop_;  // first: a signal during the set-up is noticed too
  SystemClock clock_;
  PollWaiter waiter_;
  std::unique_ptr<LinkProvider> links_;
  int console_fd_ = -1;  // TUMBLECREST_CONSOLE, when opened
  std::unique_ptr<Console> console_;
  std::unique_ptr<KeySource> keys_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace tc
