#include "kiv-win-settings/provider_actions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/hex_digit.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-win-settings/local_model_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/voice_models.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-render/color_convert.h"

namespace kiv::settings_window {

namespace {

constexpr std::string_view kCredentialPrefix = "cred-";
constexpr std::string_view kDeployPrefix = "deploy-";

[[noreturn]] void malformed_key(std::string_view key) {
  std::fprintf(stderr, "internal error: malformed credential field key \"%.*s\"\n",
               static_cast<int>(key.size()), key.data());
  std::abort();
}

// The provider id of "cred-<provider>-<field>": between the prefix and the
// last "-", as ids may hold "-" themselves.
std::string_view provider_of_key(std::string_view key) {
  if (!key.starts_with(kCredentialPrefix)) malformed_key(key);
  const std::string_view rest = key.substr(kCredentialPrefix.size());
  const std::size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) malformed_key(key);
  return rest.substr(0, dash);
}

std::string provider_prefix(std::string_view provider_id) {
  return std::string(kCredentialPrefix) + std::string(provider_id) + "-";
}

// Drops a provider's typed values (the models wipe their text).
void clear_provider_fields(SettingsWindowState& state, std::string_view provider_id) {
  const std::string prefix = provider_prefix(provider_id);
  std::erase_if(state.field_models,
                [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

speech::Step speech_step(VoiceStep step) {
  return step == VoiceStep::transcribe ? speech::Step::transcription : speech::Step::cleanup;
}

speech::DictationPrefs speech_prefs(const core::Settings& settings) {
  speech::DictationPrefs prefs;
  prefs.cleanup_provider = settings.cleanup_provider;
  prefs.transcribe_provider = settings.transcribe_provider;
  prefs.speech_models.insert(settings.speech_models.begin(), settings.speech_models.end());
  prefs.language = settings.locale;
  prefs.clean_transcripts = settings.clean_transcripts;
  return prefs;
}

// Checks the values the way the form demands (trimmed, each field's rule,
// required fields present) and stores them, without the values ever leaving
// wiping buffers.
bool store_checked(const speech::SpeechService& service, std::string_view provider_id,
                   const speech::Credentials& typed) {
  const speech::ProviderInfo* provider =
      speech::find_provider_in(speech::service_providers(service), provider_id);
  if (!provider || provider->unavailable) return false;
  const std::optional<speech::Credentials> checked =
      speech::check_stored_credentials(*provider, typed);
  if (!checked) return false;
  return speech::save_credentials(service.credentials, provider->id, *checked);
}

}  // namespace

std::string credential_field_key(std::string_view provider_id, std::string_view field) {
  return provider_prefix(provider_id) + std::string(field);
}

oskel::EditModel& credential_field_model(SettingsWindowState& state, std::string_view key,
                                         bool secret) {
  const std::string_view provider = provider_of_key(key);
  if (const auto message = state.provider_messages.find(provider);
      message != state.provider_messages.end())
    state.provider_messages.erase(message);
  auto found = state.field_models.find(key);
  if (found == state.field_models.end()) {
    oskel::EditModel model;
    if (secret) oskel::edit_set_secure(model, true);
    found = state.field_models.emplace(std::string(key), std::move(model)).first;
  }
  return found->second;
}

std::string_view read_credential_field(const SettingsWindowState& state,
                                       std::string_view provider_id, std::string_view field) {
  const auto found = state.field_models.find(credential_field_key(provider_id, field));
  return found == state.field_models.end() ? std::string_view{}
                                           : std::string_view(found->second.text);
}

void save_credentials(SettingsWindowState& state, std::string_view provider_id) {
  const std::string prefix = provider_prefix(provider_id);
  speech::Credentials typed;
  for (const auto& [key, model] : state.field_models)
    if (key.starts_with(prefix))
      typed.push_back({key.substr(prefix.size()), SecretString(model.text)});
  run_settings_job(state,
                   [host = state.host, id = std::string(provider_id),
                    typed = std::move(typed)]() -> SettingsUiStep {
                     const std::optional<speech::SpeechService> service = host_speech_service(host);
                     const bool saved = service && store_checked(*service, id, typed);
                     return [id, saved](SettingsWindowState& state) {
                       apply_credentials_saved(state, id, saved);
                     };
                   });
}

void apply_credentials_saved(SettingsWindowState& state, std::string_view provider_id, bool saved) {
  state.provider_messages.insert_or_assign(
      std::string(provider_id),
      ProviderMessage{
          i18n::i18n_translate(state.ui_language, saved ? "voiceAi.saved" : "voiceAi.saveFailed"),
          "", !saved});
  // A failed save keeps the typed texts so they can be corrected.
  if (!saved) return;
  clear_provider_fields(state, provider_id);
  refresh_provider_statuses(state);
}

void refresh_provider_statuses(SettingsWindowState& state) {
  // Every list is fetched again once the statuses are in.
  state.model_loads.clear();
  run_settings_job(state, [host = state.host]() -> SettingsUiStep {
    std::vector<std::pair<std::string, speech::ProviderReadiness>> statuses;
    if (const std::optional<speech::SpeechService> service = host_speech_service(host))
      statuses = speech::provider_readiness_overview(*service);
    return [statuses = std::move(statuses)](SettingsWindowState& state) {
      // Without a service nothing is known: the rows show no badge.
      state.provider_statuses.clear();
      for (const auto& [id, readiness] : statuses) state.provider_statuses.emplace(id, readiness);
      refresh_step_models(state);
      check_step_language(state);
    };
  });
  refresh_download_states(state);
}

std::string_view test_outcome_key(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 9> keys = {
      "voiceAi.test.failed",      "voiceAi.test.noKey",    "voiceAi.test.notRunning",
      "voiceAi.testOk",           "voiceAi.test.rejected", "voiceAi.test.timeout",
      "voiceAi.test.unavailable", "voiceAi.test.unknown",  "voiceAi.test.unreachable"};
  return kind < keys.size() ? keys[kind] : "voiceAi.status.error";
}

void test_credentials(SettingsWindowState& state, std::string_view provider_id) {
  state.provider_under_test = std::string(provider_id);
  if (const auto message = state.provider_messages.find(provider_id);
      message != state.provider_messages.end())
    state.provider_messages.erase(message);
  run_settings_job(
      state,
      [host = state.host, id = std::string(provider_id),
       prefs = speech_prefs(state.settings)]() -> SettingsUiStep {
        std::optional<speech::ProviderTest> result;
        if (const std::optional<speech::SpeechService> service = host_speech_service(host))
          result = speech::test_provider(*service, id, prefs);
        return [id, result](SettingsWindowState& state) { apply_test_result(state, id, result); };
      });
}

void apply_test_result(SettingsWindowState& state, std::string_view provider_id,
                       const std::optional<speech::ProviderTest>& result) {
  state.provider_under_test.reset();
  ProviderMessage message;
  if (!result) {
    message = {i18n::i18n_translate(state.ui_language, "voiceAi.status.error"), "", true};
  } else {
    constexpr std::uint8_t kOk = 3;
    message = {i18n::i18n_translate(state.ui_language, test_outcome_key(result->kind)),
               result->text, result->kind != kOk};
  }
  state.provider_messages.insert_or_assign(std::string(provider_id), std::move(message));
}

void forget_credentials(SettingsWindowState& state, std::string_view provider_id) {
  run_settings_job(state, [host = state.host, id = std::string(provider_id)]() -> SettingsUiStep {
    // An empty set removes what is stored; it has nothing to check.
    if (const std::optional<speech::SpeechService> service = host_speech_service(host))
      if (speech::find_provider_in(speech::service_providers(*service), id))
        (void)speech::save_credentials(service->credentials, id, {});
    return [id](SettingsWindowState& state) {
      clear_provider_fields(state, id);
      if (const auto message = state.provider_messages.find(id);
          message != state.provider_messages.end())
        state.provider_messages.erase(message);
      refresh_provider_statuses(state);
    };
  });
}

std::optional<std::uint32_t> provider_color_code(std::string_view text) {
  // The catalogue's own form, "#rrggbb", is read as the framework reads a
  // hex colour; the looser forms a badge also takes follow its own rule.
  if (text.size() == 7)
    if (const auto bytes = oskel::parse_hex_color_bytes(text))
      return std::uint32_t{(*bytes)[0]} << 16 | std::uint32_t{(*bytes)[1]} << 8 | (*bytes)[2];
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = kiv::hex_digit_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFF'FFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string model_key(VoiceStep step, std::string_view provider_id) {
  return std::string(speech::step_text(speech_step(step))) + ":" + std::string(provider_id);
}

std::string current_model(const SettingsWindowState& state, VoiceStep step,
                          std::string_view provider_id) {
  const speech::SpeechModelChoices models(state.settings.speech_models.begin(),
                                          state.settings.speech_models.end());
  return speech::selected_model(models, speech::provider_catalog(), speech_step(step), provider_id);
}

void choose_voice_provider(SettingsWindowState& state, std::string_view provider_id) {
  if (!speech::find_provider(provider_id)) {
    std::fputs("internal error: registry id\n", stderr);
    std::abort();
  }
  core::Settings edited = state.settings;
  if (state.voice_step == VoiceStep::transcribe)
    edited.transcribe_provider = std::string(provider_id);
  else
    edited.cleanup_provider = std::string(provider_id);
  // A provider without a model of its own gets the first one it offers.
  if (current_model(state, state.voice_step, provider_id).empty()) {
    const auto options = step_model_options(state, *speech::find_provider(provider_id));
    const auto first = std::ranges::find_if(
        options, [](const speech::ModelOption& option) { return !model_unavailable(option); });
    if (first != options.end())
      edited.speech_models.insert_or_assign(model_key(state.voice_step, provider_id), first->id);
  }
  commit_settings(state, std::move(edited));
  state.expanded_provider = std::string(provider_id);
  check_step_language(state);
}

void toggle_provider_details(SettingsWindowState& state, std::string_view provider_id) {
  if (state.expanded_provider == provider_id)
    state.expanded_provider.reset();
  else
    state.expanded_provider = std::string(provider_id);
}

void choose_voice_model(SettingsWindowState& state, VoiceStep step, std::string_view provider_id,
                        std::string_view model_id) {
  core::Settings edited = state.settings;
  edited.speech_models.insert_or_assign(model_key(step, provider_id), std::string(model_id));
  commit_settings(state, std::move(edited));
}

std::vector<core::VoiceOptionRow> voice_search_rows(i18n::UiLanguage language) {
  std::vector<core::VoiceOptionRow> rows;
  for (const auto& [tab, step] : {std::pair{"transcribe", speech::Step::transcription},
                                  std::pair{"cleanup", speech::Step::cleanup}})
    for (const speech::ProviderInfo* provider :
         speech::providers_for_step(speech::provider_catalog(), step)) {
      if (provider->unavailable) continue;
      const std::string name =
          provider->name_key ? i18n::i18n_translate(language, *provider->name_key) : provider->name;
      rows.push_back({tab, provider->id, name, name + " " + provider->id});
    }
  return rows;
}

void open_voice_search_hit(SettingsWindowState& state, std::string_view id) {
  // The dictionary and the snippets belong to transcription: the clean-up
  // step does not draw them, so a hit on either shows that step.
  if (id == "dictionary" || id == "snippets") {
    select_voice_step(state, "transcribe");
    return;
  }
  for (const auto& [prefix, step] :
       {std::pair{std::string_view("speech-transcribe-"), VoiceStep::transcribe},
        std::pair{std::string_view("speech-cleanup-"), VoiceStep::cleanup}})
    if (id.starts_with(prefix)) {
      select_voice_step(state, step == VoiceStep::cleanup ? "cleanup" : "transcribe");
      // Rows of the page itself ("speech-cleanup-clean") name no provider.
      if (speech::find_provider(id.substr(prefix.size())))
        state.expanded_provider = std::string(id.substr(prefix.size()));
      return;
    }
}

oskel::EditModel& deployment_field_model(SettingsWindowState& state, std::string_view provider_id) {
  const std::string key = std::string(kDeployPrefix) + std::string(provider_id);
  auto found = state.field_models.find(key);
  if (found == state.field_models.end())
    found = state.field_models
                .emplace(key, oskel::edit_model_from_str(
                                  current_model(state, state.voice_step, provider_id)))
                .first;
  return found->second;
}

void commit_deployment(SettingsWindowState& state, VoiceStep step, std::string_view provider_id) {
  const auto found = state.field_models.find(std::string(kDeployPrefix) + std::string(provider_id));
  const std::string_view text = found == state.field_models.end()
                                    ? std::string_view{}
                                    : unicode::trim(found->second.text, &unicode::is_white_space);
  if (!speech::is_valid_deployment_name(text)) return;
  if (text == current_model(state, step, provider_id)) return;
  choose_voice_model(state, step, provider_id, text);
}

}  // namespace kiv::settings_window
