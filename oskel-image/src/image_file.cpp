/*
 * Loads an image from a path or a file URL into a level list. resolve_image_url turns the URL into
 * a path with image_url_path; load_image_file reads the bytes, then rasterizes SVG or decodes a
 * raster format. An error at one step is returned and the later steps do not run.
 */
#include "oskel-image/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/hex_digit.h"
#include "base/utf8.h"
#include "oskel-image/decode.h"
#include "oskel-image/svg.h"

namespace oskel {
namespace {

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool scheme_char(char c) {
  return ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
}  // namespace

kiv::Result<std::vector<std::uint8_t>> read_image_bytes(const std::string& path,
                                                        std::uintmax_t limit,
                                                        std::string_view too_large) {
  // Opened at the end so that tellg gives the length, which is checked against the limit before
  // the buffer is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return kiv::fail(kiv::ErrorKind::io, path + ": " + std::strerror(errno));
  const std::streamoff length = in.tellg();
  if (length < 0) return kiv::fail(kiv::ErrorKind::io, path + ": " + std::strerror(errno));
  if (std::uintmax_t(length) > limit)
    return kiv::fail(kiv::ErrorKind::invalid_input, path + std::string(too_large));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.seekg(0);
  // Asks for the full length, so a file that shrank since tellg is an error rather than a buffer
  // with a zeroed tail.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
    return kiv::fail(kiv::ErrorKind::io, path + ": " + std::strerror(errno));
  return bytes;
}

kiv::Result<LevelList> load_image_file(const std::string& path, std::uint32_t size) {
  // Whole-file reads stay bounded: nothing decodable is larger than the
  // decoded-pixel budget.
  const auto bytes = KIV_TRY(read_image_bytes(path, kMaxDecodedBytes, ": the file is too large"));
  if (path_has_svg_extension(path) || looks_like_svg(bytes)) {
    const RgbaImage image = KIV_TRY(rasterize_svg(bytes, size));
    return build_image_levels(image.width, image.height, image.bytes);
  }
  return decode_encoded_image(bytes);
}

kiv::Result<std::string> image_url_path(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A colon at index 1 counts as a drive letter, so C:/a.png stays a path.
  if (colon == std::string_view::npos || colon < 2) return std::string(url);
  const std::string_view scheme = url.substr(0, colon);
  // Text that cannot be a scheme is a path too, such as "my dir:a.png" with its space.
  // "notes:1.png" does look like one and is refused below.
  if (!ascii_letter(scheme[0]) || !std::ranges::all_of(scheme, scheme_char))
    return std::string(url);
  const auto refused = [&] {
    return kiv::fail(kiv::ErrorKind::unsupported,
                     std::string(url) +
                         ": only web fetches URLs; on native fetch the bytes and call "
                         "ImageCache::load");
  };
  const bool is_file =
      scheme.size() == 4 && std::ranges::equal(scheme, std::string_view("file"),
                                               [](char a, char b) { return (a | 0x20) == b; });
  if (!is_file) return refused();
  std::string_view rest = url.substr(colon + 1);
  // The path may follow the scheme directly, after two slashes, or after two slashes and
  // localhost. Another host leaves no leading slash and is refused.
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    if (rest.size() >= 9 && rest.starts_with("localhost")) rest.remove_prefix(9);
  }
  if (rest.empty() || rest[0] != '/') return refused();
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int hi = i + 2 < rest.size() ? kiv::hex_digit_value(rest[i + 1]) : -1;
    const int lo = i + 2 < rest.size() ? kiv::hex_digit_value(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0)
      return kiv::fail(kiv::ErrorKind::invalid_input, std::string(url) + ": not a valid file URL");
    // Skipping both digits keeps a decoded percent sign from being read again: %2541 gives %41.
    path += char(hi * 16 + lo);
    i += 2;
  }
  // Checked only once the whole path is decoded, since one character can span several escapes:
  // %C3%A9 is two bytes that form a single letter.
  if (!kiv::is_valid_utf8(path))
    return kiv::fail(kiv::ErrorKind::invalid_input, std::string(url) + ": not a valid file URL");
  return path;
}

kiv::Result<LevelList> resolve_image_url(std::string_view url, std::uint32_t size) {
  return load_image_file(KIV_TRY(image_url_path(url)), size);
}

}  // namespace oskel
