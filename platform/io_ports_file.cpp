#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/failure.h"
#include "platform/io_ports.h"

namespace tc {

FilePorts::~FilePorts() {
  if (fd_ >= 0) close(fd_);
}

int FilePorts::Descriptor() {
  if (fd_ < 0) {
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(errno, path_);
  }
  return fd_;
}

uint8_t FilePorts::In(uint16_t address) {
  uint8_t value = 0;
  ssize_t n = pread(Descriptor(), &value, 1, address);
  if (n < 0) ThrowErrno(errno, path_);
  if (n != 1)
    throw PlatformFailure(kDeviceIoError, path_ + ": no port " + std::to_string(address));
  if (RegisterOffset(address) == kModemStatusOffset && LineHungUp(line_)) value &= ~kDcdBit;
  return value;
}

void FilePorts::Out(uint16_t address, uint8_t value) {
  ssize_t n = pwrite(Descriptor(), &value, 1, address);
  if (n < 0) ThrowErrno(errno, path_);
  if (n != 1)
    throw PlatformFailure(kDeviceIoError, path_ + ": no port " + std::to_string(address));
}

}  // namespace tc
