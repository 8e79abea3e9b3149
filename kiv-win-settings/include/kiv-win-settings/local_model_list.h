#pragma once
// Which local models the voice page lists: the suggestions for the spoken
// languages and the models on disk, or, while the user browses all of them,
// the whole catalogue narrowed to the list's languages and the downloaded
// ones and put in the chosen order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/local/model_list.h"
#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// The search field over the whole catalogue, in `field_models`.
inline constexpr std::string_view kLocalSearchKey = "pick-search";

// The sort menu's value texts, in the menu's order.
inline constexpr std::string_view kLocalSortValues[] = {"recommended", "size", "accuracy", "speed"};
std::string_view local_sort_value(speech::LocalModelSort sort);
// "accuracy", "speed" and "size" pick those; any other text "recommended".
speech::LocalModelSort local_sort_from_value(std::string_view value);

// The browse button: shows or hides the whole catalogue; showing it starts
// from the languages the user speaks.
void browse_all_press(SettingsWindowState& state);

// A download's share of the model's size in whole percent, halves away
// from zero, at most 100; 0 for a size of 0.
int model_download_percent(std::uint64_t received, std::uint64_t size);

// The row's facts, three spaces apart: accuracy for the list's first
// language (else the model's), speed, the language count when above one,
// and the size.
std::string local_model_facts(const SettingsWindowState& state, const speech::LocalModel& model);

// "About 1 word wrong in {count}" for the first spoken language the model
// was measured in (count = 100 / its error, halves away from zero); empty
// when none was.
std::string words_wrong_text(const SettingsWindowState& state, const speech::LocalModel& model,
                             const std::vector<std::string>& spoken);
// How long 30 s of speech takes to type up; empty when not measured.
std::string types_up_text(const SettingsWindowState& state, std::optional<double> seconds_per_30s);
// The languages' names in the interface language, joined with ", ".
std::string spoken_languages_text(const SettingsWindowState& state,
                                  const std::vector<std::string>& codes);
// The tier's value text and back ("accurate", "fast"; anything else balanced).
std::string_view local_tier_value(LocalTier tier);
LocalTier local_tier_from_value(std::string_view value);

// The models the page lists now, in order.
std::vector<const speech::LocalModel*> listed_local_models(const SettingsWindowState& state);

}  // namespace kiv::settings_window
