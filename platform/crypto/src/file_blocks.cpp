#include "file_blocks.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"

namespace kiv::crypto {

Result<void> read_file_blocks(const std::filesystem::path& path,
                              const std::function<void(ByteView)>& consume) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return fail(errno == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                path.string() + ": " + std::strerror(errno));
  std::vector<std::uint8_t> buffer(65536);
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ErrorKind::io, path.string() + ": " + std::strerror(errno));
    if (got == 0) return {};
    consume(ByteView(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace kiv::crypto
