#pragma once
// Rendering the drawing: one item into a pixmap, the view's picture with its
// two-level cache and editing overlays, and the PNG export.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kiv-draw/doc.h"
#include "kiv-draw/raster.h"
#include "oskel/geometry.h"

namespace kiv::draw {

// Paper and dots of the canvas.
Rgb paper_rgb(bool dark);    // #fbf9f4, #191713
Rgb dot_rgb(bool dark);      // #3c321e, #fff6e0
float dot_alpha(bool dark);  // 0.52, 0.56

std::uint32_t shape_seed_hash(std::string_view text);
// Draw k (k = 1, 2, ...) of Mulberry32 from `seed`, in [0, 1).
double mulberry32(std::uint32_t seed, std::uint32_t k);

// The item's path in its local coordinates (what render_item fills or
// strokes), and whether it is filled rather than stroked.
struct ItemPath {
  Path path;
  bool filled = false;
};
ItemPath item_path(const DrawItem& item);
// The document-to-pixmap transform with the item's position and rotation.
Affine item_transform(const DrawItem& item, const Affine& transform);
void render_item(Pixmap& pixmap, const DrawItem& item, const Affine& transform, bool dark,
                 const CoverageMask* mask, float opacity);

void draw_dot_grid(Pixmap& pixmap, Vec2 pan, float zoom, Rgb color, float scale, float alpha);

// Linear-light palette colour to sRGB paint (opaque black when unusable).
Paint palette_paint(oskel::Color color);
std::uint32_t pack_rgba(Paint paint);

// The two colours of the window's palette the view paints with: the
// background (behind an annotated image) and the text colour (the image's
// frame). Linear light, as the palette holds them.
struct ViewPalette {
  oskel::Color background;
  oskel::Color text;
};

// Fills the document's picture for the window; cheap when nothing changed.
void render_view(DrawDoc& doc, const ViewPalette& palette, float scale);
// The editing aids in device pixels (image frame, selection, eraser trail,
// marquee, caret).
void draw_overlays(Pixmap& pixmap, const DrawDoc& doc, const ViewPalette& palette, float scale);
void stroke_overlay_path(Pixmap& pixmap, const Path& path, Paint paint, float width);
void draw_handle_dot(Pixmap& pixmap, Vec2 centre, float scale, Paint fill, Paint rim);
// Four document points of an item rotated about `centre` (not at all for a
// rotation of exactly 0), then mapped to output pixels through the document's
// view: (p + view_offset) × zoom × scale.
std::array<Vec2, 4> item_points_to_pixels(const std::array<Vec2, 4>& points, float rotation,
                                          Vec2 centre, const DrawDoc& view, float scale);

// The PNG of the drawing (or of the annotated image with the items); empty
// when there is nothing to export. Reads the document only.
std::vector<std::uint8_t> render_png(const DrawDoc& doc);

}  // namespace kiv::draw
