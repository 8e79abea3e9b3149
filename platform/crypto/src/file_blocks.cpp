/*
 * Streams a regular file through one reused 64 KiB buffer, passing each piece read to the callback
 * until end of file or an error.
 */
#include "file_blocks.h"

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/file_read.h"

namespace kiv::crypto {

Result<void> read_file_blocks(const std::filesystem::path& path,
                              const std::function<void(ByteView)>& consume) {
  // A FIFO or device in the file's place is refused, not read for ever.
  Result<UniqueFd> fd = open_regular_file(path, {.max_bytes = UINT64_MAX});
  if (!fd) return fail(fd.error().kind, path.string() + ": " + fd.error().message);
  std::vector<std::uint8_t> buffer(65536);
  while (true) {
    const ssize_t got = ::read(fd->get(), buffer.data(), buffer.size());
    // A signal interrupted the read before any data arrived, so it is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ErrorKind::io, path.string() + ": " + std::strerror(errno));
    if (got == 0) return {};
    // The next read overwrites this view's bytes, so `consume` must not keep it.
    consume(ByteView(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace kiv::crypto
