#include "platform/line/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/line_signals.h"
#include "platform/system/clock.h"
#include "platform/system/failure.h"
#include "platform/system/stop_signals.h"

namespace tc {

namespace {

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsHangupErrno(int err) { return err == EIO || err == EPIPE || err == ECONNRESET; }

// The caller's line as the sysop would look for it: its terminal device, else its descriptor.
std::string LineName(int fd) {
  if (const char* tty = ttyname(fd)) return std::string("line ") + tty;
  return (IsSocket(fd) ? "line socket " : "line descriptor ") + std::to_string(fd);
}

[[noreturn]] void LineFailure(int fd, const char* what, int err) {
  throw PlatformFailure(kDeviceIoError, LineName(fd) + ": " + what + ": " + std::strerror(err));
}

// One write that never waits: the descriptor is non-blocking for the life of the line, a socket
// is told so with each call.
ssize_t WriteSome(int fd, bool socket, const char* bytes, size_t n) {
  if (socket) return send(fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(fd, bytes, n);
}

// Makes `fd` non-blocking; the flags it had, or -1 when they were left alone (a socket, which
// is told at each call, or a descriptor already non-blocking).
int SetNonBlocking(int fd, bool socket) {
  if (socket) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return -1;
  return fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 ? flags : -1;
}

// One read of what has arrived; never waits.
ssize_t ReadSome(int fd, bool socket, char* bytes, size_t n) {
  if (socket) return recv(fd, bytes, n, MSG_DONTWAIT);
  return read(fd, bytes, n);
}

}  // namespace

LineLook LookAtLine(LineCondition& line, bool writable) {
  if (!line.open || line.dropped) return {};
  if (HangupSignalled()) line.dropped = true;
  const short out_events = writable ? POLLOUT : 0;
  pollfd p[2] = {{line.in_fd, 0, 0}, {line.out_fd, out_events, 0}};
  const nfds_t n = line.out_fd != line.in_fd ? 2 : 1;
  if (n == 1) p[0].events = out_events;
  if (!line.dropped && poll(p, n, 0) > 0 &&
      (HangUpEvents(p[0].revents) || HangUpEvents(p[1].revents)))
    line.dropped = true;
  if (line.dropped) return {};
  return {true, ((n == 1 ? p[0] : p[1]).revents & POLLOUT) != 0};
}

bool LineAlive(LineCondition& line) { return LookAtLine(line, false).alive; }

StreamLine::StreamLine(int in_fd, int out_fd, bool owns_fds)
    : owns_fds_(owns_fds), in_is_socket_(IsSocket(in_fd)), out_is_socket_(IsSocket(out_fd)) {
  InstallLineSignals();
  in_flags_ = SetNonBlocking(in_fd, in_is_socket_);
  if (out_fd != in_fd) out_flags_ = SetNonBlocking(out_fd, out_is_socket_);
  condition_->in_fd = in_fd;
  condition_->out_fd = out_fd;
  condition_->open = true;
}

StreamLine::~StreamLine() { CloseDescriptors(); }

void StreamLine::Send(std::string_view bytes) { SendWire(Encode(bytes)); }

void StreamLine::SendWire(std::string_view wire) {
  const long deadline = SystemMonotonicMs() + send_limit_ms_;
  while (!wire.empty()) {
    if (!condition_->open || condition_->dropped) return;
    if (HangupSignalled()) return MarkDropped();
    ssize_t n = WriteSome(condition_->out_fd, out_is_socket_, wire.data(), wire.size());
    if (n > 0) {
      wire.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitForRoom(deadline);
    } else if (IsHangupErrno(errno)) {
      return MarkDropped();
    } else if (errno != EINTR) {
      LineFailure(condition_->out_fd, "write", errno);
    }
  }
}

void StreamLine::WaitForRoom(long deadline_ms) {
  long left = deadline_ms - SystemMonotonicMs();
  if (left <= 0)
    throw PlatformFailure(kDeviceTimeout,
                          LineName(condition_->out_fd) + ": the caller's side takes no output");
  // A far end that has gone reports POLLHUP or POLLERR at once, every time: without marking the
  // line here the loop would spin until the limit. With output apart from input (two pipes), a
  // caller who hangs up shows it on the input only, which is watched for that alone.
  pollfd p[2] = {{condition_->out_fd, POLLOUT, 0}, {condition_->in_fd, 0, 0}};
  const nfds_t n = condition_->in_fd != condition_->out_fd ? 2 : 1;
  if (poll(p, n, static_cast<int>(left)) > 0 &&
      (HangUpEvents(p[0].revents) || (n == 2 && HangUpEvents(p[1].revents))))
    MarkDropped();
}

size_t StreamLine::Waiting() {
  if (taken_ >= buffer_.size()) {
    buffer_.clear();
    taken_ = 0;
    Fill();
  }
  return buffer_.size() - taken_;
}

void StreamLine::Fill() {
  if (!condition_->open || condition_->dropped) return;
  if (HangupSignalled()) return MarkDropped();
  char raw[4096];
  ssize_t n = ReadSome(condition_->in_fd, in_is_socket_, raw, sizeof raw);
  if (n > 0) return Decode(std::string_view(raw, static_cast<size_t>(n)), buffer_);
  if (n == 0 || IsHangupErrno(errno)) return MarkDropped();
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    LineFailure(condition_->in_fd, "read", errno);
}

uint8_t StreamLine::ReadByte() {
  if (Waiting() == 0) return 0;
  return static_cast<uint8_t>(buffer_[taken_++]);
}

// A line that has hung up gets no more bytes; its descriptor would only wake every wait at once.
int StreamLine::Fd() const {
  return condition_->open && !condition_->dropped ? condition_->in_fd : -1;
}

void StreamLine::Close() {
  if (!condition_->open) return;
  Release();
  CloseDescriptors();
}

void StreamLine::CloseDescriptors() {
  if (!condition_->open) return;
  // The blocking mode goes back as it was, the output's first: the two may share one open file.
  if (out_flags_ >= 0) fcntl(condition_->out_fd, F_SETFL, out_flags_);
  if (in_flags_ >= 0) fcntl(condition_->in_fd, F_SETFL, in_flags_);
  if (owns_fds_) {
    close(condition_->in_fd);
    if (condition_->out_fd != condition_->in_fd) close(condition_->out_fd);
  }
  condition_->open = false;
  condition_->in_fd = condition_->out_fd = -1;
}

}  // namespace tc
