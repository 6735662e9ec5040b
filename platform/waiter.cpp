#include "platform/waiter.h"

#include <cerrno>

namespace tc {

void PollWaiter::Wait(const std::vector<WaitFd>& fds, int timeout_ms) {
  pollfd set[8];
  nfds_t n = 0;
  for (const WaitFd& w : fds) {
    if (w.fd < 0 || n == 8) continue;
    set[n++] = pollfd{w.fd, w.events, 0};
  }
  // An interrupted wait simply ends early; the caller's loop looks again.
  (void)poll(set, n, timeout_ms);
}

}  // namespace tc
