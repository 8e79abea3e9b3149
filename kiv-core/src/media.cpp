/*
 * Works out from a file name alone whether it is an image and what MIME type it has, and turns a
 * JSON reply of recognised texts into one optional string per expected item.
 */
#include "kiv-core/media.h"

#include "json/json.h"

#include "kiv-core/attachments.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

struct MimeRow {
  std::string_view extension;
  std::string_view type;
};

// Extensions are stored in lower case with their dot, because media_mime_type lowers the name's
// ending before it compares.
constexpr MimeRow kMimeTypes[] = {
    {".bmp", "image/bmp"},   {".gif", "image/gif"},   {".heic", "image/heic"},
    {".jpeg", "image/jpeg"}, {".jpg", "image/jpeg"},  {".png", "image/png"},
    {".tif", "image/tiff"},  {".tiff", "image/tiff"}, {".webp", "image/webp"},
    {".m4a", "audio/mp4"},   {".mp3", "audio/mpeg"},  {".mp4", "audio/mp4"},
    {".ogg", "audio/ogg"},   {".wav", "audio/wav"},   {".webm", "audio/webm"},
};

}  // namespace

std::optional<std::string> image_extension(std::string_view name) {
  return allowed_extension(name, kImageExtensions);
}

bool is_image_file(std::string_view name) {
  return image_extension(name).has_value();
}

std::string media_mime_type(std::string_view name) {
  size_t dot = name.rfind('.');
  // A dot at position 0 starts a hidden name, not an extension: ".png" gives the fallback type,
  // while "a.b.PNG" gives "image/png".
  if (dot != std::string_view::npos && dot > 0) {
    std::string extension = detail::to_lower(name.substr(dot));
    for (const MimeRow& row : kMimeTypes)
      if (row.extension == extension) return std::string(row.type);
  }
  return "application/octet-stream";
}

// The outer optional rejects the whole reply, an inner one marks a single entry that is not a
// string. With `count` 2, ["a", null] gives "a" and an empty slot, while ["a"] gives nothing.
std::optional<std::vector<std::optional<std::string>>> parse_ocr_texts(std::string_view output,
                                                                       std::size_t count) {
  Result<json::Json> reply = json::parse_json(detail::trim(output));
  if (!reply) return std::nullopt;
  const json::Json* texts = json::find_member(*reply, "texts");
  if (!texts || !texts->is_array() || texts->size() != count) return std::nullopt;
  std::vector<std::optional<std::string>> out;
  for (const auto& entry : *texts)
    out.push_back(entry.is_string() ? std::optional(entry.get<std::string>()) : std::nullopt);
  return out;
}

}  // namespace kiv::core
