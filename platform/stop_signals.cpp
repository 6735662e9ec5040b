#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace tc {

namespace {

volatile std::sig_atomic_t g_received = 0;
int g_pipe[2] = {-1, -1};

void OnStop(int signal) {
  const int saved = errno;
  if (g_received == 0) g_received = signal;
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);  // a full pipe is awake already
  }
  errno = saved;
}

}  // namespace

SystemStopSignals::SystemStopSignals() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  // Restarting keeps file reads and writes from failing with EINTR; a poll() is interrupted all
  // the same, and the self-pipe wakes one that has not begun yet.
  stop.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGQUIT}) ::sigaction(signal, &stop, nullptr);
}

int SystemStopSignals::Received() const { return ReceivedStopSignal(); }

int ReceivedStopSignal() { return g_received; }

int StopSignalFd() { return g_pipe[0]; }

void DrainStopSignalFd() {
  if (g_pipe[0] < 0) return;
  char bytes[64];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void ClearStopSignal() {
  DrainStopSignalFd();
  g_received = 0;
}

}  // namespace tc
