#include "platform/waiter.h"

#include <cerrno>

#include "platform/stop_signals.h"

namespace tc {

void PollWaiter::Wait(const std::vector<WaitFd>& fds, int timeout_ms) {
  pollfd set[9];
  nfds_t n = 0;
  for (const WaitFd& w : fds) {
    if (w.fd < 0 || n == 8) continue;
    set[n++] = pollfd{w.fd, w.events, 0};
  }
  // A stop signal ends every wait; the door's next carrier test then ends the visit.
  const nfds_t stop = n;
  if (StopSignalFd() >= 0) set[n++] = pollfd{StopSignalFd(), POLLIN, 0};
  // An interrupted wait simply ends early; the caller's loop looks again.
  if (poll(set, n, timeout_ms) > 0 && stop < n && (set[stop].revents & POLLIN)) {
    DrainStopSignalFd();
  }
}

}  // namespace tc
