#pragma once
// The main note window's view: a backdrop holding the list pane (header,
// banners, search row, the note list, the composer area, status row).

#include <optional>
#include <string_view>
#include <utility>

#include "kiv-app/app_state.h"
#include "kiv-app/press_handlers.h"
#include "kiv-ui/palette.h"
#include "oskel-app/window_frames.h"
#include "oskel-runtime/view_context.h"

namespace kiv::app {

oskel::Element main_window_view(oskel::Cx& cx, const AppState& state,
                                oskel::WindowAppearance appearance);

// The palette the settings ask for in the desktop's appearance.
ui::Palette main_palette(const core::Settings& settings, bool system_dark);

// Text weight that follows the "weight" setting: 500 for "medium".
float text_weight(const core::Settings& settings);

// A text whose figures all take the same width, so counts and times do not
// shift their neighbours as they change.
oskel::Element tabular_figures(oskel::Element text);

// The last window size (points) this thread's main window view recorded.
std::optional<std::pair<float, float>> last_main_window_size();

// The pieces the header, banners and rows are built from.
oskel::Element segment_toggle(const ui::Palette& palette, std::string_view label,
                              std::string_view key, bool selected, float weight);
oskel::Element banner_row(const ui::Palette& palette, std::string_view message,
                          std::string_view button, std::string_view short_key, AppAction action,
                          float weight);
// An s × s button holding the named icon at size i in the text colour.
oskel::Element square_icon_button(std::string_view key, std::string_view icon,
                                  const ui::Palette& palette, float size, float icon_size);
// One 24 × 24 segment of an icon segmented control, accent-filled while active.
oskel::Element segment_icon_button(std::string_view key, std::string_view icon, bool active,
                                   oskel::CornerRadii radii, const ui::Palette& palette);
// A 28 × 28 button holding a 14-point icon, with its accessible label.
oskel::Element labelled_icon_button(std::string_view key, std::string label, std::string_view icon,
                                    const ui::Palette& palette);

oskel::Element main_header(const AppState& state, const ui::Palette& palette);
// The banners that apply, in the order key, grants, fn, capture.
std::vector<oskel::Element> main_banners(const AppState& state, const ui::Palette& palette);
oskel::Element search_row(const AppState& state, const ui::Palette& palette);
oskel::Element status_row(const AppState& state, const ui::Palette& palette);

// Notes the status row counts as open: in the current view (inbox or
// archive), not done.
std::size_t open_note_count(const AppState& state);

}  // namespace kiv::app
