/*
 * Loads, sorts and labels the models offered for the current voice step, and warns when the
 * transcription model lacks the spoken language. Catalog models are shown until a job has stored a
 * fetched list in model_lists, which both the picker and the warning read. Sets of keys record
 * which loads have been started, so that a list is not asked for again; a load that brought
 * nothing removes its key. Selecting a step sets voice_step first, as the refreshes read it.
 */
#include "kiv-win-settings/voice_models.h"

#include <algorithm>

#include "kiv-i18n/names.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/dictation/service_backends.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/voice_chain.h"

namespace kiv::settings_window {

namespace {

constexpr std::string_view kGateway = "gateway";

speech::Step speech_step(VoiceStep step) {
  return step == VoiceStep::transcribe ? speech::Step::transcription : speech::Step::cleanup;
}

std::string_view step_name(VoiceStep step) {
  return speech::step_text(speech_step(step));
}

// A language index outside the table falls back to English and does not read past its end.
std::string_view ui_code(const SettingsWindowState& state) {
  return state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language]
                                                    : "en";
}

// Returns a reference into the state's settings, so it must not be kept across a settings change.
const std::string& step_provider(const SettingsWindowState& state) {
  return state.voice_step == VoiceStep::transcribe ? state.settings.transcribe_provider
                                                   : state.settings.cleanup_provider;
}

}  // namespace

bool model_unavailable(const speech::ModelOption& option) {
  // Only the device speech models of another system carry a minimum system
  // version; nothing here can meet it.
  return option.min_os_version.has_value();
}

// A fetched list wins over the catalog, even when it is empty. A provider without the current step
// and without a fetched list gives no options.
std::vector<speech::ModelOption> step_model_options(const SettingsWindowState& state,
                                                    const speech::ProviderInfo& provider) {
  std::vector<speech::ModelOption> options;
  if (const auto cached = state.model_lists.find(model_key(state.voice_step, provider.id));
      cached != state.model_lists.end())
    options = cached->second;
  else if (state.voice_step == VoiceStep::transcribe && provider.transcription)
    options = provider.transcription->models;
  else if (state.voice_step == VoiceStep::cleanup && provider.cleanup)
    options = provider.cleanup->models;
  return speech::sorted_model_options(options, state.model_sort);
}

void refresh_step_models(SettingsWindowState& state) {
  const VoiceStep step = state.voice_step;
  for (const speech::ProviderInfo* provider :
       speech::providers_for_step(speech::provider_catalog(), speech_step(step))) {
    std::string key = model_key(step, provider->id);
    // The key is inserted before the job starts, so switching tabs back and forth does not start a
    // second load for the same step and provider.
    if (!state.model_loads.insert(key).second) continue;
    run_settings_job(
        state,
        [host = state.host, key = std::move(key), id = provider->id, step]() -> SettingsUiStep {
          // Kept optional to tell two cases apart: no service leaves it unset and allows another
          // try, while an empty answer is stored as a result.
          std::optional<std::vector<speech::ModelOption>> list;
          if (const auto service = host_speech_service(host))
            list = speech::list_model_options(*service, id, step_name(step), {});
          return [key, list = std::move(list)](SettingsWindowState& state) mutable {
            // Without a service the next refresh may try again.
            if (!list) {
              state.model_loads.erase(key);
              return;
            }
            state.model_lists.insert_or_assign(key, std::move(*list));
          };
        });
  }
}

// Puts the chosen model first and the rest after it in the current sort order. If sorting gives a,
// b, c and b is chosen, the result is b, a, c. Without a fetched list only the chosen id is
// returned.
std::vector<std::string> gateway_refresh_ids(const SettingsWindowState& state) {
  const std::string chosen = current_model(state, VoiceStep::cleanup, kGateway);
  std::vector<std::string> ids{chosen};
  const auto cached = state.model_lists.find(model_key(VoiceStep::cleanup, kGateway));
  if (cached == state.model_lists.end()) return ids;
  for (const speech::ModelOption& option :
       speech::sorted_model_options(cached->second, state.model_sort))
    if (option.id != chosen) ids.push_back(option.id);
  return ids;
}

