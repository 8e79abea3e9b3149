#pragma once
// The OCR program's answer, {"texts": [...]}: one text, or null for an image
// that gave none, per image in order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::core {

// Fails when "texts" is missing, is not an array, or does not hold exactly
// `expected` entries. Entries that are not strings count as no text.
Result<std::vector<std::optional<std::string>>> image_texts_from_json(std::string_view text,
                                                                      std::size_t expected);

}  // namespace kiv::core
