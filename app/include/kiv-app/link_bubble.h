#pragma once
// The bubble under a caret that stands in a link, shared by the main
// window's memo and the file window: the link's icon, its file name or host,
// and a button that opens it. Callers give the bubble and the button their
// presses.

#include <string_view>

#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// The open button, key "link-open", without its press.
oskel::Element link_open_button(const ui::Palette& palette);

// The link's generic icon: a file or a globe.
oskel::Element link_kind_icon(bool file, const ui::Palette& palette);

// The bubble, key "link-bubble", placed at (left, top) in its parent.
oskel::Element link_bubble_frame(const ui::Palette& palette, float left, float top,
                                 oskel::Element icon, std::string_view text, float weight,
                                 oskel::Element open_button);

}  // namespace kiv::app
