// Sleeping until a descriptor is ready or a time has passed. Every wait of the door goes through
// here, so an idle door sleeps in one poll() and tests can replace the sleep.
#pragma once

#include <poll.h>

#include <vector>

namespace tc {

struct WaitFd {
  int fd;
  short events;       // POLLIN, POLLOUT, or 0 for hang-ups and errors only
  short revents = 0;  // what the wait found: the events asked for, POLLHUP, POLLERR, POLLNVAL
};

// Whether poll() found a descriptor hung up or no longer usable (POLLHUP, POLLERR, POLLNVAL).
constexpr bool HangUpEvents(short revents) {
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Returns when one of `fds` is ready or after `timeout_ms` (-1: no limit), whichever is
  // first, with each revents filled in. Descriptors below 0 are left out. The result is the
  // number of descriptors ready, 0 when the time ran out, -1 when a signal cut the wait short
  // (the caller then looks at everything once).
  virtual int Poll(std::vector<WaitFd>& fds, int timeout_ms) = 0;
};

class PollWaiter : public Waiter {
 public:
  int Poll(std::vector<WaitFd>& fds, int timeout_ms) override;
};

}  // namespace tc
