#pragma once
// The pieces every settings page is built from: rows with a label, hint and
// controls; titled sections holding rows in a card; switches; buttons; the
// dropdown box. Pure element builders over the window state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-ui/palette.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel/edit_binding.h"
#include "oskel/element.h"

namespace kiv::settings_window {

// What the frame hands every view: the zoom and the colours, plus the text
// weight of the "weight" setting.
struct SettingsView {
  float zoom = 1;
  ui::Palette palette;
  float weight = 400;
  // The system scheme tile's picture as the last layout measured it.
  std::optional<std::pair<float, float>> system_preview_size;
};

struct SettingRow {
  oskel::Element label;
  std::optional<oskel::Element> hint;
  std::optional<oskel::Element> leading;
  std::optional<oskel::Element> below;
  std::string key;
  std::vector<oskel::Element> controls;
};

SettingRow setting_row(std::string key, std::string_view label, const SettingsView& view);
// An empty hint leaves the row as it is.
SettingRow setting_row_place(SettingRow row, const SettingsView& view, std::string_view hint,
                             bool single_line);
oskel::Element setting_row_finish(SettingRow row, const SettingsWindowState& state,
                                  const SettingsView& view);
// A section: the title above a card of rows (or the rows alone when flat).
oskel::Element setting_row_wide(const SettingsView& view, std::optional<std::string> title,
                                std::optional<oskel::Element> trailing, bool flat,
                                std::vector<oskel::Element> rows);
oskel::Element setting_card(const SettingsView& view, std::vector<oskel::Element> rows);
oskel::Element setting_separator(const SettingsView& view);

// A switch track keyed `key`; pressing it runs `toggle` with the state.
using SwitchToggle = void (*)(SettingsWindowState&, bool was_on);
oskel::Element setting_switch(const SettingsView& view, std::string key, bool on, bool disabled,
                              SwitchToggle toggle);

enum class ButtonLook : std::uint8_t { primary, secondary };
// Rows use the compact button; a dialog's footer the larger one (32 high,
// 16-point icon, 14-point label that truncates).
enum class ButtonSize : std::uint8_t { row, dialog };
// With an icon, an icon in the label's colour leads the label.
oskel::Element setting_button(const SettingsView& view, std::string key, std::string_view label,
                              ButtonLook look, std::string_view icon = {},
                              ButtonSize size = ButtonSize::row);
// A 24 × 24 button holding a 12-point icon in the muted colour; the label is
// its accessible name.
oskel::Element setting_icon_button(const SettingsView& view, std::string key, std::string_view icon,
                                   std::string_view label);

// One choice of a segmented control.
struct SegmentOption {
  std::string id;
  std::string label;
};
using SegmentSelect = void (*)(SettingsWindowState&, std::string_view);

// Mutually exclusive choices in one track; each segment is keyed `key` +
// "-" + its id and calls `select` with its id, chosen already or not.
oskel::Element setting_segmented(const SettingsView& view, std::string key,
                                 const std::vector<SegmentOption>& options,
                                 std::string_view selected, SegmentSelect select);

// The keys of a chord's display text: its words split at "+", where a "+"
// with nothing before it is the plus key itself ("Ctrl++" is Ctrl and +).
std::vector<std::string> split_key_labels(std::string_view text);
// One key cap per label, 3 apart; no labels give an empty row.
oskel::Element keycap_row(const SettingsView& view, const std::vector<std::string>& labels);

// A capsule holding a short text.
oskel::Element setting_pill(const SettingsView& view, std::string_view text, oskel::Color ink,
                            oskel::Color fill, oskel::Color border);

// A one-line text box in a frame keyed `key` + "-box", over the model kept
// under `key` in `field_models`; until the field is first used it shows
// `initial` (nothing for a secret field).
struct TextFieldSpec {
  std::string key;
  std::string placeholder;
  // The accessible name; the placeholder when empty.
  std::string label = {};
  bool secret = false;
  oskel::EditAccessor accessor;
  oskel::EditNotify submit = {};
  std::string_view initial = {};
  float width = 280;
  // Fills its row instead of `width`.
  bool full_width = false;
  // The typed text; the settings text weight when no weight is given.
  float font_size = 12;
  float line_height = 18;
  std::optional<float> weight = {};
};
oskel::Element setting_text_field(const SettingsWindowState& state, const SettingsView& view,
                                  TextFieldSpec spec);

// A dropdown box showing `shown`, as wide as the widest of `labels`.
oskel::Element setting_combobox(const SettingsView& view, std::string key, std::string_view shown,
                                const std::vector<std::string>& labels);

// The popup menu under the element keyed `anchor`.
void open_settings_menu(SettingsWindowState& state, std::string anchor,
                        std::vector<SettingsMenuItem> items, std::string_view current,
                        SettingsMenuAction on_select);

}  // namespace kiv::settings_window
