/*
 * Keeps audio bytes in a randomly named file that only its owner can read or write, and deletes
 * the file when the object holding it goes away. The stored path stands for ownership: moving
 * hands it over, and an empty path means there is nothing to delete.
 */
#include "kiv-speech/dictation/private_audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "crypto/bytes.h"
#include "crypto/random.h"

namespace kiv::speech {

namespace {

std::string random_hex() {
  std::uint8_t bytes[8];
  crypto::fill_random(bytes);
  return crypto::to_hex(bytes);
}

}  // namespace

Result<PrivateAudioFile> PrivateAudioFile::create(const std::filesystem::path& folder,
                                                  std::string_view prefix, std::string_view suffix,
                                                  std::string_view bytes) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::filesystem::path path =
        folder / (std::string(prefix) + random_hex() + std::string(suffix));
    // O_EXCL makes the open fail if the name exists, even as a symbolic link, so an existing file
    // is never overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name clash is worth another random name, and other errors are returned at once.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(ErrorKind::io, path.string() + ": " + std::strerror(errno));
    UniqueFd file(fd);
    // Takes ownership before the write, so a failed write deletes the partial file on return.
    PrivateAudioFile made(path);
    if (Result<void> written = write_all(file.get(), bytes); !written)
      return fail(ErrorKind::io, path.string() + ": " + written.error().message);
    return made;
  }
  return fail(ErrorKind::io, "could not create a private audio file in " + folder.string());
}

PrivateAudioFile::PrivateAudioFile(PrivateAudioFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})) {}

PrivateAudioFile& PrivateAudioFile::operator=(PrivateAudioFile&& other) noexcept {
  if (this != &other) {
    // Takes over the old path, so the old file is deleted at the end of this block.
    PrivateAudioFile dropped(std::move(*this));
    m_path = std::exchange(other.m_path, {});
  }
  return *this;
}

PrivateAudioFile::~PrivateAudioFile() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);
}

}  // namespace kiv::speech
