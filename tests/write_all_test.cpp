// Writing a whole text to a descriptor: the files' writer and the shell relay's.
#include "platform/system/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace tc {
namespace {

// A non-blocking pipe has room for far less than the text: the writer waits for room (EAGAIN
// is no failure) until a slow reader has taken every byte, in order.
TEST(WriteAll, WaitsForRoomUntilEveryByteIsTaken) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string text(1 << 20, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    char buf[1000];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  });
  EXPECT_EQ(WriteAll(fds[1], text), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(got == text) << got.size() << " bytes of " << text.size();
}

// A reader that has gone stops the writing with its errno, where a loop would wait forever.
TEST(WriteAll, StopsWithTheErrnoOfAReaderThatHasGone) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  EXPECT_EQ(WriteAll(fds[1], "bytes"), EPIPE);
  EXPECT_EQ(WriteAll(-1, "bytes"), EBADF);
  ::sigaction(SIGPIPE, &old, nullptr);
  ::close(fds[1]);
}

}  // namespace
}  // namespace tc
