/*
 * Downloads a release package to a given path and keeps it only if its digest and size match the
 * Release. download_and_verify checks the signature and address before any request, then receive
 * writes and hashes the body in one pass, so the file need not be read back. Once the file exists,
 * a reported failure removes it. The folder functions manage a shared root under the user's cache,
 * where each new work folder gets a unique name.
 */
#include "kiv-account/update_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "ascii_case.h"
#include "base/pipe_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "crypto/sha256.h"
#include "kiv-account/entry_signature.h"
#include "kiv-account/update_fetch.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;

// The largest whole number a double holds exactly (2^53 - 1).
constexpr double kMaxProgressTotal = 9'007'199'254'740'991.0;

// "content-length" serves progress only; anything unreadable falls back to
// the manifest's size.
std::uint64_t progress_total(const http::HttpStream& stream, std::uint64_t release_size) {
  for (const auto& [name, value] : stream.headers()) {
    if (name != "content-length") continue;
    std::string_view text = value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole value: "1000 bytes" stops the search and the release size is
    // used.
    if (ec != std::errc{} || end != text.data() + text.size()) break;
    if (number >= 1 && number <= kMaxProgressTotal && std::trunc(number) == number)
      return static_cast<std::uint64_t>(number);
  }
  return release_size;
}

// Mode 0700 for every folder made; folders that exist stay as they are.
Result<void> make_private_folders(const fs::path& path) {
  fs::path partial;
  // An absolute path yields its root first and then each name, so partial grows as "/", "/a",
  // "/a/b" and parents exist before their children.
  for (const fs::path& part : path) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(system_error(errno));
  }
  return {};
}

// Running count and hash of one body, filled by receive and compared with the Release after the
// stream ends.
struct Received {
  std::uint64_t bytes = 0;
  crypto::Sha256 hash;
};

// Steps while the body streams in: the error text is what the user sees, or
// a transport error's code and fallback.
NetResult<void> receive(http::HttpStream& stream, int fd, const Release& release,
                        std::uint64_t total, Received& received,
                        const DownloadCallbacks& callbacks) {
  while (true) {
    auto chunk = stream.next_chunk();
    if (!chunk) {
      // Only the transport error's code is kept; its message gives way to kDownloadStoppedText.
      NetError error = read_error_to_net_error(chunk.error(), release.url);
      return net_fail(kDownloadStoppedText, error.code);
    }
    // A successful result holding no chunk marks the end of the body.
    if (!*chunk) return {};
    std::string_view rest = **chunk;
    while (!rest.empty()) {
      // Large chunks are split so that progress is reported at least once per kDownloadBlockBytes.
      std::string_view block = rest.substr(0, kDownloadBlockBytes);
      rest.remove_prefix(block.size());
      // Counted before the write, so the limit below rests on bytes received and not on what
      // content-length announced.
      received.bytes += block.size();
      // The excess is never written.
      if (received.bytes > release.size) return net_fail(kDownloadTooLargeText);
      received.hash.update(block);
      if (auto written = write_all(fd, block); !written) return net_fail(written.error().message);
      if (callbacks.progress) callbacks.progress(received.bytes, total, false);
    }
  }
}

}  // namespace

fs::path update_work_root() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  // Only an absolute XDG_CACHE_HOME counts; a relative one is treated as unset. Without a usable
  // HOME the result is "/.cache/kiv/updates".
  if (cache && *cache == '/') {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : "/") / ".cache";
  }
  return base / "kiv" / "updates";
}

Result<fs::path> make_update_work_folder() {
  fs::path root = update_work_root();
  KIV_TRY(make_private_folders(root));
  // mkdtemp overwrites the six X in place, hence the mutable string, and creates the folder with
  // mode 0700.
  std::string name = (root / "update-XXXXXX").string();
  if (!::mkdtemp(name.data())) return std::unexpected(system_error(errno));
  return fs::path(name);
}

// Removes whatever lies under the root, including a folder still being written to, so it must not
// overlap a download. A missing root simply gives an empty loop.
void clear_update_work_folders() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(update_work_root(), ignored))
    fs::remove_all(entry.path(), ignored);
}

NetResult<void> download_and_verify(const Release& release, const fs::path& package,
                                    const UpdateConfig& config,
                                    const DownloadCallbacks& callbacks) {
  if (auto signed_entry = check_release_signature(release, config.public_key); !signed_entry)
    return signed_entry;
  if (!url_is_allowed(config, release.url, UrlRule::package_url) || release.size > kMaxReleaseSize)
    return net_fail("zip");
  auto stream = fetch_url(config, release.url, kPackageTimeout);
  if (!stream) return std::unexpected(stream.error());
  std::uint64_t total = progress_total(*stream, release.size);

  // Never through a planted link, never over an existing file.
  UniqueFd fd(::open(package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return net_fail(system_error(errno).message);
  // Failures from here on go through discard, so that no partial or mismatched package stays at
  // the path, where O_EXCL would make the next attempt fail.
  auto discard = [&](NetError error) -> NetResult<void> {
    fd.reset();
    std::error_code ignored;
    fs::remove(package, ignored);
    return std::unexpected(std::move(error));
  };

  Received received;
  if (auto body = receive(*stream, fd.get(), release, total, received, callbacks); !body)
    return discard(body.error());
  // Forces the data to disk, so a write error the system had postponed shows up here and not after
  // success was reported.
  if (::fsync(fd.get()) != 0) return discard({"", system_error(errno).message});
  fd.reset();
  if (callbacks.progress) callbacks.progress(received.bytes, total, true);
  if (callbacks.verifying) callbacks.verifying();

  std::string digest = crypto::to_hex(received.hash.finish());
  // The digest is tested first, so a body cut short is reported with the digest text. The size
  // text appears only if the digest matches and the count does not.
  if (digest != ascii_lower(release.sha256)) return discard({"", kDownloadDigestText});
  if (received.bytes != release.size) return discard({"", kDownloadSizeText});
  return {};
}

}  // namespace kiv::account
