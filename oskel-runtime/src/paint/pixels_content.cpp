/*
 * Draws a pixel buffer as an image. pixels_content wraps the buffer in a content binding and
 * bound_pixels gets it back out. pixels_instance passes the buffer's size to image_fit, which
 * works out the destination rectangle and the visible fraction of the image, then asks the atlas
 * for a level suited to that scale and builds the instance from its texels. An empty result means
 * that there is nothing to draw.
 */
#include "oskel-runtime/pixels_content.h"

#include <algorithm>
#include <cmath>

namespace oskel {
namespace {

float align_fraction(uint8_t index) {
  return index == 0 ? 0.0f : index == 2 ? 1.0f : 0.5f;
}

bool whole(float v) {
  return std::abs(v - std::round(v)) <= 1.0f / 512;
}

// The part [start, end) of an axis of which `shown` (a fraction) is seen.
std::array<float, 2> source_span(float shown, uint8_t align) {
  // Half shown gives 0.25 to 0.75 when centred, 0 to 0.5 for index 0 and 0.5 to 1 for index 2.
  if (align == 1) return {(1 - shown) / 2, (1 + shown) / 2};
  const float start = (1 - shown) * align_fraction(align);
  return {start, start + shown};
}

float toward(float from, float to, float weight) {
  // Full weight returns the target itself, since the sum could miss it by a rounding error.
  return weight >= 1 ? to : from + weight * (to - from);
}

}  // namespace

ContentBinding pixels_content(const Pixels& pixels) {
  ContentBinding binding;
  binding.cell = std::make_shared<PixelsCell>(pixels);
  // The word tells two bindings of the same buffer apart from others in
  // element comparisons.
  binding.word = pixels.id;
  return binding;
}

std::optional<ImageFitResult> image_fit(const ImagePlacement& placement, const Vec4& rect,
                                        float width, float height, float snap_weight) {
  ImageFitResult out;
  out.rect = rect;
  if (placement.fit == ImageFit::fill || !(width > 0) || !(height > 0) || rect.z <= 0 ||
      rect.w <= 0) {
    return out;
  }
  // Snapping needs a box of whole size; its position is not tested, and the rounded distances
  // below are relative to it.
  const float s = whole(rect.z) && whole(rect.w) ? std::clamp(snap_weight, 0.0f, 1.0f) : 0.0f;
  const float ax = align_fraction(placement.align_x), ay = align_fraction(placement.align_y);
  // Drawn unscaled and cropped to the box: an image 200 wide in a box of 100 keeps half its width.
  if (placement.natural_size) {
    const float w = std::isnan(rect.z) ? width : std::min(width, rect.z);
    const float h = std::isnan(rect.w) ? height : std::min(height, rect.w);
    const auto [sx0, sx1] = source_span(w / width, placement.align_x);
    const auto [sy0, sy1] = source_span(h / height, placement.align_y);
    out.source = {sx0, sy0, sx1, sy1};
    float dx = (rect.z - w) * ax, dy = (rect.w - h) * ay;
    if (s > 0) {
      dx = toward(dx, std::round(dx), s);
      dy = toward(dy, std::round(dy), s);
    }
    out.rect = {rect.x + dx, rect.y + dy, w, h};
    return out;
  }
  const float kx = rect.z / width, ky = rect.w / height;
  if (placement.fit == ImageFit::cover) {
    // The larger scale fills the box and the other axis is cropped. An image of 200 by 100 in a
    // box of 100 by 100 gets k = 1 and shows half its width.
    const float k = std::max(kx, ky);
    const auto [sx0, sx1] = source_span(rect.z / (width * k), placement.align_x);
    const auto [sy0, sy1] = source_span(rect.w / (height * k), placement.align_y);
    out.source = {sx0, sy0, sx1, sy1};
    return out;
  }
  // The clamps below need an upper bound of at least 1.
  if (!(rect.z >= 1 && rect.w >= 1)) return std::nullopt;
  // The smaller scale shows the whole image: 200 by 100 in a box of 100 by 100 becomes 100 by 50,
  // placed 25 down when centred.
  const float k = std::min(kx, ky);
  const float w = std::clamp(width * k, 1.0f, rect.z), h = std::clamp(height * k, 1.0f, rect.w);
  out.rect = {rect.x + (rect.z - w) * ax, rect.y + (rect.w - h) * ay, w, h};
  if (s > 0) {
    const float sw = std::min(rect.z, std::max(1.0f, std::round(width * k)));
    const float sh = std::min(rect.w, std::max(1.0f, std::round(height * k)));
    const Vec4 snapped{rect.x + std::round((rect.z - sw) * ax),
                       rect.y + std::round((rect.w - sh) * ay), sw, sh};
    out.rect = {toward(out.rect.x, snapped.x, s), toward(out.rect.y, snapped.y, s),
                toward(out.rect.z, snapped.z, s), toward(out.rect.w, snapped.w, s)};
  }
  return out;
}

const Pixels* bound_pixels(const ContentBinding& content) {
  // The pointer leads into the binding's cell and is valid only as long as that cell lives.
  const auto* cell = dynamic_cast<const PixelsCell*>(content.cell.get());
  return cell && cell->pixels.content ? &cell->pixels : nullptr;
}

std::optional<Instance> pixels_instance(ImageAtlas& atlas, const ContentBinding& content,
                                        const ImagePaint& at) {
  const Pixels* pixels = bound_pixels(content);
  if (!pixels || !(at.rect.z > 0) || !(at.rect.w > 0)) return std::nullopt;
  const auto [width, height] = pixels_size(*pixels);
  const std::optional<ImageFitResult> fit =
      image_fit(at.placement, at.rect, float(width), float(height), at.snap_weight);
  if (!fit) return std::nullopt;
  const Vec4& dest = fit->rect;
  const Vec4& src = fit->source;
  const float shown_x = src.z - src.x, shown_y = src.w - src.y;
  if (!(shown_x > 0) || !(shown_y > 0)) return std::nullopt;
  // Dividing by the visible fraction gives the size the whole image would have: 100 across showing
  // half asks for 200.
  const auto choice = pixels_pick_level(atlas, *pixels, dest.z / shown_x, dest.w / shown_y);
  if (!choice) return std::nullopt;
  const float lw = float(choice->width), lh = float(choice->height);
  // The start is rounded to a whole texel but the extent is not: 0.25 of a level 50 wide starts at
  // 13, not 12.5.
  const Vec4 texels{float(choice->x) + std::round(src.x * lw),
                    float(choice->y) + std::round(src.y * lh), shown_x * lw, shown_y * lh};
  Vec4 radii = at.radii;
  if (at.placement.fit != ImageFit::fill) {
    // A fitted image is rounded as a box of its own size.
    const float most = std::min(dest.z, dest.w) / 2;
    radii = {std::min(radii.x, most), std::min(radii.y, most), std::min(radii.z, most),
             std::min(radii.w, most)};
  }
  return Instance::image(dest, radii, at.opacity, choice->page, texels, choice->decoded);
}

}  // namespace oskel
