#include "oskel-tooling/repeated_frame.h"

#include <algorithm>
#include <cstring>

namespace oskel {

bool atlas_has_new_pixels(const ImageAtlas& atlas) {
  return std::any_of(atlas.pages.begin(), atlas.pages.end(),
                     [](const ImagePage& page) { return page.dirty; });
}

bool RepeatedFrame::repeats(std::span<const GlyphPageUpload> glyph_pages,
                            std::span<const Instance> instances,
                            const std::array<float, 4>& clear) const {
  if (!m_instances || m_clear != clear || m_instances->size() != instances.size()) return false;
  // New pixels in a page may show under records that did not change.
  if (std::any_of(glyph_pages.begin(), glyph_pages.end(), [](const GlyphPageUpload& page) {
        return page.dirty_rows && page.dirty_rows->has_value();
      }))
    return false;
  // Bytes, not values: a NaN field must not make equal records differ.
  return instances.empty() ||
         std::memcmp(m_instances->data(), instances.data(), instances.size_bytes()) == 0;
}

void RepeatedFrame::drawn(std::span<const Instance> instances, const std::array<float, 4>& clear) {
  m_instances.emplace(instances.begin(), instances.end());
  m_clear = clear;
}

}  // namespace oskel
