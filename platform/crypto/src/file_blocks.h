#pragma once
// The one loop every file hash streams through: a whole file in 64 KiB reads.

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "crypto/bytes.h"

namespace kiv::crypto {

// Hands each block of the file, in order, to `consume`. A missing file is
// `not_found`; any other open or read failure is `io`.
Result<void> read_file_blocks(const std::filesystem::path& path,
                              const std::function<void(ByteView)>& consume);

}  // namespace kiv::crypto
