#pragma once
// Writing every byte to a file or a pipe, also into pipes whose reader may be
// gone (a child process that exited or was killed), without the SIGPIPE that
// would end the whole program.

#include <sys/types.h>
#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace kiv {

// One write(2): the count written, or -1 with errno set (EPIPE when the
// reader is gone). A SIGPIPE the write raises is consumed, never delivered.
ssize_t write_without_sigpipe(int fd, const void* data, std::size_t size);

// Writes every byte, retrying after signals and waiting while a pipe is full
// (also on a non-blocking descriptor). A failure is the system's error
// (system_error: "No space left on device", "Broken pipe" for a closed
// reader); a write that accepts nothing is "failed to write whole buffer".
Result<void> write_all(int fd, std::string_view bytes);

}  // namespace kiv
