/*
 * Reads the texts for a list of images from a JSON object with a "texts" array. Entries match
 * images by position, so a count other than expected is an error, not a partial result.
 */
#include "kiv-core/image_texts.h"

#include "json/json.h"

namespace kiv::core {

Result<std::vector<std::optional<std::string>>> image_texts_from_json(std::string_view text,
                                                                      std::size_t expected) {
  json::Json value = KIV_TRY(json::parse_json(text));
  if (!value.is_object() || !value.contains("texts") || !value["texts"].is_array())
    return fail(ErrorKind::parse, "image texts: no \"texts\" list");
  const json::Json& texts = value["texts"];
  if (texts.size() != expected)
    return fail(ErrorKind::parse, "image texts: " + std::to_string(texts.size()) + " entries for " +
                                      std::to_string(expected) + " images");
  std::vector<std::optional<std::string>> out;
  // An entry that is not a string keeps its place as an empty optional: ["a", null] for two images
  // gives "a" and nothing. Dropping it would shift later texts to the wrong image.
  for (const json::Json& entry : texts)
    out.push_back(entry.is_string() ? std::optional(entry.get<std::string>()) : std::nullopt);
  return out;
}

}  // namespace kiv::core
