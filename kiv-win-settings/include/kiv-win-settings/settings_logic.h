#pragma once
// What the settings window decides without drawing: its size at a zoom, its
// font stack, committing edits, the show and zoom requests, section jumps and
// the window's own keys.

#include <optional>
#include <string>
#include <string_view>

#include "kiv-keys/chord_text.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/key_input.h"

namespace kiv::settings_window {

// 794 × 574 points scaled by the zoom (as a 32-bit float), halves away from
// zero.
std::pair<float, float> settings_default_size(double zoom);
inline constexpr std::pair<float, float> kSettingsMinimumSize{528, 384};

// A wake of the window's tick after `delay` (none: at once).
oskel::WakeAfter settings_wake_in(Clock::duration delay, SettingsWake key);

// The text font stack for the "font" setting.
std::string settings_font_stack(std::string_view font);

// The scene names the tooling opens the window with, and their pages.
struct SettingsScene {
  std::string_view name;
  SettingsPage page;
};
const std::array<SettingsScene, kSettingsPageCount>& settings_scene_table();

// Hands `edited` to the application unless it equals the window's copy;
// then it becomes the copy and the interface language follows it.
void commit_settings(SettingsWindowState& state, core::Settings edited);

// The copy and its language taken again from the application's live
// settings, then the permission rows probed again.
void refresh_from_app(SettingsWindowState& state);
// Gaining focus refreshes from the application, the programs that record
// audio and the providers' statuses; losing it does nothing.
void settings_focus_changed(SettingsWindowState& state, bool focused);

// The window closed: the next show applies the default size again.
void settings_closed(SettingsWindowState& state);
// The application showed the window, maybe at a section.
void apply_show_request(SettingsWindowState& state, std::optional<std::string> section,
                        oskel::WindowRequests& requests);
// The application wrote settings.json (`saved`) or failed to; `kept` is the
// settings it went back to after a failure.
void apply_save_result(SettingsWindowState& state, bool saved, const core::Settings& kept,
                       Clock::time_point now);
// The size to ask for after a zoom change of a window `size` big, or none
// when the change cannot be followed.
std::optional<std::pair<float, float>> zoom_resize(double old_zoom, double new_zoom,
                                                   std::optional<std::pair<float, float>> size);
inline constexpr auto kSaveFailedNotice = std::chrono::seconds(4);

// Sections the application can open the window at.
void jump_to_section(SettingsWindowState& state, std::string_view name,
                     oskel::WindowRequests& requests, Clock::time_point now);
void highlight_section(SettingsWindowState& state, std::string_view key,
                       oskel::WindowRequests& requests, Clock::time_point now);
void jump_to_search_hit(SettingsWindowState& state, SettingsPage page, std::string_view id,
                        oskel::WindowRequests& requests, Clock::time_point now);
// The query with white space trimmed at both ends; empty means no search.
bool search_query_present(const SettingsWindowState& state);
std::vector<core::SettingsSearchEntry> current_search_results(const SettingsWindowState& state);
// The highlighted row for `count` results, clamped to the last.
std::size_t search_highlighted_row(const SettingsWindowState& state, std::size_t count);
// Arrows move the highlight (wrapping), Enter opens it, Escape clears a
// query; answers whether the key was taken.
bool search_field_keys(SettingsWindowState& state, const oskel::KeyInput& key,
                       oskel::WindowRequests& requests);
void select_settings_page(SettingsWindowState& state, SettingsPage page,
                          oskel::WindowRequests& requests);

// The window's keys while nothing is recorded: the menu, page shortcuts,
// Mod+F, Mod+W, Escape for open dialogs and the "dismiss" binding. Answers
// whether the key was taken.
bool settings_key_handler(SettingsWindowState& state, const oskel::KeyInput& key,
                          oskel::WindowRequests& requests);

// Clears the timed marks that have passed; answers whether the view must be
// rebuilt and appends a wake for the earliest mark still ahead.
bool settings_tick(SettingsWindowState& state, Clock::time_point now,
                   oskel::WindowRequests& requests);

}  // namespace kiv::settings_window
