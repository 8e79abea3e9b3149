/*
 * Turns SVG text into a picture element, keeping the rasterized pixels per name in a map of the
 * calling thread so that a later call with the same name and text reuses them.
 */
#include "kiv-win-setup/named_images.h"

#include <cmath>
#include <map>
#include <span>

#include "oskel-image/svg.h"
#include "oskel-runtime/pixels_content.h"

namespace kiv::setup {

namespace {

struct NamedPicture {
  std::string svg;
  std::optional<oskel::Pixels> pixels;
};

std::map<std::string, NamedPicture, std::less<>>& pictures() {
  thread_local std::map<std::string, NamedPicture, std::less<>> map;
  return map;
}

}  // namespace

oskel::Element named_svg_picture(std::string_view name, const std::string& svg, float width,
                                 float height) {
  oskel::Element element = oskel::Element().size(width, height);
  auto& map = pictures();
  auto found = map.find(name);
  if (found == map.end()) found = map.emplace(std::string(name), NamedPicture{}).first;
  NamedPicture& picture = found->second;
  // A failed rasterization leaves pixels empty, so the next call tries again even with the same
  // text.
  if (picture.svg != svg || !picture.pixels) {
    picture.svg = svg;
    picture.pixels.reset();
    // Twice the longer side, rounded up: 22 by 22 gives 44, and 10.2 by 8 gives 21.
    const auto px = static_cast<std::uint32_t>(std::ceil(std::max(width, height) * 2));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    if (auto image = oskel::rasterize_svg(bytes, px)) {
      oskel::Pixels pixels = oskel::pixels_new();
      oskel::pixels_set_rgba(pixels, image->width, image->height, std::move(image->bytes));
      picture.pixels = std::move(pixels);
    }
  }
  if (picture.pixels) element = std::move(element).image(oskel::pixels_content(*picture.pixels));
  return element;
}

}  // namespace kiv::setup
