// The system log as a test hears it: a datagram socket the test binds, which the door's log
// lines go to in place of syslog(3) (TUMBLECREST_LOG_SOCKET), each as syslog sends it to
// /dev/log: "<11>tumblecrest[PID]: line" (user facility, priority err).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tc::e2e {

class SystemLog {
 public:
  explicit SystemLog(std::string path) : path_(std::move(path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("log path too long");
    std::strcpy(address.sun_path, path_.c_str());
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind the log socket");
  }
  ~SystemLog() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  // The door's environment entry that points its log here.
  std::string Setting() const { return "TUMBLECREST_LOG_SOCKET=" + path_; }

  // Every message sent so far (the door has ended: nothing is on its way).
  std::vector<std::string> Messages() {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      messages_.emplace_back(buf, static_cast<size_t>(n));
    }
    return messages_;
  }
  // The messages as one text, one a line.
  std::string Text() {
    std::string text;
    for (const std::string& m : Messages()) text += m + "\n";
    return text;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<std::string> messages_;
};

}  // namespace tc::e2e
