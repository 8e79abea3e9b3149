#pragma once
// Download receipts: a small file beside a model that binds the catalogue's
// size and digest to the file's modification time, so a model proven once is
// trusted later without reading it again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "kiv-speech/local/model_store.h"

namespace kiv::speech {

struct Receipt {
  std::uint64_t bytes = 0;
  std::string sha256;
  std::uint64_t modified_ns = 0;
  bool operator==(const Receipt&) const = default;
};

// {"bytes":N,"sha256":"…","modified_ns":M}, no white space, no line feed.
std::string receipt_text(const Receipt& receipt);
// An object with the three keys in any order (others ignored, none twice),
// or an array [bytes, sha256, modified_ns].
Result<Receipt> parse_receipt(std::string_view text);

// The file's modification time in nanoseconds since the epoch; none when it
// cannot be read, lies before the epoch or does not fit 64 bits.
std::optional<std::uint64_t> file_modified_ns(const std::filesystem::path& path);

bool model_is_verified(ModelDownloads& downloads, const LocalModel& model);
void write_receipt(ModelDownloads& downloads, const LocalModel& model);
void forget_receipt(ModelDownloads& downloads, const LocalModel& model);
bool model_file_present(const ModelDownloads& downloads, const LocalModel& model);

}  // namespace kiv::speech
