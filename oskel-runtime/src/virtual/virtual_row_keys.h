#pragma once
// Duplicate keys among a virtual list's rows: rows are found again by key, so
// a later duplicate is renamed "<key>#dup<n>" and reported, never an error.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

struct DuplicateKey {
  size_t index = 0;
  std::string key;      // the key before renaming
  std::string renamed;  // what the row is called now
};

// Renames every later duplicate in `keys` to "<key>#dup<n>", n the smallest
// from 1 that gives a key not used yet, and reports each renaming.
std::vector<DuplicateKey> find_duplicate_keys(std::vector<std::string>& keys);

// "duplicate virtual row key <key> under <list path>; give rows unique keys"
std::string duplicate_key_warning(std::string_view key, std::string_view list_path);

// Prints each duplicate as "oskel: <warning>; the later one is renamed
// <renamed>" to `out`, once per key and thread however often commits repeat
// it. Returns the number of lines printed.
size_t print_duplicate_key_warnings(std::span<const DuplicateKey> duplicates,
                                    std::string_view list_path, std::FILE* out = stderr);

}  // namespace oskel
