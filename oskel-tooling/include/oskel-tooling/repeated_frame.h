#pragma once
// A headless run steps every frame, but most of them repeat the last one
// drawn: the same records over the same clear colour, with no new glyph or
// image pixels. Drawing such a frame again would leave the target's pixels
// exactly as they are, and on a software GPU it costs the better part of a
// second, so a long run would spend minutes (and, left unwaited, its exit)
// draining frames nobody sees. This remembers what was drawn last.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-render/renderer.h"

namespace oskel {

// Whether the atlas holds pixels the renderer has not uploaded yet; ask
// before the upload, which clears the marks.
bool atlas_has_new_pixels(const ImageAtlas& atlas);

class RepeatedFrame {
 public:
  // Whether drawing would give the target the pixels it already holds;
  // new image pixels are asked of the atlas apart (`atlas_has_new_pixels`).
  bool repeats(std::span<const GlyphPageUpload> glyph_pages, std::span<const Instance> instances,
               const std::array<float, 4>& clear) const;
  void drawn(std::span<const Instance> instances, const std::array<float, 4>& clear);

 private:
  std::optional<std::vector<Instance>> m_instances;
  std::array<float, 4> m_clear{};
};

}  // namespace oskel
