#pragma once
// ElementPath: the text that names an element's place in the tree by the keys
// of its ancestors and itself, with sibling positions ("#2") standing in for
// missing keys. Paths survive from commit to commit as long as the keys do.
//
//   root keyed "main"            → main
//   its third child, unkeyed     → main/#2
//   that child's child "row-7"   → main/#2/row-7
//   an unkeyed root              → #0

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskel {

// Appends one segment to a path held in a reused buffer: "/" unless the
// buffer is empty, then the key, or "#" and the index.
void append_path_segment(std::string& buffer, std::optional<std::string_view> key, uint64_t index);

// A new path for a child of `parent`.
std::string child_path(std::string_view parent, std::optional<std::string_view> key,
                       uint64_t index);

// Whether `path` lies strictly below `ancestor` ("list/row" below "list";
// "listing/row" and "list" are not).
bool path_is_below(std::string_view path, std::string_view ancestor);

// Whether `path` is `scope` or lies below it.
bool path_is_inside(std::string_view path, std::string_view scope);

// Whether a key or key path query names a node: the query equals the node's
// key, or it ends with "/" and the key and its earlier segments match the
// node path's keyed segments, last first ("#" segments of the path skipped).
// "a/b" matches "#0/a/#2/b" and "x/a/b", not "a/c/b".
bool key_path_matches(std::string_view query, std::string_view path,
                      std::optional<std::string_view> key);

// Whether one of the "/"-separated segments of `path` (empty ones too) is
// `name`; any path has it when no name is given.
bool key_path_has_segment(std::string_view path, std::optional<std::string_view> name);

// The entry's value when its path has `segment` as one of its "/"-separated
// pieces ("a/memo/b" has "memo", "a/memo2" does not); none otherwise.
template <class Value>
std::optional<Value> element_path_has_segment(const std::optional<std::string_view>& path,
                                              const Value& value, std::string_view segment) {
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    const size_t slash = rest.find('/');
    if (rest.substr(0, slash) == segment) return value;
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace oskel
