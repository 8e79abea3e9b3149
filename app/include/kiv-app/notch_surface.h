#pragma once
// The black notch that hangs from the top edge of the screen, shared by the
// panels drawn on it: its palette (always dark, on black), the frame that
// grows and shrinks around a panel's content, and its two buttons.

#include <optional>
#include <string_view>
#include <utility>

#include "kiv-core/settings.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

ui::Palette notch_palette(const core::Settings& settings);

struct NotchBodySize {
  float width = 0, height = 0;
  bool operator==(const NotchBodySize&) const = default;
};
// Expanded: the given size. Collapsed over a housing (w, h): its width (or
// the given one when smaller) and h − 1; without one, at most 185 wide and
// no height.
NotchBodySize notch_body_size(bool expanded, const std::optional<std::pair<float, float>>& housing,
                              float width, float height);

oskel::Element notch_frame(bool expanded, const std::optional<std::pair<float, float>>& housing,
                           oskel::Element content, float width, float height);
oskel::Element notch_text_button(std::string_view key, std::string_view label,
                                 const ui::Palette& palette);
// A square button showing the named built-in icon.
oskel::Element notch_icon_button(std::string_view key, std::string_view icon, bool primary,
                                 std::string_view label, const ui::Palette& palette);

}  // namespace kiv::app
