/*
 * Sends all bytes over a socket, continuing after partial sends and interruptions; a closed peer
 * yields false instead of raising SIGPIPE.
 */
#include "base/socket_send.h"

#include <sys/socket.h>
#include <cerrno>
#include <cstddef>

namespace kiv {

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace kiv
