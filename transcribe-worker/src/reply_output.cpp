#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/pipe_write.h"
#include "transcribe_worker/io.h"

namespace kiv::transcribe {

ReplyOutput ReplyOutput::take_standard_output() {
  int replies = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (replies < 0) return ReplyOutput(-1, stdout);
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(replies);
    return ReplyOutput(-1, stdout);
  }
  return ReplyOutput(replies, nullptr);
}

ReplyOutput::ReplyOutput(ReplyOutput&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_stream(std::exchange(other.m_stream, nullptr)) {}

ReplyOutput::~ReplyOutput() {
  // Closing our duplicate is what lets kiv's reply reader see the end.
  if (m_fd >= 0) ::close(m_fd);
}

Result<void> ReplyOutput::write_all(std::string_view bytes) {
  if (m_stream) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size())
      return fail(ErrorKind::io, std::strerror(errno));
    return {};
  }
  return kiv::write_all(m_fd, bytes);
}

Result<void> ReplyOutput::flush() {
  if (m_stream && std::fflush(m_stream) != 0) return fail(ErrorKind::io, std::strerror(errno));
  return {};
}

}  // namespace kiv::transcribe
