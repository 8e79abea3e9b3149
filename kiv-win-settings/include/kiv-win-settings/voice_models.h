#pragma once
// The voice page's model lists: each provider's list for the shown step,
// fetched once per status refresh and kept under "<step>:<provider>", the
// gateway's clean-up list fetched again with the models the user chose and
// sees, the order the lists are shown in, the step tabs, and the speech
// language a chosen model is checked against.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// Models that need what this system cannot give are listed but not offered.
bool model_unavailable(const speech::ModelOption& option);

// The provider's list for the shown step: the fetched one, else the
// catalogue's, in the chosen order.
std::vector<speech::ModelOption> step_model_options(const SettingsWindowState& state,
                                                    const speech::ProviderInfo& provider);

// Fetches the list of every provider of the shown step whose fetch did not
// run since the last status refresh.
void refresh_step_models(SettingsWindowState& state);
// The gateway's clean-up list again, the chosen model first, once its first
// list has arrived; anything else does nothing.
void refresh_voice_models(SettingsWindowState& state, std::string_view provider_id);
// The models the gateway refresh asks about: the chosen one, then every
// other one the list shows.
std::vector<std::string> gateway_refresh_ids(const SettingsWindowState& state);
// The languages the step's chosen provider supports, and the speech
// language as the dictation would resolve it now.
void check_step_language(SettingsWindowState& state);

// The step tabs: "cleanup" shows the clean-up step, anything else
// transcription; closes the open details and refreshes the step's lists.
void select_voice_step(SettingsWindowState& state, std::string_view tab);

// The sort menu's values in order; "price" and "speed" pick those orders,
// anything else the lists' own. Speed asks the gateway for fresh figures.
inline constexpr std::string_view kModelSortValues[] = {"default", "price", "speed"};
std::string_view model_sort_value(speech::ModelOrder order);
void choose_model_sort(SettingsWindowState& state, std::string_view value);

// The option's name and its short facts, as the picker shows it.
std::string model_option_label(const SettingsWindowState& state, const speech::ModelOption& option);
// The picker's entries: a stored model the list lacks first (or a disabled
// placeholder when there is none), then the recommended models and the
// others under headings when any is recommended.
std::vector<SettingsMenuItem> model_picker_items(const SettingsWindowState& state,
                                                 const std::vector<speech::ModelOption>& options,
                                                 std::string_view current);

// The transcription step's warning that the model dictation would use first
// does not list the speech language; none when it does or nothing is known.
std::optional<std::string> language_warning(const SettingsWindowState& state);

}  // namespace kiv::settings_window
