#pragma once
// An image element's content from a `Pixels` buffer: the producer rewrites
// the buffer in place, the paint build packs its pixels into the window's
// image atlas and draws them into the element's box as its fit says.
//
//   Element().key("canvas").fill().image(pixels_content(doc.picture))

#include <cstdint>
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

// How an image sits in its box: its fit, whether it keeps its pixel size,
// and its alignment on each axis (0 start, 1 centre, 2 end).
struct ImagePlacement {
  ImageFit fit = kImageFitDefault;
  bool natural_size = false;
  uint8_t align_x = 1, align_y = 1;
};

// Where an image lands (x, y, w, h, pixels) and the part of it shown there
// (x0, y0, x1, y1 in fractions of the image).
struct ImageFitResult {
  Vec4 rect;
  Vec4 source{0, 0, 1, 1};
};

// An image of `width` x `height` pixels placed in `rect` (x, y, w, h).
// `snap_weight` (0 ... 1) moves a box of whole pixels onto whole pixels.
// Nothing when a contain fit has less than one pixel to fit into: a size
// animation passes through such sizes and the image is simply not drawn.
std::optional<ImageFitResult> image_fit(const ImagePlacement& placement, const Vec4& rect,
                                        float width, float height, float snap_weight);

struct ImagePaint {
  Vec4 rect;   // the node's box, x, y, w, h (device pixels)
  Vec4 radii;  // the node's corner radii (device pixels)
  float opacity = 1;
  ImagePlacement placement;
  float snap_weight = 1;
};

// The buffer a content binding shows; none for other content.
const Pixels* bound_pixels(const ContentBinding& content);

// The image record for a content binding; none when the binding holds no
// pixels, they are empty, or no level of them is ready.
std::optional<Instance> pixels_instance(ImageAtlas& atlas, const ContentBinding& content,
                                        const ImagePaint& at);

}  // namespace oskel
