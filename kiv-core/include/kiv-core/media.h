#pragma once
// What a file is, by its name alone: image or not, and its declared MIME type.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::core {

bool is_image_file(std::string_view name);

// The lower-cased extension (dot included) of an image name; nothing else.
std::optional<std::string> image_extension(std::string_view name);

// "image/png", "audio/mp4" (also for .mp4), ..., else "application/octet-stream".
std::string media_mime_type(std::string_view name);

// The OCR companion's reply {"texts": [...]}: one optional text per image sent;
// nothing when the reply is not such an object with exactly `count` entries.
std::optional<std::vector<std::optional<std::string>>> parse_ocr_texts(std::string_view output,
                                                                       std::size_t count);

}  // namespace kiv::core
