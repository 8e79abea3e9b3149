/*
 * Turns JSON text into ordered values and reads members back without throwing over an absent or
 * mistyped one. Text goes through a builder fed by nlohmann's SAX parser, and a failure becomes an
 * error with line, column and reason; reading from a file puts the path in front. The typed
 * getters share one lookup, so a non-object, a missing key and a wrong type all come back empty.
 */
#include "json/json.h"

#include <limits>
#include <new>

#include "base/file_read.h"
#include "json_builder.h"

namespace kiv::json {
namespace {

// nlohmann reports the byte count read when it gave up; the offending byte is
// the last one read.
std::string position_text(std::string_view text, std::size_t bytes_read) {
  // Makes a zero-based offset of the count, held within the text because an error at its end may
  // count one byte more. For {"a": 1,} a count of 9 gives offset 8, hence column 9.
  const std::size_t offset = bytes_read > 0 ? std::min(bytes_read - 1, text.size()) : 0;
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first array or object past kMaxDepth opens, as a count of bytes
// read like nlohmann's positions.
std::size_t too_deep_position(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax
// error …" → "syntax error …", and "[json.exception.out_of_range.406] number
// overflow …" → "number overflow …": the position is ours, the reason theirs.
std::string reason_of(std::string_view what) {
  if (const std::size_t tag_end = what.find("] "); what.starts_with("[json.exception"))
    what.remove_prefix(tag_end + 2);
  if (what.starts_with("parse error")) {
    // The first ": " ends nlohmann's own position, so colons within the reason survive.
    const std::size_t colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  return std::string(what);
}

}  // namespace

Result<ParsedJson> parse_json_noting_repeats(std::string_view text) {
  detail::JsonBuilder builder;
  try {
    if (Json::sax_parse(text.begin(), text.end(), &builder))
      return ParsedJson{builder.take_value(), builder.take_repeated_keys()};
  } catch (const std::bad_alloc&) {
    return fail(ErrorKind::parse, "out of memory");
  }
  // Has to be asked first: when the builder refuses a bracket, the parser stops without calling
  // parse_error, so error_position() is still 0 and a scan of our own must find the place.
  if (builder.too_deep())
    return fail(ErrorKind::parse, position_text(text, too_deep_position(text)) +
                                      ": nesting deeper than " + std::to_string(kMaxDepth) +
                                      " levels");
  return fail(ErrorKind::parse, position_text(text, builder.error_position()) + ": " +
                                    reason_of(builder.error_reason()));
}

Result<Json> parse_json(std::string_view text) {
  Result<ParsedJson> parsed = parse_json_noting_repeats(text);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::move(parsed->value);
}

// Appends without looking the key up, so the caller must know it is new; a duplicate would stay in
// the object, hidden behind the first.
void append_new_member(Json& object, std::string key, Json value) {
  object.get_ref<Json::object_t&>().Container::emplace_back(std::move(key), std::move(value));
}

Result<Json> read_json_file(const std::filesystem::path& path) {
  Result<std::string> content = read_regular_file(path);
  if (!content) return fail(content.error().kind, path.string() + ": " + content.error().message);
  Result<Json> parsed = parse_json(*content);
  if (!parsed) return fail(ErrorKind::parse, path.string() + ": " + parsed.error().message);
  return parsed;
}

std::string dump_json(const Json& value, int indent) {
  // Invalid UTF-8 becomes U+FFFD, where nlohmann's default handler throws. A negative indent gives
  // a single line.
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The result points into `object` and holds only until that object changes.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> get_string(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get_ref<const std::string&>();
}

std::optional<bool> get_bool(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member || !member->is_boolean()) return std::nullopt;
  return member->get<bool>();
}

std::optional<std::int64_t> get_int(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member) return std::nullopt;
  // Must precede the is_number_integer test, which is true for unsigned values too. The parser
  // stores 42 as unsigned, so plain positive numbers take this branch.
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    // Compared before the cast, which would turn 18446744073709551615 into -1.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (member->is_number_integer()) return member->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::uint64_t> get_uint(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member) return std::nullopt;
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  // Signed but not negative occurs when a value was built in code from an int.
  if (member->is_number_integer()) {
    const auto value = member->get<std::int64_t>();
    if (value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  }
  return std::nullopt;
}

// Takes integers as well; beyond 2^53 the double may be rounded.
std::optional<double> get_number(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

}  // namespace kiv::json
