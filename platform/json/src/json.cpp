#include "json/json.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace kiv::json {
namespace {

// nlohmann reports the byte count read when it gave up; the offending byte is
// the last one read.
std::string position_text(std::string_view text, std::size_t bytes_read) {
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

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax
// error …" → "syntax error …": the position is ours, the reason theirs.
std::string reason_of(const nlohmann::json::parse_error& error) {
  std::string_view what = error.what();
  const std::size_t colon = what.find(": ");
  if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  return std::string(what);
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    return fail(ErrorKind::parse, position_text(text, error.byte) + ": " + reason_of(error));
  } catch (const std::exception& error) {
    return fail(ErrorKind::parse, error.what());
  }
}

Result<Json> read_json_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int error = errno;
    return fail(error == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                path.string() + ": " + std::strerror(error));
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return fail(ErrorKind::io, path.string() + ": read failed");
  Result<Json> parsed = parse_json(content.view());
  if (!parsed) return fail(ErrorKind::parse, path.string() + ": " + parsed.error().message);
  return parsed;
}

std::string dump_json(const Json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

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
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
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
  if (member->is_number_integer()) {
    const auto value = member->get<std::int64_t>();
    if (value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  }
  return std::nullopt;
}

std::optional<double> get_number(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

}  // namespace kiv::json
