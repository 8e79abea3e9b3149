#include "kiv-app/note_cost.h"

#include <charconv>

#include "json/json.h"
#include "yaml/resolve.h"

namespace kiv::app {

namespace {

// The YAML value as the JSON value the cost reader takes; none for a value
// JSON cannot hold (a local tag), which makes the entry unreadable.
std::optional<json::Json> as_json(const yaml::Node& node) {
  switch (yaml::value_type(node)) {
    case yaml::ValueType::null:
      return json::Json(nullptr);
    case yaml::ValueType::boolean:
      return json::Json(yaml::boolean_value(node.text));
    case yaml::ValueType::integer:
    case yaml::ValueType::floating: {
      const std::string text = yaml::number_text(node.text);
      double value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return json::Json(value);
    }
    case yaml::ValueType::string:
      return json::Json(node.text);
    case yaml::ValueType::sequence: {
      json::Json out = json::Json::array();
      for (const yaml::Node& item : node.items) {
        std::optional<json::Json> value = as_json(item);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
      }
      return out;
    }
    case yaml::ValueType::mapping: {
      json::Json out = json::Json::object();
      for (const yaml::MapEntry& entry : node.entries) {
        if (!entry.key.is_scalar()) return std::nullopt;
        std::optional<json::Json> value = as_json(entry.value);
        if (!value) return std::nullopt;
        out[entry.key.text] = std::move(*value);
      }
      return out;
    }
    case yaml::ValueType::tagged:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<speech::DictationFigures> note_cost(const std::map<std::string, yaml::Node>& extra) {
  const auto entry = extra.find("cost");
  if (entry == extra.end()) return std::nullopt;
  const std::optional<json::Json> value = as_json(entry->second);
  if (!value) return std::nullopt;
  return speech::figures_from_note(*value);
}

}  // namespace kiv::app
