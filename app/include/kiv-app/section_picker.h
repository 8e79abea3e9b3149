#pragma once
// The section picker: a floating list under (or over) the detail pane's
// section chip that files the open note into a known section, a new one
// typed in its find field, or the inbox.

#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"
#include "oskel/key_input.h"

namespace kiv::app {

// One row: a section, a section to create, or (empty name, not create)
// the inbox.
struct PickerEntry {
  std::string name;
  bool create = false;
  bool operator==(const PickerEntry&) const = default;
};

// The create row when the query names a section not yet known, the known
// sections containing the query ignoring case, then the inbox.
std::vector<PickerEntry> picker_entries(const std::vector<std::string>& known,
                                        std::string_view query);

// Opens the picker with an empty, focused find field, or closes it.
void on_section_chip_pressed(AppState& state);
void close_section_picker(AppState& state);
// Closes the picker and moves the open note into `section` ("" = inbox),
// undoably; nothing more when it is already there.
void file_note_into_section(AppState& state, const std::string& section,
                            oskel::WindowRequests& requests);
// The find field's keys: arrows move the highlight, Enter files, Escape closes.
bool section_find_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests);

// Where the picker sits for a chip at (x, y, width, height) in a window of
// W × H points: its width, left edge, and top or bottom.
struct PickerPlace {
  float width = 0;
  float left = 0;
  std::optional<float> top, bottom;
};
PickerPlace picker_place(std::array<float, 4> chip, float window_width, float window_height);

// The layer over the window holding the picker; none while closed.
std::optional<oskel::Element> section_picker_layer(const AppState& state,
                                                   const ui::Palette& palette,
                                                   std::optional<std::array<float, 4>> chip,
                                                   std::optional<std::array<float, 2>> window);

}  // namespace kiv::app
