#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "transcribe_worker/protocol.h"

namespace kiv::transcribe {
namespace {

using nlohmann::json;

Error bad(std::string message) {
  return Error{ErrorKind::parse, std::move(message)};
}

// The object's top-level entries. nlohmann keeps only the last of repeated
// keys, so the key names are collected separately to find duplicates.
struct Entries {
  json object;
  std::vector<std::string> keys;

  int count(std::string_view key) const {
    int n = 0;
    for (const std::string& k : keys) n += (k == key);
    return n;
  }
};

// The library's message without its "[json.exception...] " tag; trailing
// input gets a plain name of its own.
std::string describe(const json::parse_error& e) {
  std::string what = e.what();
  if (what.find("; expected end of input") != std::string::npos)
    return "trailing characters at byte " + std::to_string(e.byte);
  if (auto tag_end = what.find("] ");
      what.starts_with("[json.exception") && tag_end != std::string::npos)
    what.erase(0, tag_end + 2);
  return what;
}

Result<Entries> parse_object(std::string_view line) {
  Entries entries;
  auto collect_keys = [&entries](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1)
      entries.keys.push_back(parsed.get<std::string>());
    return true;
  };
  try {
    entries.object = json::parse(line.begin(), line.end(), collect_keys);
  } catch (const json::parse_error& e) {
    return std::unexpected(bad(describe(e)));
  }
  if (!entries.object.is_object())
    return std::unexpected(bad(std::string("invalid type: ") + entries.object.type_name() +
                               ", expected a request object"));
  return entries;
}

// A listed field: absent, or present exactly once.
Result<const json*> field(const Entries& entries, std::string_view key) {
  int n = entries.count(key);
  if (n > 1) return std::unexpected(bad("duplicate field `" + std::string(key) + "`"));
  if (n == 0) return nullptr;
  return &entries.object.at(std::string(key));
}

Result<const json*> required(const Entries& entries, std::string_view key) {
  const json* value = KIV_TRY(field(entries, key));
  if (!value) return std::unexpected(bad("missing field `" + std::string(key) + "`"));
  return value;
}

Error wrong_type(std::string_view key, const json& value, std::string_view expected) {
  return bad("invalid type for `" + std::string(key) + "`: " + value.type_name() + " " +
             value.dump() + ", expected " + std::string(expected));
}

Result<std::uint64_t> unsigned_field(const Entries& entries, std::string_view key) {
  const json* value = KIV_TRY(required(entries, key));
  if (!value->is_number_unsigned())
    return std::unexpected(wrong_type(key, *value, "an unsigned 64-bit integer"));
  return value->get<std::uint64_t>();
}

Result<std::string> string_field(const Entries& entries, std::string_view key) {
  const json* value = KIV_TRY(required(entries, key));
  if (!value->is_string()) return std::unexpected(wrong_type(key, *value, "a string"));
  return value->get<std::string>();
}

Result<bool> bool_field(const Entries& entries, std::string_view key) {
  const json* value = KIV_TRY(required(entries, key));
  if (!value->is_boolean()) return std::unexpected(wrong_type(key, *value, "a boolean"));
  return value->get<bool>();
}

Result<std::optional<std::string>> language_field(const Entries& entries) {
  const json* value = KIV_TRY(field(entries, "language"));
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string())
    return std::unexpected(wrong_type("language", *value, "a string or null"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::vector<std::string>> vocabulary_field(const Entries& entries) {
  const json* value = KIV_TRY(field(entries, "vocabulary"));
  if (!value) return std::vector<std::string>();
  if (!value->is_array())
    return std::unexpected(wrong_type("vocabulary", *value, "an array of strings"));
  std::vector<std::string> words;
  words.reserve(value->size());
  for (const json& word : *value) {
    if (!word.is_string()) return std::unexpected(wrong_type("vocabulary", word, "a string"));
    words.push_back(word.get<std::string>());
  }
  return words;
}

}  // namespace

Result<Request> parse_request_line(std::string_view line) {
  Entries entries = KIV_TRY(parse_object(line));
  const json* type = KIV_TRY(required(entries, "type"));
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
