/*
 * Remembers which model files have passed their digest check, so that a large file need not be
 * hashed at each start. The proof is kept twice: as a fingerprint in memory, guarded by
 * verified_mutex, and as a small JSON receipt beside the model. model_is_verified tries the memory
 * first and then the receipt, while write_receipt and forget_receipt change both. A receipt is
 * tied to the file's modification time, so it stops counting once that changes.
 */
#include "kiv-speech/local/model_receipt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/file_read.h"
#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "local/repeated_keys.h"

namespace kiv::speech {
namespace {

using json::Json;

Result<std::uint64_t> whole_number(const Json& value, std::string_view key) {
  if (!value.is_number_unsigned())
    return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be a non-negative integer");
  return value.get<std::uint64_t>();
}

Result<std::string> digest_text(const Json& value) {
  if (!value.is_string()) return fail(ErrorKind::parse, "\"sha256\" must be a string");
  return value.get<std::string>();
}

// A receipt is a few dozen bytes that Kiv wrote itself.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  Result<std::string> text = read_regular_file(path, {.max_bytes = 1 << 16, .follow_links = false});
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::string receipt_text(const Receipt& receipt) {
  return "{\"bytes\":" + std::to_string(receipt.bytes) +
         ",\"sha256\":" + json::dump_json(Json(receipt.sha256)) +
         ",\"modified_ns\":" + std::to_string(receipt.modified_ns) + "}";
}

Result<Receipt> parse_receipt(std::string_view text) {
  // A known key given twice is refused; unknown keys may repeat.
  Json root = KIV_TRY(parse_json_refusing(text, [](const std::vector<std::string>& path) {
    // A path of length one means a top-level key; the same names deeper down may repeat.
    return path.size() == 1 &&
           (path[0] == "bytes" || path[0] == "sha256" || path[0] == "modified_ns");
  }));
  Receipt receipt;
  // The array form has no names, so order decides: bytes, digest, modification time.
  if (root.is_array()) {
    if (root.size() != 3) return fail(ErrorKind::parse, "a receipt array holds three values");
    receipt.bytes = KIV_TRY(whole_number(root[0], "bytes"));
    receipt.sha256 = KIV_TRY(digest_text(root[1]));
    receipt.modified_ns = KIV_TRY(whole_number(root[2], "modified_ns"));
    return receipt;
  }
  if (!root.is_object()) return fail(ErrorKind::parse, "a receipt must be an object");
  const Json* bytes = json::find_member(root, "bytes");
  const Json* sha256 = json::find_member(root, "sha256");
  const Json* modified = json::find_member(root, "modified_ns");
  if (!bytes || !sha256 || !modified) return fail(ErrorKind::parse, "a receipt key is missing");
  receipt.bytes = KIV_TRY(whole_number(*bytes, "bytes"));
  receipt.sha256 = KIV_TRY(digest_text(*sha256));
  receipt.modified_ns = KIV_TRY(whole_number(*modified, "modified_ns"));
  return receipt;
}

std::optional<std::uint64_t> file_modified_ns(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_mtim.tv_sec < 0 || info.st_mtim.tv_nsec < 0 || info.st_mtim.tv_nsec >= 1'000'000'000)
    return std::nullopt;
  // The product is formed in 128 bits so that the limit check below sees the true value. A time of
  // 2 s and 5 ns gives 2000000005.
  unsigned __int128 total = static_cast<unsigned __int128>(info.st_mtim.tv_sec) * 1'000'000'000u +
                            static_cast<unsigned>(info.st_mtim.tv_nsec);
  if (total > UINT64_MAX) return std::nullopt;
  return static_cast<std::uint64_t>(total);
}

bool model_is_verified(ModelDownloads& downloads, const LocalModel& model) {
  std::optional<std::string> cached;
  {
    std::lock_guard lock(downloads.verified_mutex);
    auto found = downloads.verified.find(model.id);
    if (found != downloads.verified.end()) cached = found->second;
  }
  const std::filesystem::path path = model_file_path(downloads, model);
  std::optional<std::string> fingerprint = file_fingerprint(path);
  if (!fingerprint) return false;
  // The same path, size and time as when the file was last confirmed, so the receipt need not be
  // read. On a mismatch the receipt decides.
  if (cached && *cached == *fingerprint) return true;

  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  std::optional<std::string> text = read_text(receipt_path(downloads, model));
  if (!text) return false;
  Result<Receipt> receipt = parse_receipt(*text);
  if (!receipt) return false;
  std::optional<std::uint64_t> modified = file_modified_ns(path);
  // The digest in the receipt is compared with the catalogue, not with the file's content. A
  // catalogue entry with a new digest therefore voids old receipts.
  bool verified = size == model.size && receipt->bytes == model.size &&
                  receipt->sha256 == model.sha256 && modified && *modified == receipt->modified_ns;
  if (!verified) return false;
  std::lock_guard lock(downloads.verified_mutex);
  // This fingerprint was taken before the checks above. If the file was altered during them, the
  // next call sees a different one and looks again.
  downloads.verified[model.id] = *fingerprint;
  return true;
}

// Call this only after the file's digest has been checked: it records the catalogue's size and
// digest without reading the content.
void write_receipt(ModelDownloads& downloads, const LocalModel& model) {
  const std::filesystem::path path = model_file_path(downloads, model);
  if (std::optional<std::string> fingerprint = file_fingerprint(path)) {
    std::lock_guard lock(downloads.verified_mutex);
    downloads.verified[model.id] = *fingerprint;
  }
  std::optional<std::uint64_t> modified = file_modified_ns(path);
  if (!modified) return;
  std::string text = receipt_text({model.size, model.sha256, *modified});
  UniqueFd fd(::open(receipt_path(downloads, model).c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  // A failed write is tolerated. The memory entry still serves this process, and a receipt cut
  // short does not parse, so a later start hashes the file again.
  if (fd) (void)write_all(fd.get(), text);
}

void forget_receipt(ModelDownloads& downloads, const LocalModel& model) {
  {
    std::lock_guard lock(downloads.verified_mutex);
    downloads.verified.erase(model.id);
  }
  std::error_code ignored;
  std::filesystem::remove(receipt_path(downloads, model), ignored);
}

// A cheap test by size; a missing file sets the error and counts as not present.
bool model_file_present(const ModelDownloads& downloads, const LocalModel& model) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(model_file_path(downloads, model), error);
  return !error && size == model.size;
}

}  // namespace kiv::speech
