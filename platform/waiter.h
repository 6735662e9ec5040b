// Sleeping until a descriptor is ready or a short time has passed. Every wait of the door goes
// through here, so an idle door sleeps in poll() and tests can replace the sleep.
#pragma once

#include <poll.h>

#include <vector>

namespace tc {

struct WaitFd {
  int fd;
  short events;  // POLLIN, POLLOUT
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Returns when one of `fds` is ready for its events or after `timeout_ms`, whichever is first.
  // Descriptors below 0 are left out; with none, it simply sleeps.
  virtual void Wait(const std::vector<WaitFd>& fds, int timeout_ms) = 0;
};

class PollWaiter : public Waiter {
 public:
  void Wait(const std::vector<WaitFd>& fds, int timeout_ms) override;
};

}  // namespace tc
