/*
 * Works out which local models the settings page lists and the texts shown with them. It reads the
 * window state and returns strings or pointers to models; only the press that opens or closes the
 * full list changes the state. The short view joins suggestions for the spoken languages with
 * models that are on disk, under way or failed. The full view passes the filter, search and sort
 * to the speech library's query instead.
 */
#include "kiv-win-settings/local_model_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "kiv-i18n/names.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/js_text.h"
#include "kiv-win-settings/local_model_actions.h"

namespace kiv::settings_window {

namespace {

// Duplicates are told by address, not by id, so the pointers have to come from the same catalogue.
// A null, as for a tier without a suggestion, is ignored.
void add_once(std::vector<const speech::LocalModel*>& list, const speech::LocalModel* model) {
  if (model && std::find(list.begin(), list.end(), model) == list.end()) list.push_back(model);
}

}  // namespace

std::string_view local_sort_value(speech::LocalModelSort sort) {
  switch (sort) {
    case speech::LocalModelSort::accuracy:
      return "accuracy";
    case speech::LocalModelSort::size:
      return "size";
    case speech::LocalModelSort::speed:
      return "speed";
    // Leaves the switch to share the last return with a value outside the enum.
    case speech::LocalModelSort::recommended:
      break;
  }
  return "recommended";
}

// Reverses `local_sort_value`, so the words in both must match; unknown text falls back to
// `recommended`.
speech::LocalModelSort local_sort_from_value(std::string_view value) {
  if (value == "accuracy") return speech::LocalModelSort::accuracy;
  if (value == "speed") return speech::LocalModelSort::speed;
  if (value == "size") return speech::LocalModelSort::size;
  return speech::LocalModelSort::recommended;
}

void browse_all_press(SettingsWindowState& state) {
  state.show_all_models = !state.show_all_models;
  // Filled again at each opening, which drops filter choices made the last time. Closing leaves
  // the list in place, and `local_model_facts` goes on reading it.
  if (state.show_all_models) state.list_languages = spoken_languages(state);
}

int model_download_percent(std::uint64_t received, std::uint64_t size) {
  if (size == 0) return 0;
  // Rounds to the nearest number, unlike `download_percent`: 199 of 200 is 99.5 and shows as 100
  // before the last byte is in.
  const double percent =
      std::min(100.0, std::round(static_cast<double>(received) / static_cast<double>(size) * 100));
  return percent > 0 ? static_cast<int>(percent) : 0;
}

std::string local_model_facts(const SettingsWindowState& state, const speech::LocalModel& model) {
  const std::string_view code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "en";
  const auto number = [&](double value) {
    return speech::format_localized_number(value, code, 0, 2);
  };
  std::vector<std::string> facts;
  // Accuracy is given for one language: the first in the filter or, with an empty filter, the
  // first the model lists. If the model has no figure for it, that fact is left out.
  const std::string_view language = !state.list_languages.empty() ? state.list_languages.front()
                                    : !model.languages.empty()    ? model.languages.front()
                                                                  : std::string_view();
  if (const speech::Accuracy* accuracy = speech::model_accuracy(model, language))
    facts.push_back(i18n::i18n_translate(
        state.ui_language, "localModels.accuracy",
        {{"language", i18n::language_display_name(language, state.ui_language)},
         {"grade", accuracy->grade},
         {"percent", number(accuracy->error_percent)}}));
  if (model.benchmark.seconds_per_30s)
    facts.push_back(i18n::i18n_translate(state.ui_language, "localModels.speed",
                                         {{"seconds", number(*model.benchmark.seconds_per_30s)}}));
  if (model.languages.size() > 1)
    facts.push_back(i18n::i18n_translate(state.ui_language, "localModels.languageCount",
                                         {{"count", model.languages.size()}}));
  // An option with just the size filled in by this code, so that `model_meta_text` can word it.
  speech::ModelOption size;
  size.size_bytes = model.size;
  facts.push_back(speech::model_meta_text(size, code, i18n::translator(state.ui_language)));
  std::string joined;
  for (const std::string& fact : facts) {
    // Skipped so that an empty fact does not leave a double gap.
    if (fact.empty()) continue;
    if (!joined.empty()) joined += "   ";
    joined += fact;
  }
  return joined;
}

std::string words_wrong_text(const SettingsWindowState& state, const speech::LocalModel& model,
                             const std::vector<std::string>& spoken) {
  for (const std::string& language : spoken) {
    const auto found = model.benchmark.accuracy.find(language);
    // The first spoken language with a measured accuracy decides the text; those after it are not
    // looked at.
    if (found == model.benchmark.accuracy.end()) continue;
    // Turns an error rate into one word in so many: 8 percent gives 12.5, which rounds to 13. A
    // rate of 0 gives infinity, which the next test catches.
    const double count = std::round(100.0 / found->second.error_percent);
    std::uint64_t whole = 0;
    // The limit is 2 to the power of 64, the first value too large for the integer. Converting
    // such a double is undefined, so the count is capped; a negative or NaN count stays 0.
    if (count >= 18446744073709551616.0)
      whole = std::numeric_limits<std::uint64_t>::max();
    else if (count > 0)
      whole = static_cast<std::uint64_t>(count);
    return i18n::i18n_translate(state.ui_language, "localModels.wordsWrong",
                                {{"count", std::to_string(whole)}});
  }
  return {};
}

std::string types_up_text(const SettingsWindowState& state, std::optional<double> seconds_per_30s) {
  if (!seconds_per_30s) return {};
  // Exactly one second already takes the text with the number.
  if (*seconds_per_30s < 1.0)
    return i18n::i18n_translate(state.ui_language, "localModels.typesUpFast");
  const std::string_view code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "en";
  return i18n::i18n_translate(
      state.ui_language, "localModels.typesUp",
      {{"seconds", speech::format_localized_number(*seconds_per_30s, code, 0, 1)}});
}

std::string spoken_languages_text(const SettingsWindowState& state,
                                  const std::vector<std::string>& codes) {
  std::string joined;
  for (const std::string& code : codes) {
    if (!joined.empty()) joined += ", ";
    joined += i18n::language_display_name(code, state.ui_language);
  }
  return joined;
}

std::string_view local_tier_value(LocalTier tier) {
  switch (tier) {
    case LocalTier::accurate:
      return "accurate";
    case LocalTier::fast:
      return "fast";
    case LocalTier::balanced:
      break;
  }
  return "balanced";
}

// Reverses `local_tier_value`; unknown text gives `balanced`.
LocalTier local_tier_from_value(std::string_view value) {
  if (value == "accurate") return LocalTier::accurate;
  if (value == "fast") return LocalTier::fast;
  return LocalTier::balanced;
}

// The result points at models and does not own them, so it must not be kept once the catalogue is
// replaced.
std::vector<const speech::LocalModel*> listed_local_models(const SettingsWindowState& state) {
  const std::vector<speech::LocalModel>& catalogue = page_catalogue(state);
  // The query below gets the address of this map, so it has to live until the list is made.
  std::map<std::string, speech::ModelFileState> files;
  for (const auto& [id, download] : state.downloads) files[id] = download.state;
  const speech::SpeechModelChoices choices(state.settings.speech_models.begin(),
                                           state.settings.speech_models.end());
  const speech::LocalModel* current = speech::selected_local_model(choices);

  if (state.show_all_models) {
    speech::LocalModelQuery query;
    // Only the id goes into the query; with no model selected it is empty.
    query.selected_model_id = current ? current->id : std::string();
    query.languages = state.list_languages;
    if (const auto search = state.field_models.find(kLocalSearchKey);
        search != state.field_models.end())
      query.search_text = search->second.text;
    // Null while there are no records at all, instead of a pointer to an empty map.
    query.download_states = state.downloads.empty() ? nullptr : &files;
    query.sort = state.local_sort;
    // Before the first states arrive nothing counts as on disk.
    query.downloaded_only = state.local_downloaded_only;
    return speech::list_local_models(query, &catalogue);
  }

  // The suggestions first, fastest to most accurate, then whatever is on
  // disk or on its way.
  std::vector<const speech::LocalModel*> listed;
  const speech::ModelTiers tiers =
      speech::suggest_local_models(spoken_languages(state), &catalogue);
  // One model can fill several tiers. It then gets a single row, at the first place it came up.
  add_once(listed, tiers.fast);
  add_once(listed, tiers.balanced);
  add_once(listed, tiers.accurate);
  // A download that could not start stays in view with its error.
  for (const speech::LocalModel& model : catalogue) {
    // A model whose record says `absent` without a failure is not added here, so a deleted one
    // leaves the short view unless it is also a suggestion.
    const auto found = state.downloads.find(model.id);
    if (found != state.downloads.end() &&
        (found->second.state != speech::ModelFileState::absent || found->second.failed))
      add_once(listed, &model);
  }
  return listed;
}

}  // namespace kiv::settings_window
