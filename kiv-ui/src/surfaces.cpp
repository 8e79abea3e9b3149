/*
 * Builds the window backdrop, the card that lies on it and an accent fade, all from a Palette.
 * panel_backdrop joins the first two: content fills a card, and the card fills the gradient
 * element inside its padding. The functions keep no state and take and return elements by value,
 * so each result belongs to the caller.
 */
#include "kiv-ui/surfaces.h"

#include <numbers>

#include "oskel-motion/color.h"
#include "oskel/constructors.h"

namespace kiv::ui {

namespace {

using oskel::BoxShadow;
using oskel::Color;
using oskel::Element;
using oskel::GradientGeometry;
using oskel::GradientStop;

// The backdrop's grey levels as fixed linear values: they sit within a
// fraction of one 8-bit step of the sRGB greys (248, 246, 245) … (24, 23, 22)
// and are kept exactly so every window's backdrop matches. Elements take
// them encoded (see palette.h).
constexpr Color kLightStops[3] = {{0.938943f, 0.924658f, 0.909318f, 1},
                                  {0.828513f, 0.815375f, 0.801271f, 1},
                                  {0.751629f, 0.739320f, 0.726109f, 1}};
constexpr Color kDarkStops[3] = {{0.031717f, 0.029351f, 0.027620f, 1},
                                 {0.013808f, 0.012788f, 0.012042f, 1},
                                 {0.009036f, 0.008519f, 0.008139f, 1}};

}  // namespace

// The edges come from two shadows instead of a border. A dark palette strengthens the black one
// (0.55 against 0.13) and weakens the white one (0.05 against 0.6).
Element card_surface(const Palette& palette) {
  const bool dark = palette.dark;
  return Element()
      .kind_name("group")
      .radius(12)
      .corner_radius(12)
      .background(palette.background)
      .shadow(BoxShadow{0, 0, 0, 1, Color{0, 0, 0, dark ? 0.55f : 0.13f}, false})
      .shadow(BoxShadow{0, 1, 0, 0, Color{1, 1, 1, dark ? 0.05f : 0.6f}, true});
}

Element backdrop_gradient(const Palette& palette) {
  const bool dark = palette.dark;
  // Both arrays hold three stops, which the indices 0 to 2 below rely on.
  const Color* linear = dark ? kDarkStops : kLightStops;
  auto encoded = [](const Color& c) {
    return Color{oskel::srgb_encode(c.r), oskel::srgb_encode(c.g), oskel::srgb_encode(c.b), 1.0f};
  };
  const GradientStop stops[] = {
      {0.0f, encoded(linear[0])}, {0.38f, encoded(linear[1])}, {1.0f, encoded(linear[2])}};
  // The last stop's colour is also the plain background, so the element still has a fitting colour
  // if no gradient can be made.
  Element base = Element()
                     .radius(7)
                     .background(stops[2].color)
                     .shadow(BoxShadow{0, 1, 0, 0, Color{1, 1, 1, dark ? 0.16f : 0.95f}, true})
                     .shadow(BoxShadow{0, -1, 0, 0, Color{0, 0, 0, dark ? 0.45f : 0.12f}, true})
                     .padding(7)
                     .gap(7);
  if (auto gradient = oskel::normalize_gradient_stops(
          stops, GradientGeometry{oskel::kGradientLinear, {std::numbers::pi_v<float>, 0, 0, 0}}))
    base = std::move(base).gradient(*gradient);

  // White at both ends, with just the alpha falling to zero, so the glow lightens the gradient
  // under it and fades out without an edge.
  const GradientStop glow_stops[] = {{0.0f, Color{1, 1, 1, dark ? 0.05f : 0.35f}},
                                     {1.0f, Color{1, 1, 1, 0}}};
  Element glow = Element().kind_name("group").absolute(0, 0, 0, 0);
  if (auto gradient = oskel::normalize_gradient_stops(
          glow_stops, GradientGeometry{oskel::kGradientRadial, {0, 0, 420, 260}}))
    glow = std::move(glow).gradient(*gradient);
  // The glow is the first child; panel_backdrop adds its card after it.
  return std::move(base).child(std::move(glow));
}

Element panel_backdrop(const Palette& palette, Element content) {
  Element card = card_surface(palette).fill().child(std::move(content).fill());
  // The backdrop's padding of 7 leaves a rim of gradient visible around the card.
  return backdrop_gradient(palette).child(std::move(card));
}

Element fade_gradient(Element element, const Palette& palette) {
  const Color accent = palette.accent;
  // Both stops carry the accent's own red, green and blue and differ in alpha alone, so the fade
  // keeps its hue to the end. The accent's own alpha is not used.
  const GradientStop stops[] = {{0.0f, Color{accent.r, accent.g, accent.b, 0.16f}},
                                {1.0f, Color{accent.r, accent.g, accent.b, 0.0f}}};
  auto gradient = oskel::normalize_gradient_stops(
      stops, GradientGeometry{oskel::kGradientLinear, {std::numbers::pi_v<float> / 2, 0, 0, 0}});
  // Without a gradient the element goes back as it came.
  if (!gradient) return element;
  return std::move(element).gradient(*gradient);
}

}  // namespace kiv::ui
