// Writing every byte of a text to a descriptor, through short writes and interrupted ones.
#pragma once

#include <string_view>

namespace tc {

// Writes all of `bytes` to `fd`. A descriptor without room (non-blocking, EAGAIN) is waited for
// in poll() until it takes more; a signal is no failure. Returns 0 once every byte is written,
// otherwise the errno that stopped the writing (EIO or EPIPE: the other side has gone), with
// what came before it written.
int WriteAll(int fd, std::string_view bytes);

}  // namespace tc
