/*
 * Makes a list's row keys unique in place, and words and prints the warnings for the renamed ones.
 */
#include "virtual/virtual_row_keys.h"

#include <unordered_set>

namespace oskel {

std::vector<DuplicateKey> find_duplicate_keys(std::vector<std::string>& keys) {
  std::vector<DuplicateKey> out;
  // Holds the later keys too, so a new name cannot take one of them: a, a, a#dup1 turns the second
  // into a#dup2.
  std::unordered_set<std::string> used(keys.begin(), keys.end());
  if (used.size() == keys.size()) return out;
  std::unordered_set<std::string_view> seen;
  seen.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (seen.insert(keys[i]).second) continue;
    std::string renamed;
    for (size_t n = 1;; ++n) {
      renamed = keys[i] + "#dup" + std::to_string(n);
      if (!used.contains(renamed)) break;
    }
    used.insert(renamed);
    out.push_back({i, keys[i], renamed});
    // `seen` holds views into `keys`. This entry's own view was refused above, so overwriting the
    // string leaves no view dangling.
    keys[i] = std::move(renamed);
    seen.insert(keys[i]);
  }
  return out;
}

std::string duplicate_key_warning(std::string_view key, std::string_view list_path) {
  std::string out = "duplicate virtual row key ";
  out += key;
  out += " under ";
  out += list_path;
  out += "; give rows unique keys";
  return out;
}

size_t print_duplicate_key_warnings(std::span<const DuplicateKey> duplicates,
                                    std::string_view list_path, std::FILE* out) {
  // The warning is for the developer; repeating it every commit drowns it.
  thread_local std::unordered_set<std::string> printed;
  size_t lines = 0;
  for (const DuplicateKey& d : duplicates) {
    // The set is shared by all lists on the thread, so a key already printed for one list stays
    // quiet for another.
    if (!printed.insert(d.key).second) continue;
    const std::string line = "oskel: " + duplicate_key_warning(d.key, list_path) +
                             "; the later one is renamed " + d.renamed + "\n";
    std::fputs(line.c_str(), out);
    ++lines;
  }
  return lines;
}

}  // namespace oskel
