/*
 * Parses JSON with a callback that sees each key as it is read, and turns both syntax errors and
 * repeated keys into a parse error.
 */
#include "local/strict_json.h"

#include <set>
#include <string>
#include <vector>

namespace kiv::speech {
namespace {

struct RepeatedKey {
  std::string key;
};

}  // namespace

Result<json::Json> parse_strict_json(std::string_view text) {
  // One key set per object still open, innermost last, so {"a":{"a":1}} passes while {"a":1,"a":2}
  // is refused.
  std::vector<std::set<std::string>> open_objects;
  auto watch = [&](int, json::Json::parse_event_t event, json::Json& parsed) {
    using Event = json::Json::parse_event_t;
    if (event == Event::object_start) {
      open_objects.emplace_back();
    } else if (event == Event::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Event::key && !open_objects.empty()) {
      const std::string* key = parsed.get_ptr<const std::string*>();
      // Throwing is how the callback ends the whole parse; returning false would only discard the
      // key and carry on.
      if (key && !open_objects.back().insert(*key).second) throw RepeatedKey{*key};
    }
    return true;
  };
  try {
    return json::Json::parse(text, watch);
  } catch (const RepeatedKey& repeated) {
    return fail(ErrorKind::parse, "key \"" + repeated.key + "\" given twice");
  } catch (const nlohmann::json::exception& error) {
    return fail(ErrorKind::parse, error.what());
  }
}

}  // namespace kiv::speech
