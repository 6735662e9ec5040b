#include "platform/waiter.h"

#include <cstddef>

namespace tc {

int PollWaiter::Poll(std::vector<WaitFd>& fds, int timeout_ms) {
  std::vector<pollfd> set;
  set.reserve(fds.size());
  for (WaitFd& w : fds) {
    w.revents = 0;
    if (w.fd >= 0) set.push_back(pollfd{w.fd, w.events, 0});
  }
  const int n = poll(set.data(), set.size(), timeout_ms);
  if (n <= 0) return n < 0 ? -1 : 0;
  std::size_t i = 0;
  for (WaitFd& w : fds) {
    if (w.fd >= 0) w.revents = set[i++].revents;
  }
  return n;
}

}  // namespace tc
