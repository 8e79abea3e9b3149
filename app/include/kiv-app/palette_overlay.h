#pragma once
// The command palette while it is open: its state (query and highlighted
// row), the rows it shows for the state of the moment, the modal overlay
// the main window lays over everything else, and the query field's keys.

#include <cstddef>
#include <optional>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-app/palette_entries.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/edit_model.h"
#include "oskel/element.h"
#include "oskel/key_input.h"

namespace kiv::app {

struct PaletteState {
  oskel::EditModel query;
  std::size_t selected = 0;  // position in the filtered rows
};

// The entries for the state and, in display order, the indices into them
// that the query keeps.
struct PaletteView {
  std::vector<PaletteRow> entries;
  std::vector<std::size_t> rows;
};
PaletteView palette_view(const AppState& state);

// Opens the palette with an empty, focused query (closing the section
// picker), or closes it when it is open.
void open_palette(AppState& state);
void close_palette(AppState& state);
// The open palette's state, created empty when the palette is closed.
PaletteState& palette_state_of(AppState& state);

// Enter runs the highlighted enabled row, Up and Down move among the
// enabled rows without wrapping, Escape closes. False leaves the key to the
// query field.
bool palette_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests);

// The dimmed backdrop with the palette panel; `window_height` is the
// laid-out height of the window's root, when known.
oskel::Element palette_overlay(const AppState& state, const ui::Palette& palette,
                               std::optional<float> window_height);

}  // namespace kiv::app
