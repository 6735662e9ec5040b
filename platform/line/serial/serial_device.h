// A serial device as the caller's line: opened non-blocking and without becoming the controlling
// terminal, raw, at the open text's rate and framing, with the modem lines left to the door
// (CLOCAL on, no hardware flow control) and DTR kept up when the device is closed (HUPCL off).
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/line/link.h"
#include "platform/line/stream_line.h"

namespace tc {

// The settings for the line on top of the device's own: raw, CLOCAL on, CRTSCTS and HUPCL off,
// no software flow control, and the open text's framing, the device's wherever the text gives
// none. The rate is set apart.
termios LineSettings(const termios& device, const OpenText& text);

// Opens and sets up the device at `path`; returns its descriptor. No rate in `text` leaves the
// device's rate, no framing its framing. PlatformFailure: a missing device or one that is no
// terminal 68, permission 70, other open errors their errno code, settings or a rate the device
// refuses 57.
int OpenSerialDevice(const std::string& path, const OpenText& text);
// Sets up a device that is open already (`fd`, named `path` in failures) as OpenSerialDevice
// sets up the device it opens; PlatformFailure 57 when the device refuses.
void SetUpSerialDevice(int fd, const std::string& path, const OpenText& text);

// Opens `path` again just long enough to raise DTR, keeping HUPCL off so that the close leaves
// it up. Best effort: the visit is ending, so a device that cannot be reached is left as it is.
void RaiseDtrOnClosedDevice(const std::string& path);

class SerialLine : public StreamLine {
 public:
  explicit SerialLine(int fd) : StreamLine(fd, fd, true) {}
  bool Serial() const override { return true; }
};

}  // namespace tc
