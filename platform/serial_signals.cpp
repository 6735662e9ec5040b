#include "platform/serial_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace tc {

namespace {

volatile std::sig_atomic_t g_hangup = 0;
// The hang-up pipe: the handler writes one byte, which is never read, so a wait that starts
// after the signal ends at once as well as one the signal cuts short.
int g_hangup_pipe[2] = {-1, -1};

void OnHangup(int) {
  g_hangup = 1;
  if (g_hangup_pipe[1] >= 0) {
    const char one = 1;
    (void)!write(g_hangup_pipe[1], &one, 1);
  }
}

void MakeHangupPipe() {
  if (g_hangup_pipe[0] >= 0) return;
  if (pipe2(g_hangup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_hangup_pipe[0] = g_hangup_pipe[1] = -1;
}

}  // namespace

void InstallLineSignals() {
  MakeHangupPipe();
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

int HangupFd() { return g_hangup_pipe[0]; }

void ClearHangupSignal() {
  g_hangup = 0;
  char drain[16];
  if (g_hangup_pipe[0] >= 0) {
    while (read(g_hangup_pipe[0], drain, sizeof drain) > 0) {
    }
  }
}

}  // namespace tc
