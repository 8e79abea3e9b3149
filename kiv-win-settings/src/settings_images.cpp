#include "kiv-win-settings/settings_images.h"

#include <cstdio>

#include "base/html_escape.h"
#include "kiv-icon/program_icon.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-win-settings/provider_actions.h"
#include "oskel-runtime/pixels_content.h"

namespace kiv::settings_window {

namespace {

oskel::SharedBytes shared_text(const std::string& text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

std::string mark_of(std::string_view id, const speech::ProviderInfo* provider) {
  if (provider && !provider->mark.empty()) return provider->mark;
  if (id.empty()) return "?";
  const char first = id.front();
  return std::string(1,
                     first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first);
}

}  // namespace

ImageRef ImagePool::named_svg(std::string_view name, const std::string& svg, float points) {
  auto found = m_named.find(name);
  if (found != m_named.end() && found->second.svg == svg && found->second.handle)
    return found->second.handle;
  ImageRef handle = m_cache.load_svg(shared_text(svg), points);
  m_named.insert_or_assign(std::string(name), Named{svg, handle});
  return handle;
}

std::string provider_logo_svg(std::string_view id) {
  const speech::ProviderInfo* provider = speech::find_provider(id);
  std::uint32_t code = 0x8e8e93;
  if (provider)
    if (const auto parsed = provider_color_code(provider->color)) code = *parsed & 0xFFFFFF;
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06x", code);
  std::string svg =
      std::string(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
          "viewBox=\"0 0 64 64\"><rect width=\"64\" height=\"64\" rx=\"17\" fill=\"") +
      colour +
      "\"/><text x=\"32\" y=\"43\" text-anchor=\"middle\" font-family=\"Inter, DejaVu Sans, "
      "sans-serif\" font-weight=\"700\" font-size=\"28\" fill=\"#ffffff\">";
  html_escape(mark_of(id, provider), svg);
  return svg + "</text></svg>";
}

void load_provider_logos(ProviderLogos& logos, ImagePool& pool) {
  ProviderLogos loaded;
  const std::span<const std::uint8_t> icon = icon::program_icon_png();
  loaded.app_icon = oskel::image_from_encoded(
      pool.cache(), std::make_shared<const std::vector<std::uint8_t>>(icon.begin(), icon.end()));
  // The cache sizes SVG by points at twice their pixels.
  for (const std::string_view id : kProviderLogoIds)
    loaded.logos.emplace(std::string(id), pool.cache().load_svg(shared_text(provider_logo_svg(id)),
                                                                kProviderLogoPixels / 2));
  logos = std::move(loaded);
}

bool image_ready(const ImageRef& image) {
  if (!image) return false;
  const auto result = image->result();
  return result && *result && **result && !(**result)->empty();
}

oskel::Element image_element(const ImageRef& image, float width, float height) {
  oskel::Element element = oskel::Element().size(width, height);
  if (!image) return element;
  return std::move(element).image(oskel::pixels_content(image->pixels()));
}

}  // namespace kiv::settings_window
