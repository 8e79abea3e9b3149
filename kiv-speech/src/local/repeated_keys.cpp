/*
 * Turns the repeated keys noted during a JSON parse into a parse error, but only for the paths the
 * caller's predicate picks.
 */
#include "local/repeated_keys.h"

namespace kiv::speech {

Result<void> refuse_repeats(const std::vector<json::RepeatedKey>& repeats,
                            const RefusedRepeat& refused) {
  // A picked path must not be empty, since its last element names the key in the message.
  for (const json::RepeatedKey& repeat : repeats)
    if (refused(repeat.path))
      return fail(ErrorKind::parse, "key \"" + repeat.path.back() + "\" given twice");
  return {};
}

Result<json::Json> parse_json_refusing(std::string_view text, const RefusedRepeat& refused) {
  json::ParsedJson parsed = KIV_TRY(json::parse_json_noting_repeats(text));
  KIV_TRY(refuse_repeats(parsed.repeated_keys, refused));
  return std::move(parsed.value);
}

}  // namespace kiv::speech
