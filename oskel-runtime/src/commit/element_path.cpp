/*
 * Builds paths by appending text and answers questions about them from the text alone. Keys go in
 * unescaped, so one that contains "/" reads back as several segments and one that starts with "#"
 * passes for a sibling position. Key path queries are matched from the last segment back.
 */
#include "commit/element_path.h"

#include <charconv>

namespace oskel {

void append_path_segment(std::string& buffer, std::optional<std::string_view> key, uint64_t index) {
  if (!buffer.empty()) buffer += '/';
  if (key) {
    buffer += *key;
    return;
  }
  // The largest uint64_t has 20 digits, so the conversion fits and its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  buffer += '#';
  buffer.append(digits, end);
}

std::string child_path(std::string_view parent, std::optional<std::string_view> key,
                       uint64_t index) {
  std::string path;
  path.reserve(parent.size() + 1 + (key ? key->size() : 21));
  path = parent;
  append_path_segment(path, key, index);
  return path;
}

bool path_is_below(std::string_view path, std::string_view ancestor) {
  // The size test comes first, as it keeps the index of the "/" inside the path.
  return path.size() > ancestor.size() && path.starts_with(ancestor) &&
         path[ancestor.size()] == '/';
}

bool path_is_inside(std::string_view path, std::string_view scope) {
  return path == scope || path_is_below(path, scope);
}

namespace {

// Reads the "/"-separated segments of a text from the last to the first;
// every piece counts, empty ones included.
struct SegmentReader {
  std::string_view rest;
  bool done = false;
  bool next(std::string_view& segment) {
    if (done) return false;
    const size_t slash = rest.rfind('/');
    if (slash == std::string_view::npos) {
      segment = rest;
      done = true;
      return true;
    }
    segment = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    return true;
  }
};

}  // namespace

bool key_path_matches(std::string_view query, std::string_view path,
                      std::optional<std::string_view> key) {
  if (!key) return false;
  if (query == *key) return true;
  const size_t k = key->size();
  // The length test keeps size - k - 1 from wrapping below zero.
  if (query.size() <= k || !query.ends_with(*key) || query[query.size() - k - 1] != '/') {
    return false;
  }
  if (path.size() <= k || !path.ends_with(*key) || path[path.size() - k - 1] != '/') return false;
  // For "a/b" against "#0/a/#2/b" this leaves "a" and "#0/a/#2": "#2" is skipped, then "a"
  // matches.
  SegmentReader wanted{query.substr(0, query.size() - k - 1)};
  SegmentReader have{path.substr(0, path.size() - k - 1)};
  std::string_view want;
  while (wanted.next(want)) {
    std::string_view got;
    // Position segments never reach the comparison, so a "#2" among the query's earlier segments
    // cannot match.
    do {
      if (!have.next(got)) return false;
    } while (!got.empty() && got.front() == '#');
    if (got != want) return false;
  }
  // Segments left over at the front of the path do not matter.
  return true;
}

bool key_path_has_segment(std::string_view path, std::optional<std::string_view> name) {
  return !name || element_path_has_segment<bool>(path, true, *name).has_value();
}

}  // namespace oskel
