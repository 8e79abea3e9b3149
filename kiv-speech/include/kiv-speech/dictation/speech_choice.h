#pragma once
// Which language a dictation works in and which providers it asks, in which
// order, with which models and credentials.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv-speech/dictation/speech_backends.h"

namespace kiv::speech {

// "system": the first environment tag, else "en-US". Otherwise the first
// environment tag whose language part equals the setting exactly, else the
// setting unchanged.
std::string resolve_speech_language(std::string_view setting,
                                    const std::vector<std::string>& environment_tags);
// Lower-cased and cut before the first "_" or "-".
std::string language_part(std::string_view tag);

// The chosen provider (when the catalogue offers it for the step), then the
// step's fallback ("local" for transcription, nothing for clean-up); "auto"
// and "apple-speech" never appear, nor an id twice.
std::vector<std::string> step_providers(const std::vector<ProviderInfo>& catalog, Step step,
                                        std::string_view chosen_id);

// The valid model id kept in the settings for the step and provider, else
// the catalogue's default for the step, else "".
std::string selected_model(const std::map<std::string, std::string, std::less<>>& speech_models,
                           const std::vector<ProviderInfo>& catalog, Step step,
                           std::string_view provider_id);

// The providers of the step's order that exist and have usable credentials.
std::vector<SpeechCandidate> speech_candidates(const SpeechBackends& backends,
                                               const DictationPrefs& prefs, Step step);

// Catalogue entries that offer the step, in catalogue order.
std::vector<const ProviderInfo*> providers_for_step(const std::vector<ProviderInfo>& catalog,
                                                    Step step);

struct SpeechChain {
  std::vector<std::string> order{};
  std::string language{};
};
// The chain the settings window shows; a step name other than "transcribe"
// or "cleanup" gives an empty order.
SpeechChain speech_chain(const SpeechBackends& backends, std::string_view step_name,
                         std::string_view provider_id, std::string_view language_setting);

struct LanguageSupport {
  // Every language a model of the provider lists for the step, once each,
  // in catalogue order.
  std::vector<std::string> languages{};
  std::string language{};  // the resolved speech language
};
// A step name other than "transcribe" or "cleanup", or a provider the
// catalogue does not know, gives an empty list.
LanguageSupport provider_language_support(const SpeechBackends& backends,
                                          std::string_view step_name, std::string_view provider_id,
                                          std::string_view language_setting);

enum class EngineKind { on_this_machine, elsewhere };
EngineKind transcription_engine_kind(const SpeechBackends& backends, const DictationPrefs& prefs);

// Whether the companion folder is known and holds an entry "kiv-speech".
bool speech_helper_present(const std::optional<std::filesystem::path>& companion_folder);

// Starts the gateway model list refresh when either step uses the gateway.
void refresh_gateway_models_if_used(const SpeechBackends& backends, const DictationPrefs& prefs);

// A diagnostic only: "<name> does not list <language>" on standard error when
// the candidate's catalogue model lists languages and none matches.
void warn_unlisted_language(const SpeechCandidate& candidate, std::string_view language);

}  // namespace kiv::speech
