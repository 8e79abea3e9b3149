#include "crypto/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"

namespace kiv::crypto {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  State() { EVP_DigestInit_ex(context, EVP_sha256(), nullptr); }
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(ByteView bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
  EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
  return digest;
}

Sha256Digest sha256(ByteView bytes) {
  Sha256 state;
  state.update(bytes);
  return state.finish();
}

std::string sha256_hex(ByteView bytes) {
  return to_hex(sha256(bytes));
}

Result<Sha256Digest> sha256_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return fail(errno == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                path.string() + ": " + std::strerror(errno));
  Sha256 state;
  std::vector<std::uint8_t> buffer(65536);
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ErrorKind::io, path.string() + ": " + std::strerror(errno));
    if (got == 0) break;
    state.update(ByteView(buffer.data(), static_cast<std::size_t>(got)));
  }
  return state.finish();
}

}  // namespace kiv::crypto