void refresh_voice_models(SettingsWindowState& state, std::string_view provider_id) {
  if (provider_id != kGateway || state.voice_step != VoiceStep::cleanup) return;
  std::string key = model_key(VoiceStep::cleanup, kGateway);
  // Tested before the key is inserted below. A call that comes before the first list has arrived
  // therefore does not use up the attempt.
  if (!state.model_lists.contains(key)) return;
  if (!state.gateway_loads.insert(key).second) return;
  run_settings_job(state,
                   [host = state.host, key = std::move(key),
                    ids = gateway_refresh_ids(state)]() -> SettingsUiStep {
                     std::vector<speech::ModelOption> list;
                     if (const auto service = host_speech_service(host))
                       list = speech::list_model_options(*service, kGateway, "cleanup", ids);
                     return [key, list = std::move(list)](SettingsWindowState& state) mutable {
                       // An empty answer keeps the earlier list and lets the next ask run.
                       if (list.empty()) {
                         state.gateway_loads.erase(key);
                         return;
                       }
                       state.model_lists.insert_or_assign(key, std::move(list));
                     };
                   });
}

// Step, provider and locale are copied when the check is requested, so the job does not read the
// state while it runs.
void check_step_language(SettingsWindowState& state) {
  run_settings_job(state,
                   [host = state.host, step = state.voice_step, provider = step_provider(state),
                    locale = state.settings.locale]() -> SettingsUiStep {
                     std::optional<speech::LanguageSupport> support;
                     if (const auto service = host_speech_service(host))
                       support = speech::provider_language_support(
                           speech::speech_backends(*service), step_name(step), provider, locale);
                     return [support = std::move(support)](SettingsWindowState& state) mutable {
                       // Without a service there is no answer, and the languages found earlier
                       // stay.
                       if (!support) return;
                       state.step_languages = std::move(support->languages);
                       state.speech_language = std::move(support->language);
                     };
                   });
}

void select_voice_step(SettingsWindowState& state, std::string_view tab) {
  // Any tab name other than cleanup selects transcription. This must come before the two calls
  // below, since both read voice_step.
  state.voice_step = tab == "cleanup" ? VoiceStep::cleanup : VoiceStep::transcribe;
  state.expanded_provider.reset();
  refresh_step_models(state);
  check_step_language(state);
}

// Gives the names that choose_model_sort reads back, so a new order has to be added to both.
std::string_view model_sort_value(speech::ModelOrder order) {
  switch (order) {
    case speech::ModelOrder::Price:
      return "price";
    case speech::ModelOrder::Speed:
      return "speed";
    case speech::ModelOrder::Default:
      break;
  }
  return "default";
}

// An unknown value falls back to the default order.
void choose_model_sort(SettingsWindowState& state, std::string_view value) {
  state.model_sort = value == "price"   ? speech::ModelOrder::Price
                     : value == "speed" ? speech::ModelOrder::Speed
                                        : speech::ModelOrder::Default;
  // Sorting by speed asks for the gateway's list again with explicit model ids. The call does
  // nothing outside the cleanup step or once such a refresh has succeeded.
  if (state.model_sort == speech::ModelOrder::Speed) refresh_voice_models(state, kGateway);
}

std::string model_option_label(const SettingsWindowState& state,
                               const speech::ModelOption& option) {
  // A translated name takes precedence over the plain one, and the separator is added only when
  // there are details to follow it.
  const std::string name =
      option.name_key ? i18n::i18n_translate(state.ui_language, *option.name_key) : option.name;
  const std::string meta =
      speech::model_meta_text(option, ui_code(state), i18n::translator(state.ui_language));
  return meta.empty() ? name : name + std::string(speech::kDetailSeparator) + meta;
}

