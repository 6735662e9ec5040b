#include "platform/serial_signals.h"

#include <signal.h>

#include <csignal>

namespace tc {

namespace {

volatile std::sig_atomic_t g_hangup = 0;

void OnHangup(int) { g_hangup = 1; }

}  // namespace

void InstallLineSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction hangup {};
  hangup.sa_handler = OnHangup;
  sigemptyset(&hangup.sa_mask);
  // Restarting keeps file reads and writes elsewhere in the door from failing with EINTR; a
  // poll() is interrupted all the same, so a waiting door looks at the line at once.
  hangup.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangup, nullptr);
}

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() { g_hangup = 0; }

}  // namespace tc
