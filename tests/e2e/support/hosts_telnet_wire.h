// A caller's telnet connection as bytes on the wire: a plain TCP client that keeps every byte
// received, splits them into the telnet commands (IAC and what follows) and the data, and feeds
// the data to a Screen. IAC IAC is one data byte 255; any other byte after IAC is a command, so
// a 255 the door failed to double shows up as a command that should not be there.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/hosts_session.h"
#include "e2e/support/screen.h"

namespace tc::e2e {

namespace telnet {
inline constexpr char kIac = '\xFF';
inline constexpr char kSe = '\xF0';
inline constexpr char kSb = '\xFA';
inline constexpr char kWill = '\xFB';
inline constexpr char kWont = '\xFC';
inline constexpr char kDo = '\xFD';
inline constexpr char kDont = '\xFE';
inline constexpr char kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

inline std::string Cmd(char verb, char option) { return {kIac, verb, option}; }
// Bytes as a caller sends them: every 255 doubled.
inline std::string Escape(std::string_view data) {
  std::string out;
  for (char c : data) {
    out += c;
    if (c == kIac) out += c;
  }
  return out;
}
}  // namespace telnet

class WireClient {
 public:
  explicit WireClient(int port) : screen_(Screen::Encoding::kCp437) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("cannot connect to port " + std::to_string(port));
    socket_.Reset(fd, [this](std::string_view bytes) { Decode(bytes); });
  }

  Channel& socket() { return socket_; }
  Screen& screen() { return screen_; }
  // Every byte received, as it came.
  const std::string& wire() const { return socket_.got(); }
  // The data: the wire without its commands, IAC IAC made one 255.
  const std::string& data() const { return data_; }
  // Each command received (IAC verb option, IAC SB ... IAC SE, or IAC and one byte), in order.
  const std::vector<std::string>& commands() const { return commands_; }

  // The caller types `data`.
  void Type(std::string_view data) { SendWire(telnet::Escape(data)); }
  void SendWire(std::string_view bytes) {
    if (socket_.fd() >= 0) WriteAllTo(socket_.fd(), bytes);
  }
  // The caller hangs up.
  void HangUp() { socket_.Close(); }

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };

  void Decode(std::string_view bytes) {
    std::string data;
    for (char c : bytes) Take(c, data);
    data_ += data;
    screen_.Write(data);
  }
  void Take(char c, std::string& data) {
    switch (state_) {
      case State::kData:
        if (c == telnet::kIac) {
          state_ = State::kIac;
          command_ = c;
        } else {
          data += c;
        }
        return;
      case State::kIac:
        command_ += c;
        if (c == telnet::kIac) {
          data += c;
          state_ = State::kData;
        } else if (c == telnet::kSb) {
          state_ = State::kSub;
        } else if (c == telnet::kWill || c == telnet::kWont || c == telnet::kDo ||
                   c == telnet::kDont) {
          state_ = State::kOption;
        } else {
          Done();
        }
        return;
      case State::kOption:
        command_ += c;
        return Done();
      case State::kSub:
        command_ += c;
        if (c == telnet::kIac) state_ = State::kSubIac;
        return;
      case State::kSubIac:
        command_ += c;
        if (c == telnet::kSe) return Done();
        state_ = State::kSub;
        return;
    }
  }
  void Done() {
    commands_.push_back(command_);
    state_ = State::kData;
  }

  Screen screen_;
  Channel socket_;
  State state_ = State::kData;
  std::string command_;
  std::string data_;
  std::vector<std::string> commands_;
};

}  // namespace tc::e2e