// In each item the third field says whether it can be picked and the fourth marks a heading.
// Placeholder and headings carry an empty id and cannot be picked.
std::vector<SettingsMenuItem> model_picker_items(const SettingsWindowState& state,
                                                 const std::vector<speech::ModelOption>& options,
                                                 std::string_view current) {
  std::vector<SettingsMenuItem> items;
  // With no model chosen the list opens with a prompt. A chosen model that is absent from the
  // options is added under its bare id, so the current choice still has an entry.
  if (current.empty())
    items.push_back(
        {"", i18n::i18n_translate(state.ui_language, "voiceAi.pickModel"), false, false});
  else if (std::ranges::none_of(options, [&](const auto& option) { return option.id == current; }))
    items.push_back({std::string(current), std::string(current), true, false});
  const auto entry = [&](const speech::ModelOption& option) {
    return SettingsMenuItem{option.id, model_option_label(state, option),
                            !model_unavailable(option), false};
  };
  const auto recommended = [](const speech::ModelOption& option) {
    return option.recommended.value_or(false);
  };
  // Without a recommended model the list stays flat and has no headings.
  if (std::ranges::none_of(options, recommended)) {
    for (const speech::ModelOption& option : options) items.push_back(entry(option));
    return items;
  }
  items.push_back(
      {"", i18n::i18n_translate(state.ui_language, "voiceAi.recommended"), false, true});
  // Two passes keep the given order within each group: for a, b, c with b recommended, the items
  // are heading, b, heading, a, c.
  for (const speech::ModelOption& option : options)
    if (recommended(option)) items.push_back(entry(option));
  items.push_back({"", i18n::i18n_translate(state.ui_language, "voiceAi.allModels"), false, true});
  for (const speech::ModelOption& option : options)
    if (!recommended(option)) items.push_back(entry(option));
  return items;
}

// Picks the provider likely to be used, looks up its chosen model and compares that model's
// languages with the spoken one. Any gap in that knowledge gives no warning, so one appears only
// when a known list lacks the language.
std::optional<std::string> language_warning(const SettingsWindowState& state) {
  if (state.voice_step != VoiceStep::transcribe || state.speech_language.empty())
    return std::nullopt;
  const std::vector<std::string> chain = voice_step_chain(state.settings, VoiceStep::transcribe);
  if (chain.empty()) return std::nullopt;
  const auto ready = std::ranges::find_if(chain, [&](const std::string& id) {
    const auto status = state.provider_statuses.find(id);
    return status != state.provider_statuses.end() &&
           status->second.state == speech::ReadinessState::Ready;
  });
  // Takes the first ready provider, or the last of the chain when none is ready. For the chain X,
  // local that is X if ready, and local otherwise.
  const std::string& candidate = ready != chain.end() ? *ready : chain.back();
  // Reads fetched lists only and not the catalog, so no warning can appear before the load for
  // this provider has finished.
  const auto cached = state.model_lists.find(model_key(VoiceStep::transcribe, candidate));
  if (cached == state.model_lists.end()) return std::nullopt;
  const std::string model = current_model(state, VoiceStep::transcribe, candidate);
  const auto option = std::ranges::find(cached->second, model, &speech::ModelOption::id);
  // A model that states no languages, or an empty list of them, is treated as unknown and not as
  // unsupported.
  if (option == cached->second.end() || !option->languages || option->languages->empty())
    return std::nullopt;
  // The spoken language is reduced by locale_language before the search, because the model's list
  // is compared by exact match.
  if (std::ranges::find(*option->languages, i18n::locale_language(state.speech_language)) !=
      option->languages->end())
    return std::nullopt;
  const speech::ProviderInfo* provider = speech::find_provider(candidate);
  // A provider missing from the catalog is named by its id; otherwise a translated name comes
  // before the plain one.
  const std::string name = !provider ? candidate
                           : provider->name_key
                               ? i18n::i18n_translate(state.ui_language, *provider->name_key)
                               : provider->name;
  return i18n::i18n_translate(
      state.ui_language, "voiceAi.noLanguage",
      {{"name", name},
       {"lang", i18n::language_display_name(state.speech_language, state.ui_language)}});
}

}  // namespace kiv::settings_window
