#include <algorithm>
#include <string>
#include <vector>

#include "json/json.h"
#include "transcribe_worker/protocol.h"

namespace kiv::transcribe {
namespace {

using json::Json;

Error bad(std::string message) {
  return Error{ErrorKind::parse, std::move(message)};
}

// The request object, with the keys given more than once at its top level
// (the parse keeps only the last value of each).
struct Entries {
  Json object;
  std::vector<std::string> repeated;

  bool is_repeated(std::string_view key) const {
    return std::find(repeated.begin(), repeated.end(), key) != repeated.end();
  }
};

// The reader's "line 1, column C: reason"; trailing input gets a plain name
// of its own.
std::string describe(const std::string& message) {
  if (message.find("; expected end of input") != std::string::npos)
    return "trailing characters at " + message.substr(0, message.find(": "));
  return "parse error: " + message;
}

Result<Entries> parse_object(std::string_view line) {
  Result<json::ParsedJson> parsed = json::parse_json_noting_repeats(line);
  if (!parsed) return std::unexpected(bad(describe(parsed.error().message)));
  Entries entries{std::move(parsed->value), {}};
  if (!entries.object.is_object())
    return std::unexpected(bad(std::string("invalid type: ") + entries.object.type_name() +
                               ", expected a request object"));
  for (json::RepeatedKey& repeat : parsed->repeated_keys)
    if (repeat.path.size() == 1) entries.repeated.push_back(std::move(repeat.path[0]));
  return entries;
}

// A listed field: absent, or present exactly once.
Result<const Json*> field(const Entries& entries, std::string_view key) {
  if (entries.is_repeated(key))
    return std::unexpected(bad("duplicate field `" + std::string(key) + "`"));
  return json::find_member(entries.object, key);
}

Result<const Json*> required(const Entries& entries, std::string_view key) {
  const Json* value = KIV_TRY(field(entries, key));
  if (!value) return std::unexpected(bad("missing field `" + std::string(key) + "`"));
  return value;
}

Error wrong_type(std::string_view key, const Json& value, std::string_view expected) {
  return bad("invalid type for `" + std::string(key) + "`: " + value.type_name() + " " +
             json::dump_json(value) + ", expected " + std::string(expected));
}

Result<std::uint64_t> unsigned_field(const Entries& entries, std::string_view key) {
  const Json* value = KIV_TRY(required(entries, key));
  if (!value->is_number_unsigned())
    return std::unexpected(wrong_type(key, *value, "an unsigned 64-bit integer"));
  return value->get<std::uint64_t>();
}

Result<std::string> string_field(const Entries& entries, std::string_view key) {
  const Json* value = KIV_TRY(required(entries, key));
  if (!value->is_string()) return std::unexpected(wrong_type(key, *value, "a string"));
  return value->get<std::string>();
}

Result<bool> bool_field(const Entries& entries, std::string_view key) {
  const Json* value = KIV_TRY(required(entries, key));
  if (!value->is_boolean()) return std::unexpected(wrong_type(key, *value, "a boolean"));
  return value->get<bool>();
}

Result<std::optional<std::string>> language_field(const Entries& entries) {
  const Json* value = KIV_TRY(field(entries, "language"));
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string())
    return std::unexpected(wrong_type("language", *value, "a string or null"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::vector<std::string>> vocabulary_field(const Entries& entries) {
  const Json* value = KIV_TRY(field(entries, "vocabulary"));
  if (!value) return std::vector<std::string>();
  if (!value->is_array())
    return std::unexpected(wrong_type("vocabulary", *value, "an array of strings"));
  std::vector<std::string> words;
  words.reserve(value->size());
  for (const Json& word : *value) {
    if (!word.is_string()) return std::unexpected(wrong_type("vocabulary", word, "a string"));
    words.push_back(word.get<std::string>());
  }
  return words;
}

}  // namespace

Result<Request> parse_request_line(std::string_view line) {
  Entries entries = KIV_TRY(parse_object(line));
  const Json* type = KIV_TRY(required(entries, "type"));
  if (!type->is_string()) return std::unexpected(wrong_type("type", *type, "a string"));
  const std::string& kind = type->get_ref<const std::string&>();

  if (kind == "load") {
    LoadRequest load;
    load.id = KIV_TRY(unsigned_field(entries, "id"));
    load.lib = KIV_TRY(string_field(entries, "lib"));
    load.path = KIV_TRY(string_field(entries, "path"));
    load.cpu = KIV_TRY(bool_field(entries, "cpu"));
    return load;
  }
  if (kind == "run") {
    RunRequest run;
    run.id = KIV_TRY(unsigned_field(entries, "id"));
    run.language = KIV_TRY(language_field(entries));
    run.samples = KIV_TRY(unsigned_field(entries, "samples"));
    run.vocabulary = KIV_TRY(vocabulary_field(entries));
    return run;
  }
  if (kind == "abort") return AbortRequest{KIV_TRY(unsigned_field(entries, "id"))};
  if (kind == "warm") return WarmRequest{};
  return std::unexpected(
      bad("unknown variant `" + kind + "`, expected one of `load`, `run`, `abort`, `warm`"));
}

}  // namespace kiv::transcribe
