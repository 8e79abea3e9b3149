/*
 * Tries the entries from left to right and returns the first candidate that passes all the tests;
 * a missing or unsuitable file just moves on to the next entry.
 */
#include "base/find_on_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kiv {

std::optional<std::filesystem::path> find_on_path(std::string_view search_path,
                                                  std::string_view program) {
  if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
  for (;;) {
    std::size_t colon = search_path.find(':');
    std::string_view segment = search_path.substr(0, colon);
    // Empty entries fail this test too: ":/bin" gives "" and then "/bin".
    if (segment.starts_with('/')) {
      std::string candidate(segment);
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += program;
      struct stat status {};
      if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return std::filesystem::path(candidate);
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

}  // namespace kiv
