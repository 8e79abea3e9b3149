// The region capture window's element tree: the screenshot over the whole
// window, the dimmed surroundings of the selection with its frame and size,
// or the hint while nothing is selected.

#include <algorithm>
#include <string>

#include "kiv-app/main_window_view.h"
#include "kiv-app/region_window.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-ui/window_list.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Element;

constexpr oskel::Color kDim{0, 0, 0, 0.45f};
constexpr oskel::Color kLabel{0, 0, 0, 0.72f};
constexpr oskel::Color kWhite{1, 1, 1, 1};

// A negative width or height becomes 0, so a strip with no room is empty.
Element dim(std::string key, float x, float y, float width, float height) {
  return Element()
      .key(key)
      .absolute(x, y, std::nullopt, std::nullopt)
      .size(std::max(width, 0.0f), std::max(height, 0.0f))
      .background(kDim);
}

// The user's text weight: 500 when the "weight" setting is "medium".
float hint_weight(const RegionWindowState& state) {
  // Without a host model there are no settings to read. With one, the temporary from
  // lock_app_model lasts to the end of the return statement, so the settings are read while it is
  // held.
  if (!state.host.model) return 400;
  return text_weight(ui::lock_app_model(*state.host.model)->settings);
}

std::string hint_text(const RegionWindowState& state) {
  if (!state.host.model) return "Drag to pick an area. Click for the whole screen. Esc cancels.";
  return ui::ui_text(*state.host.model, "annotate.pickHint");
}

}  // namespace

// Children are added from back to front: the picture, the dimming, then either the hint or the
// frame and size label. The root carries the drag and layout handlers itself, so they are present
// with or without a screenshot.
Element region_window_view(oskel::Cx&, const RegionWindowState& state, oskel::WindowAppearance) {
  Element root = Element()
                     .key("pick-root")
                     .fill()
                     .background({0, 0, 0, 1})
                     .cursor(oskel::CursorKind::Crosshair)
                     .on(&oskel::ElementProps::on_drag, region_pointer_handler())
                     .on_rect(region_layout_handler());
  if (state.screenshot && state.shot_image)
    root = std::move(root).child(Element()
                                     .key("pick-shot")
                                     .absolute(0, 0, 0, 0)
                                     .image(oskel::pixels_content(*state.shot_image)));

  // The same test as in region_crop_rect, so while the hint shows, a release or Enter takes the
  // whole screenshot.
  if (!state.selecting || !region_is_selection(state)) {
    Element hint = Element()
                       .key("pick-hint")
                       .height(30)
                       .padding_x(12)
                       .background(kLabel)
                       .radius(8)
                       .centred()
                       .child(ui::text_line(hint_text(state), 13, hint_weight(state), 18, kWhite));
    return std::move(root)
        .child(Element().key("dim-all").absolute(0, 0, 0, 0).background(kDim))
        .child(Element()
                   .key("pick-hint-row")
                   .absolute(0, 24, 0, std::nullopt)
                   .row()
                   .justify_content(flex::AlignKeyword::center)
                   .child(std::move(hint)));
  }

  const RegionBox box = region_box(state);
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  const float width = state.window_width, height = state.window_height;
  // The top and bottom strips span the window and the side strips only the box's height, so no
  // part is dimmed twice. In an 800 by 600 window with a box from (180, 140) to (520, 360), they
  // are 800 by 140, 800 by 240, 180 by 220 and 280 by 220. The frame begins one point outside the
  // box.
  root = std::move(root)
             .child(dim("dim-top", 0, 0, width, box.y0))
             .child(dim("dim-bottom", 0, box.y1, width, height - box.y1))
             .child(dim("dim-left", 0, box.y0, box.x0, h))
             .child(dim("dim-right", box.x1, box.y0, width - box.x1, h))
             .child(Element()
                        .key("pick-frame")
                        .absolute(box.x0 - 1, box.y0 - 1, std::nullopt, std::nullopt)
                        .size(w + 2, h + 2)
                        .border(kWhite, 1));
  if (state.screenshot) {
    // The label gives image pixels, not window points: a box of 340 by 220 over an image at twice
    // the window's size reads 680 × 440.
    const CropRect crop = region_crop_rect(state);
    // The label goes 6 below the box if more than 30 points remain there, otherwise inside its
    // lower edge. At height 600, a box ending at 360 puts it at 366 and one ending at 580 puts it
    // at 550. In a box under 36 high it sits 6 below the top edge.
    const float top = height > box.y1 + 30 ? box.y1 + 6 : std::max(box.y1 - 30, box.y0 + 6);
    // Figures of equal width, so the label does not jitter as the drag grows.
    Element size = ui::text_line(
        std::to_string(crop.width) + " \u00d7 " + std::to_string(crop.height), 12, 500, 16, kWhite);
    // The whole style is copied and set again, so the size, weight and colour given to text_line
    // survive the added digit feature.
    oskel::TextStyle style = size.text->style;
    style.feature_text = "\"tnum\" 1";
    size = std::move(size).font(std::move(style));
    root =
        std::move(root).child(Element()
                                  .key("pick-size")
                                  .absolute(std::max(box.x0, 6.0f), top, std::nullopt, std::nullopt)
                                  .height(22)
                                  .padding_x(8)
                                  .background(kLabel)
                                  .radius(6)
                                  .centred()
                                  .child(std::move(size)));
  }
  return root;
}

}  // namespace kiv::app
