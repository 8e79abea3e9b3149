/*
 * Decodes one line of worker output into a Reply. decode_reply parses the line and reads "type",
 * then Members fetches the members that this type needs, checking presence, repetition and JSON
 * type. The first failed check ends decoding with a parse error, so a Reply is never partly
 * filled.
 */
#include "kiv-speech/local/worker_reply.h"

#include <map>

#include "local/repeated_keys.h"

namespace kiv::speech {
namespace {

using json::Json;

// Only paths of length one count, so a repeat inside a nested object passes.
Result<void> refuse_repeated(const std::vector<json::RepeatedKey>& repeats, std::string_view key) {
  return refuse_repeats(repeats, [key](const std::vector<std::string>& path) {
    return path.size() == 1 && path[0] == key;
  });
}

// The members the variant names; a named member given twice is refused, one
// it does not name may repeat.
struct Members {
  // Both are references into the ParsedJson of decode_reply, so a Members must not outlive it.
  const Json& object;
  const std::vector<json::RepeatedKey>& repeats;

  Result<const Json*> required(std::string_view key) const {
    // Repeats are checked on access, and so only for members the type uses:
    // {"type":"started","id":7,"id":8} fails, while a repeated "x" in its place passes.
    KIV_TRY(refuse_repeated(repeats, key));
    const Json* value = json::find_member(object, key);
    if (!value) return fail(ErrorKind::parse, "missing \"" + std::string(key) + "\"");
    return value;
  }
  Result<std::uint64_t> id() const {
    const Json* value = KIV_TRY(required("id"));
    // Refuses -3, 7.5 and "7" instead of converting them.
    if (!value->is_number_unsigned())
      return fail(ErrorKind::parse, "\"id\" must be an unsigned integer");
    return value->get<std::uint64_t>();
  }
  Result<std::string> text(std::string_view key) const {
    const Json* value = KIV_TRY(required(key));
    if (!value->is_string())
      return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be a string");
    return value->get<std::string>();
  }
  // An empty array is accepted and gives an empty list; a single element that is not a string
  // fails the whole member.
  Result<std::vector<std::string>> texts(std::string_view key) const {
    const Json* value = KIV_TRY(required(key));
    if (!value->is_array())
      return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be an array");
    std::vector<std::string> out;
    for (const Json& element : *value) {
      if (!element.is_string())
        return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must hold strings");
      out.push_back(element.get<std::string>());
    }
    return out;
  }
};

}  // namespace

// Compiles only while each alternative of Reply has an id member; route_reply relies on it to find
// the run.
std::uint64_t reply_id(const Reply& reply) {
  return std::visit([](const auto& variant) { return variant.id; }, reply);
}

Result<Reply> decode_reply(std::string_view line) {
  json::ParsedJson parsed = KIV_TRY(json::parse_json_noting_repeats(line));
  const Json& object = parsed.value;
  if (!object.is_object()) return fail(ErrorKind::parse, "a reply must be an object");
  // Checked before the lookup, because with two "type" members the choice of variant would be
  // ambiguous.
  KIV_TRY(refuse_repeated(parsed.repeated_keys, "type"));
  const Json* tag = json::find_member(object, "type");
  if (!tag) return fail(ErrorKind::parse, "missing \"type\"");
  if (!tag->is_string()) return fail(ErrorKind::parse, "\"type\" must be a string");
  const std::string& type = tag->get_ref<const std::string&>();
  Members members{object, parsed.repeated_keys};
  // Braced initialisers are evaluated from left to right, so if several members are bad, the error
  // names the first one listed.
  if (type == "loaded")
    return ReplyLoaded{KIV_TRY(members.id()), KIV_TRY(members.text("backend")),
                       KIV_TRY(members.texts("languages"))};
  if (type == "started") return ReplyStarted{KIV_TRY(members.id())};
  if (type == "text") return ReplyText{KIV_TRY(members.id()), KIV_TRY(members.text("text"))};
  if (type == "error")
    return ReplyError{KIV_TRY(members.id()), KIV_TRY(members.text("name")),
                      KIV_TRY(members.text("error"))};
  return fail(ErrorKind::parse, "unknown reply type \"" + type + "\"");
}

}  // namespace kiv::speech
