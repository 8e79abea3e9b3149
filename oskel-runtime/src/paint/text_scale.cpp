#include "paint/text_scale.h"

namespace oskel {

TextScale text_scale(float zoom, IconRasterScale mode, bool unit_scale, bool* quantised) {
  return {zoom, content_raster_scale(zoom, mode, unit_scale, quantised)};
}

void scale_text_records(std::vector<Instance>& records, size_t from, size_t to,
                        std::array<float, 2> origin, float factor) {
  if (factor == 1.0f) return;
  for (size_t i = from; i < to && i < records.size(); ++i) {
    Instance& r = records[i];
    const std::optional<InstanceKind> kind = r.kind();
    if (kind == InstanceKind::glyph && r.uv.z == 0) {
      r.uv.z = r.rect.z;
      r.uv.w = r.rect.w;
    }
    r.rect = {origin[0] + (r.rect.x - origin[0]) * factor,
              origin[1] + (r.rect.y - origin[1]) * factor, r.rect.z * factor, r.rect.w * factor};
    if (kind == InstanceKind::rounded_rect) {
      r.radii = {r.radii.x * factor, r.radii.y * factor, r.radii.z * factor, r.radii.w * factor};
      r.params.x *= factor;  // the ring's width
    }
  }
}

}  // namespace oskel
