#include "platform/io_ports.h"

namespace tc {

uint8_t SynthesisedPorts::In(uint16_t address) {
  switch (RegisterOffset(address)) {
    case kModemStatusOffset:
      if (!line_ || !LineAlive(*line_)) return kCtsBit | kDsrBit;
      return LineWritable(*line_) ? kDcdBit | kDsrBit | kCtsBit : kDcdBit | kDsrBit;
    case kModemControlOffset: return kDtrBit | kRtsBit;
    default: return 255;
  }
}

}  // namespace tc
