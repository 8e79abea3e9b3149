#pragma once
// Keeping both versions when two writers changed one file: ours goes into a
// copy beside it, "<stem> (conflict N)<extension>", and theirs stays.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kiv::files {

// The N-th conflict copy's path for `target`, in the same folder.
std::filesystem::path conflict_copy_name(const std::filesystem::path& target, unsigned n);

// Writes `bytes` durably to the first conflict copy name not taken (N from
// 1), never over an existing file, even one created meanwhile by someone
// else. The copy gets the target's permission bits plus the owner's write
// bit (0600 when the target is gone), so it is no more readable than the
// note it came from. Gives the path written.
Result<std::filesystem::path> write_conflict_copy(const std::filesystem::path& target,
                                                  std::string_view bytes);

}  // namespace kiv::files
