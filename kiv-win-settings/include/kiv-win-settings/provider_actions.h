#pragma once
// What the voice page's provider controls do: the credential form (its
// fields, Save, Test and Forget, and the message each leaves), the provider
// and model choice, the details toggle and the deployment name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/service_backends.h"
#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// The form's field key for a provider's credential ("apiKey", "baseUrl",
// "endpoint", "region", "accountId").
std::string credential_field_key(std::string_view provider_id, std::string_view field);

// The model the field edits: typing clears the provider's message; the API
// key field is in secure entry from its first use. A key not of the form
// "cred-<provider>-<field>" is a programming error.
oskel::EditModel& credential_field_model(SettingsWindowState& state, std::string_view key,
                                         bool secret);
// The field's text, empty when it was never used.
std::string_view read_credential_field(const SettingsWindowState& state,
                                       std::string_view provider_id, std::string_view field);

// Save checks and stores the typed values in the keyring; a success empties
// the fields. Test asks the provider with the saved values. Forget removes
// what is stored and empties the fields.
void save_credentials(SettingsWindowState& state, std::string_view provider_id);
void test_credentials(SettingsWindowState& state, std::string_view provider_id);
void forget_credentials(SettingsWindowState& state, std::string_view provider_id);

// Reads every provider's readiness and the local downloads again (after a
// Save or Forget, "Check again", and each time the window is shown).
void refresh_provider_statuses(SettingsWindowState& state);

// The UI-thread halves of Save and Test.
void apply_credentials_saved(SettingsWindowState& state, std::string_view provider_id, bool saved);
void apply_test_result(SettingsWindowState& state, std::string_view provider_id,
                       const std::optional<speech::ProviderTest>& result);

// The message key for a test outcome kind; "voiceAi.status.error" for a
// kind the table does not know.
std::string_view test_outcome_key(std::uint8_t kind);

// A provider's mark colour "#rrggbb" as 0xRRGGBB: leading "#"s skipped,
// one "+" allowed, hexadecimal digits that fit 32 bits; none otherwise.
std::optional<std::uint32_t> provider_color_code(std::string_view text);

// "transcribe:<provider>" or "cleanup:<provider>".
std::string model_key(VoiceStep step, std::string_view provider_id);
// The stored model for the step and provider when valid, else the
// catalogue's default, else empty.
std::string current_model(const SettingsWindowState& state, VoiceStep step,
                          std::string_view provider_id);

// Makes the provider the shown step's provider (storing its first enabled
// model when it has none) and opens its details.
void choose_voice_provider(SettingsWindowState& state, std::string_view provider_id);
void toggle_provider_details(SettingsWindowState& state, std::string_view provider_id);
void choose_voice_model(SettingsWindowState& state, VoiceStep step, std::string_view provider_id,
                        std::string_view model_id);

// One search row per provider and step it serves, named as the page names it.
std::vector<core::VoiceOptionRow> voice_search_rows(i18n::UiLanguage language);
// A search hit "speech-<step>-<provider>": that step, the provider's details.
void open_voice_search_hit(SettingsWindowState& state, std::string_view id);

// "deploy-<provider>", seeded with the current model on first use.
oskel::EditModel& deployment_field_model(SettingsWindowState& state, std::string_view provider_id);
// Stores the trimmed deployment name when it keeps the rule and differs
// from the current model; anything else changes nothing.
void commit_deployment(SettingsWindowState& state, VoiceStep step, std::string_view provider_id);

}  // namespace kiv::settings_window
