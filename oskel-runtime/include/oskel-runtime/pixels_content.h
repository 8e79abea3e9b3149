#pragma once
// An image element's content from a `Pixels` buffer: the producer rewrites
// the buffer in place, the paint build packs its pixels into the window's
// image atlas and draws them stretched over the element's box.
//
//   Element().key("canvas").fill().image(pixels_content(doc.picture))

#include <memory>
#include <optional>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-render/pixels.h"
#include "oskel/element_records.h"

namespace oskel {

struct PixelsCell final : ContentCell {
  explicit PixelsCell(Pixels shown) : pixels(std::move(shown)) {}
  Pixels pixels;
};

ContentBinding pixels_content(const Pixels& pixels);

// The image record for a content binding over `rect` (device pixels); none
// when the binding holds no pixels or they are empty.
std::optional<Instance> pixels_instance(ImageAtlas& atlas, const ContentBinding& content,
                                        const Vec4& rect, const Vec4& radii, float opacity);

}  // namespace oskel
