/*
 * Loads a file whole as checked UTF-8 text and compares two file stamps, which is how callers
 * notice that the disk has moved on.
 */
#include "file_reads.h"

#include <fstream>
#include <iterator>

#include "base/utf8.h"
#include "kiv-core/vault.h"

namespace kiv::panels::detail {

namespace fs = std::filesystem;

std::optional<std::string> read_utf8_file(const fs::path& path) {
  std::error_code error;
  // Asked before opening, so that an oversized file is refused without being read into memory.
  if (const auto size = fs::file_size(path, error); error || size > core::kMaxNoteFileBytes)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file passes and gives an empty string, not none.
  if (in.bad() || !is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

bool same_version(const files::FileStamp& a, const files::FileStamp& b) {
  return a.modified_seconds == b.modified_seconds &&
         a.modified_nanoseconds == b.modified_nanoseconds && a.size == b.size;
}

}  // namespace kiv::panels::detail
