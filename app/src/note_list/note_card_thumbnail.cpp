/*
 * Builds the small square on a card that shows the first image of a note. content picks a
 * broken-image icon, an empty box or the decoded picture, all with the same side, so the card
 * keeps its layout when the picture arrives. note_card_thumbnail wraps it with an image count and
 * a press handler.
 */
#include "kiv-app/note_card_thumbnail.h"

#include <string>

#include "kiv-app/image_strip.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-core/attachments.h"
#include "kiv-ui/element_style.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::Element;

constexpr float kSide = 28;

Element broken_image_icon(const ui::Palette& palette) {
  return oskel::icon_element("lucide-image-off", 14).color(palette.muted);
}

// The note must have at least one image, as front is called unchecked; note_card tests this
// beforehand.
Element content(const AppState& state, const core::NoteRecord& record, const ui::Palette& palette) {
  const auto path = core::resolve_attachment_path(state.vault.root, record.note.images.front());
  // Tested before a thumbnail is asked for, so a file that has failed is not requested again from
  // here.
  if (!path || thumbnail_failed(state, *path))
    return Element()
        .size(kSide, kSide)
        .radius(5)
        .background(palette.fill)
        .centred()
        .child(broken_image_icon(palette));
  const auto image = note_thumbnail(state, *path, kSide);
  // Not decoded yet: an empty box until a later commit finds it.
  if (!image || !thumbnail_pixel_size(*image)) return Element().size(kSide, kSide);
  return Element()
      .size(kSide, kSide)
      .radius(5)
      .image_fit(oskel::pixels_content((*image)->pixels()), oskel::ImageFit::cover)
      .stroke(palette.dark ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.1f}, 1, 0)
      .opacity(record.note.done ? 0.5f : 1);
}

}  // namespace

Element note_card_thumbnail(const AppState& state, const core::NoteRecord& record,
                            const ui::Palette& palette) {
  Element box = Element()
                    .key("thumbnail")
                    .kind_name("button")
                    .size(kSide, kSide)
                    .margin_top(2)
                    .cursor(oskel::CursorKind::Pointer)
                    .child(content(state, record, palette));
  // The count includes the image shown: three images give "3", a single one gives no badge.
  if (record.note.images.size() >= 2)
    box = std::move(box).child(
        ui::text_line(std::to_string(record.note.images.size()), 8, 500, 12, palette.text)
            .key("image-count")
            .background(with_alpha(palette.background, 0.9f))
            .padding_x(4)
            .radius(999)
            .absolute(std::nullopt, std::nullopt, -4, -4));
  // Opens at index 0, the image the square shows.
  return std::move(box).on_press<AppState>(
      [id = record.note.id](AppState& s, oskel::HandlerContext&, oskel::Point) {
        open_note_images(s, id, 0);
      });
}

}  // namespace kiv::app
