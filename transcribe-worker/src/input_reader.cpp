#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "transcribe_worker/io.h"

namespace kiv::transcribe {

static_assert(std::endian::native == std::endian::little, "samples are taken as stored");

Result<bool> InputReader::fill() {
  m_begin = 0;
  for (;;) {
    ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    if (n >= 0) {
      m_end = static_cast<std::size_t>(n);
      return n > 0;
    }
    if (errno != EINTR) return fail(ErrorKind::io, std::strerror(errno));
  }
}

Result<std::string> InputReader::read_line() {
  std::string line;
  for (;;) {
    if (m_begin == m_end && !KIV_TRY(fill())) return line;
    const char* start = m_buffer.data() + m_begin;
    const char* stop = m_buffer.data() + m_end;
    const char* newline = std::find(start, stop, '\n');
    bool found = newline != stop;
    const char* take_to = found ? newline + 1 : stop;
    line.append(start, take_to);
    m_begin += static_cast<std::size_t>(take_to - start);
    if (found) return line;
  }
}

Result<void> InputReader::read_samples(std::uint64_t count, std::vector<float>& out) {
  // The array is sized for at most 32 MiB before any byte arrives and then
  // doubles only as bytes keep coming, so a count the input never delivers
  // costs little and a real block of up to 8 Mi samples is allocated once.
  constexpr std::uint64_t kFirstStep = std::uint64_t{8} << 20;
  out.clear();
  const std::uint64_t total_bytes = count * 4;  // the caller keeps count below 2^62
  std::uint64_t filled_bytes = 0;
  try {
    while (filled_bytes < total_bytes) {
      if (filled_bytes == std::uint64_t{out.size()} * 4) {
        std::uint64_t grow = std::min<std::uint64_t>(
            count - out.size(), std::max<std::uint64_t>(kFirstStep, out.size()));
        out.resize(out.size() + static_cast<std::size_t>(grow));
      }
      char* into = reinterpret_cast<char*>(out.data()) + filled_bytes;
      const std::uint64_t room =
          std::min<std::uint64_t>(total_bytes, std::uint64_t{out.size()} * 4) - filled_bytes;
      if (m_begin < m_end) {
        // Bytes already read ahead behind the request line come first.
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_end - m_begin));
        std::memcpy(into, m_buffer.data() + m_begin, take);
        m_begin += take;
        filled_bytes += take;
        continue;
      }
      // Large blocks go straight from the descriptor into the array.
      ssize_t n =
          ::read(m_fd, into, static_cast<std::size_t>(std::min<std::uint64_t>(room, 1u << 30)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(ErrorKind::io, std::strerror(errno));
      if (n == 0) {
        out.clear();
        return fail(ErrorKind::io, "failed to fill whole buffer");
      }
      filled_bytes += static_cast<std::uint64_t>(n);
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return fail(ErrorKind::io, "not enough memory for " + std::to_string(count) + " samples");
  } catch (const std::length_error&) {
    out.clear();
    return fail(ErrorKind::io, "not enough memory for " + std::to_string(count) + " samples");
  }
  return {};
}

}  // namespace kiv::transcribe
