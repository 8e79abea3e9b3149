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
  // The array grows only as bytes arrive (doubling, from 1 Mi samples, never
  // past the announced count), so a count the input never delivers costs
  // nothing and a real block is not copied more than a few times.
  constexpr std::uint64_t kFirstStep = 1 << 20;
  out.clear();
  const std::uint64_t total_bytes = count * 4;  // the caller keeps count below 2^62
  std::uint64_t filled_bytes = 0;
  try {
    while (filled_bytes < total_bytes) {
      if (m_begin == m_end && !KIV_TRY(fill()))
        return fail(ErrorKind::io, "failed to fill whole buffer");
      if (filled_bytes == std::uint64_t{out.size()} * 4) {
        std::uint64_t grow = std::min<std::uint64_t>(count - out.size(),
                                                     std::max<std::uint64_t>(kFirstStep, out.size()));
        out.resize(out.size() + static_cast<std::size_t>(grow));
      }
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(
          {total_bytes - filled_bytes, m_end - m_begin, std::uint64_t{out.size()} * 4 - filled_bytes}));
      std::memcpy(reinterpret_cast<char*>(out.data()) + filled_bytes, m_buffer.data() + m_begin, take);
      m_begin += take;
      filled_bytes += take;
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
