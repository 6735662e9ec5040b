// Helpers for the tests of the caller's line: a pseudo-terminal pair, an environment variable set
// for one test (support/scoped_env.h), and reads that wait in poll() up to a deadline instead of
// sleeping.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "door/settings.h"
#include "platform/line/link.h"
#include "support/scoped_env.h"

namespace tc::test {

// The system's links with the port map of the environment as it is now (the door reads it once,
// at start-up).
inline std::unique_ptr<LinkProvider> LinksOfTheEnvironment() {
  return MakeSystemLinks(PortMapOf(ReadSettings()));
}

// A pseudo-terminal: the test holds the master, the code under test opens the slave by path.
struct PtyPair {
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave_path = ptsname(master);
  }
  ~PtyPair() { CloseMaster(); }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  int master = -1;
  std::string slave_path;
};

inline bool PastDeadline(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

inline std::chrono::steady_clock::time_point DeadlineIn(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Reads from `fd` until `n` bytes have come or two seconds have passed.
inline std::string ReadFromFd(int fd, size_t n) {
  std::string got;
  auto deadline = DeadlineIn(2000);
  while (got.size() < n && !PastDeadline(deadline)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) != 1) continue;
    char buf[4096];
    ssize_t r = read(fd, buf, sizeof buf < n - got.size() ? sizeof buf : n - got.size());
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Writes all of `bytes` to `fd`, waiting for room up to two seconds.
inline void WriteToFd(int fd, const std::string& bytes) {
  size_t done = 0;
  auto deadline = DeadlineIn(2000);
  while (done < bytes.size() && !PastDeadline(deadline)) {
    ssize_t r = write(fd, bytes.data() + done, bytes.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
}

// Takes bytes from the line until `n` have come or two seconds have passed, waiting on its
// descriptor between looks as the door does.
inline std::string TakeFromLine(Line& line, size_t n) {
  std::string got;
  auto deadline = DeadlineIn(2000);
  while (got.size() < n && !PastDeadline(deadline)) {
    while (got.size() < n && line.Waiting() > 0) got += static_cast<char>(line.ReadByte());
    if (got.size() >= n || line.Fd() < 0) break;
    pollfd p{line.Fd(), POLLIN, 0};
    poll(&p, 1, 50);
  }
  return got;
}

// Every byte value once, 0 to 255.
inline std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

}  // namespace tc::test
