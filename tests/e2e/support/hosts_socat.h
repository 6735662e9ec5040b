// A host that hands the door the caller's socket: socat listens on a free loopback port and,
// for the one connection it accepts, runs the door in its own process (nofork), so that the
// accepted socket is the door's standard input and output and the process's exit status is the
// door's. Standard error (socat's notices, then the door's) is read into a log.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/support/hosts_session.h"

namespace tc::e2e {

// The program's path on PATH, or empty when it is not installed.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A loopback port that was free a moment ago.
inline int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free loopback port");
  ::close(fd);
  return ntohs(addr.sin_port);
}

class SocatDoor {
 public:
  // Runs `command` (socat's EXEC form: a program and its arguments separated by blanks) in
  // `cwd` with `env`; returns once socat listens. A port taken between choosing and binding
  // makes socat give up, and another port is tried.
  SocatDoor(const std::string& socat, const std::string& cwd, const std::string& command,
            const std::vector<std::string>& env) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreeLoopbackPort();
      Spawn(socat, cwd, command, env);
      if (Listening()) return;
    }
    throw std::runtime_error("socat never listened:\n" + log_.got());
  }

  int port() const { return port_; }
  Child& child() { return child_; }
  Channel& log() { return log_; }

 private:
  void Spawn(const std::string& socat, const std::string& cwd, const std::string& command,
             const std::vector<std::string>& env) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {
        socat, "-d", "-d", "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr",
        "EXEC:" + command + ",nofork"};
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::setsid();  // no controlling terminal: the door's console is headless
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(err[1], 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(err[1]);
    log_.Reset(err[0], nullptr);
    child_.Reset(pid);
  }

  // True once socat says it listens; false when it ended first.
  bool Listening() {
    Session startup;
    startup.Watch(log_);
    startup.Watch(child_);
    return startup.WaitFor([&] { return log_.got().find("listening on") != std::string::npos; });
  }

  int port_ = 0;
  Channel log_;
  Child child_;
};

}  // namespace tc::e2e
