#include "base/unique_fd.h"

#include <unistd.h>

namespace kiv {

void UniqueFd::reset(int fd) {
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (m_fd >= 0 && m_fd != fd) ::close(m_fd);
  m_fd = fd;
}

}  // namespace kiv
