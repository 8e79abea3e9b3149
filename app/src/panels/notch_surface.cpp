#include "kiv-app/notch_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kiv-ui/element_style.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::Element;

constexpr Color kBlack{0, 0, 0, 1};

// The curve that blends the body into the screen's top edge.
Element notch_flare(bool left) {
  oskel::VectorShape shape;
  shape.frame[2] = 6;
  shape.frame[3] = 6;
  const oskel::Point start = left ? oskel::Point{6, 0} : oskel::Point{0, 0};
  const oskel::Point control = left ? oskel::Point{0, 0} : oskel::Point{6, 0};
  const oskel::Point end = left ? oskel::Point{0, 6} : oskel::Point{6, 6};
  std::vector<oskel::Point> points;
  constexpr int kSteps = 12;
  for (int i = 0; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps, u = 1 - t;
    points.push_back({u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                      u * u * start.y + 2 * u * t * control.y + t * t * end.y});
  }
  // One point past the glyph's outer edge, so no seam shows where the
  // flare meets the screen edge.
  const float side = left ? -1.0f : 7.0f;
  points.push_back({side, 6});
  points.push_back({side, 0});
  shape.items.emplace_back(oskel::FilledPath{std::move(points), kBlack});
  return Element().key(left ? "flare-left" : "flare-right").size(6, 6).shape_content(shape);
}

}  // namespace

ui::Palette notch_palette(const core::Settings& settings) {
  ui::Palette palette = ui::palette_by_theme_name(settings.dark_theme, settings.accent, true,
                                                  static_cast<float>(settings.contrast));
  palette.background = kBlack;
  return palette;
}

NotchBodySize notch_body_size(bool expanded, const std::optional<std::pair<float, float>>& housing,
                              float width, float height) {
  if (expanded) return {width, height};
  if (housing) {
    const auto [w, h] = *housing;
    return {std::isnan(width) || width > w ? w : width, std::max(h - 1, 0.0f)};
  }
  return {std::min(width, 185.0f), 0};
}

Element notch_frame(bool expanded, const std::optional<std::pair<float, float>>& housing,
                    Element content, float width, float height) {
  const NotchBodySize body = notch_body_size(expanded, housing, width, height);
  const float radius = expanded ? 18.0f : 10.0f;
  // The content fades in slowly as the body opens and out quickly as it closes.
  const oskel::Transition fade =
      expanded ? oskel::transition_tween(0.32f, oskel::easing_cubic_bezier(0.42f, 0, 1, 1))
               : oskel::transition_tween(0.1f, oskel::easing_cubic_bezier(0, 0, 0.58f, 1));
  Element inner = Element()
                      .key("notch-inner")
                      .size(width, height)
                      .opacity(expanded ? 1.0f : 0.0f)
                      .opacity_transition(fade)
                      .child(std::move(content));
  Element notch_body = Element()
                           .key("notch-body")
                           .size(body.width, body.height)
                           .background(kBlack)
                           .radius(oskel::CornerRadii{0, 0, radius, radius})
                           .column()
                           .align_items(oskel::AlignKeyword::center)
                           .child(std::move(inner));
  Element root = Element()
                     .key("notch")
                     .row()
                     .align_items(oskel::AlignKeyword::start)
                     .justify_content(oskel::AlignKeyword::center)
                     .spring_transition(0.3f, 0.15f)
                     .child(notch_flare(true))
                     .child(std::move(notch_body))
                     .child(notch_flare(false));
  return ui::height_fraction(ui::width_fraction(std::move(root), 1), 1);
}

Element notch_text_button(std::string_view key, std::string_view label,
                          const ui::Palette& palette) {
  return ui::margins(Element()
                         .key(key)
                         .kind_name("button")
                         .height(22)
                         .padding_x(8)
                         .radius(8.6f)
                         .centred()
                         .background(palette.accent)
                         .second_fill(ui::accent_hover(palette, palette.background))
                         .press_scale(0.96f)
                         .cursor(oskel::CursorKind::Pointer)
                         .child(ui::text_line(label, 12, 500, 16, palette.on_accent)),
                     1, 1, 1, 1);
}

Element notch_icon_button(std::string_view key, std::string_view icon, bool primary,
                          std::string_view label, const ui::Palette& palette) {
  return ui::margins(
      Element()
          .key(key)
          .kind_name("button")
          .label(label)
          .size(22, 22)
          .radius(8.6f)
          .centred()
          .background(primary ? palette.accent : oskel::kTransparent)
          .second_fill(primary        ? ui::accent_hover(palette, palette.background)
                       : palette.dark ? oskel::with_alpha(palette.fill, 0.5f)
                                      : palette.fill)
          .press_scale(0.96f)
          .cursor(oskel::CursorKind::Pointer)
          .child(oskel::icon_element(icon, 14).color(primary ? palette.on_accent : palette.text)),
      1, 1, 1, 1);
}

}  // namespace kiv::app
