#include "platform/system/system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>

namespace tc {

namespace {

constexpr const char* kIdent = "tumblecrest";

void SendToSocket(const char* path, const std::string& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const std::string message = "<" + std::to_string(LOG_USER | LOG_ERR) + ">" + kIdent + "[" +
                              std::to_string(::getpid()) + "]: " + line;
  (void)::sendto(fd, message.data(), message.size(), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
}

}  // namespace

void LogToSystem(const std::string& line, const std::string& socket) {
  if (!socket.empty()) {
    SendToSocket(socket.c_str(), line);
    return;
  }
  ::openlog(kIdent, LOG_PID, LOG_USER);
  ::syslog(LOG_ERR, "%s", line.c_str());
  ::closelog();
}

}  // namespace tc
