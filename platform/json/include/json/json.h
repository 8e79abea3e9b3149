#pragma once
// Small helpers over nlohmann's ordered_json (members keep their order): parse
// and read to a Result, typed member lookups that never throw, and a dump that
// never throws. Library exceptions stop here.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::json {

using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this make a text unreadable: the
// copies, dumps and comparisons of a value recurse once per level.
inline constexpr int kMaxDepth = 512;

// Strict JSON: one value, nothing after it but white space, strings in valid
// UTF-8, nesting at most kMaxDepth deep, numbers that fit a double. A failure
// is a parse error whose message starts with "line L, column C: " (1-based,
// columns counted in bytes). A key given twice in one object keeps the
// first one's place and the later value. Large objects read in linear time.
Result<Json> parse_json(std::string_view text);

// Where a key was given more than once: the member names and array indices
// (as decimal text) from the top down to the object, then the key itself.
struct RepeatedKey {
  std::vector<std::string> path;
};

struct ParsedJson {
  Json value;
  std::vector<RepeatedKey> repeated_keys;  // in the order they were read
};

// parse_json for readers whose format refuses some keys given twice.
Result<ParsedJson> parse_json_noting_repeats(std::string_view text);

// Adds a member the caller knows the object does not have yet, without the
// linear search ordered_json's operator[] makes (quadratic over many keys).
void append_new_member(Json& object, std::string key, Json value);

// The whole file parsed; a missing file is not_found, a malformed one a
// parse error whose message starts with the path.
Result<Json> read_json_file(const std::filesystem::path& path);

// Compact by default, `indent` spaces per level otherwise. Invalid UTF-8
// inside strings comes out as U+FFFD instead of throwing.
std::string dump_json(const Json& value, int indent = -1);

// The member `key` of an object; null when the value is no object or has no
// such member.
const Json* find_member(const Json& object, std::string_view key);

// The member when it exists and has the type asked for; nothing otherwise.
// Integers must be JSON integers that fit the type (no fractions, no floats
// with an integral value); get_number takes any number.
std::optional<std::string> get_string(const Json& object, std::string_view key);
std::optional<bool> get_bool(const Json& object, std::string_view key);
std::optional<std::int64_t> get_int(const Json& object, std::string_view key);
std::optional<std::uint64_t> get_uint(const Json& object, std::string_view key);
std::optional<double> get_number(const Json& object, std::string_view key);

inline std::string get_string_or(const Json& object, std::string_view key,
                                 std::string_view fallback) {
  return get_string(object, key).value_or(std::string(fallback));
}
inline bool get_bool_or(const Json& object, std::string_view key, bool fallback) {
  return get_bool(object, key).value_or(fallback);
}
inline std::int64_t get_int_or(const Json& object, std::string_view key, std::int64_t fallback) {
  return get_int(object, key).value_or(fallback);
}
inline double get_number_or(const Json& object, std::string_view key, double fallback) {
  return get_number(object, key).value_or(fallback);
}

}  // namespace kiv::json
