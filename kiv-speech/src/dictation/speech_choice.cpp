/*
 * Decides which providers, models and language a dictation uses. The user's choice and a fallback
 * give an ordered list of provider ids, and each id that has credentials becomes a candidate with
 * its model. The same ordering also answers questions about the chain and about where
 * transcription runs, so these answers agree with what a dictation would try first. Language
 * settings are matched against the tags of the environment, and a mismatch with a model's list
 * only prints a warning.
 */
#include "kiv-speech/dictation/speech_choice.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "kiv-speech/providers/credential_checks.h"

namespace kiv::speech {

namespace {

bool offers_step(const ProviderInfo& provider, Step step) {
  return step == Step::transcription ? provider.transcription.has_value()
                                     : provider.cleanup.has_value();
}

std::string default_model(const ProviderInfo& provider, Step step) {
  if (step == Step::transcription)
    return provider.transcription ? provider.transcription->default_model : std::string();
  return provider.cleanup ? provider.cleanup->default_model : std::string();
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Gives the part before the first separator in ASCII lower case, so both "pt-BR" and "PT_br"
// become "pt".
std::string language_part(std::string_view tag) {
  std::string out;
  for (char c : tag) {
    if (c == '_' || c == '-') break;
    out.push_back(ascii_lower(c));
  }
  return out;
}

std::string resolve_speech_language(std::string_view setting,
                                    const std::vector<std::string>& environment_tags) {
  // The first environment tag counts as the system language, with "en-US" when there are none.
  if (setting == "system") return environment_tags.empty() ? "en-US" : environment_tags.front();
  // A bare language takes on the region of the first matching tag. With the tags "en-US" and
  // "de-CH", the setting "de" gives "de-CH", while "fr" matches nothing and is returned as it is.
  for (const std::string& tag : environment_tags) {
    if (language_part(tag) == setting) return tag;
  }
  return std::string(setting);
}

// Returns provider ids in the order to try them, without duplicates. For transcription, a usable
// remote choice gives that id and then "local", and an unknown choice gives "local" alone. Cleanup
// has no fallback, so an unknown choice gives an empty list.
std::vector<std::string> step_providers(const std::vector<ProviderInfo>& catalog, Step step,
                                        std::string_view chosen_id) {
  const std::string fallback = step == Step::transcription ? "local" : "";
  std::string chosen = fallback;
  // The choice counts only if the catalogue has it, it is available and it offers this step.
  if (const ProviderInfo* entry = find_provider_in(catalog, chosen_id);
      entry && !entry->unavailable && offers_step(*entry, step)) {
    chosen = std::string(chosen_id);
  }
  std::vector<std::string> order;
  for (const std::string& id : {chosen, fallback}) {
    if (id.empty() || id == "auto" || id == "apple-speech") continue;
    // Needed when the choice is the fallback itself, which would otherwise be listed twice.
    if (std::find(order.begin(), order.end(), id) != order.end()) continue;
    order.push_back(id);
  }
  return order;
}

std::string selected_model(const std::map<std::string, std::string, std::less<>>& speech_models,
                           const std::vector<ProviderInfo>& catalog, Step step,
                           std::string_view provider_id) {
  // Models are stored per step and provider, so one provider can have different models for its two
  // steps.
  std::string key = std::string(step_text(step)) + ":" + std::string(provider_id);
  // A stored id that fails the validity check is passed over, and the provider's default model is
  // used.
  if (auto found = speech_models.find(key);
      found != speech_models.end() && is_valid_model_id(found->second)) {
    return found->second;
  }
  const ProviderInfo* entry = find_provider_in(catalog, provider_id);
  return entry ? default_model(*entry, step) : std::string();
}

// Builds the candidates in the order they are to be tried. A provider whose credentials cannot be
// loaded is left out, so the result may be empty even when the user has chosen one.
std::vector<SpeechCandidate> speech_candidates(const SpeechBackends& backends,
                                               const DictationPrefs& prefs, Step step) {
  const std::vector<ProviderInfo>& catalog = catalog_of(backends);
  const std::string& chosen =
      step == Step::transcription ? prefs.transcribe_provider : prefs.cleanup_provider;
  std::vector<SpeechCandidate> out;
  for (const std::string& id : step_providers(catalog, step, chosen)) {
    const ProviderInfo* entry = find_provider_in(catalog, id);
    if (!entry) continue;
    // Stands in for an unset loader and finds no credentials for any id, so the call below is
    // always given something callable.
    CredentialLoader none = [](std::string_view) { return std::optional<Credentials>(); };
    std::optional<Credentials> credentials = load_provider_credentials(
        backends.load_credentials ? backends.load_credentials : none, *entry);
    if (!credentials) continue;
    out.push_back(
        {std::move(*credentials), selected_model(prefs.speech_models, catalog, step, id), *entry});
  }
  return out;
}

// The pointers lead into the given catalogue and are valid only while it lives unchanged.
std::vector<const ProviderInfo*> providers_for_step(const std::vector<ProviderInfo>& catalog,
                                                    Step step) {
  std::vector<const ProviderInfo*> out;
  for (const ProviderInfo& entry : catalog) {
    if (offers_step(entry, step)) out.push_back(&entry);
  }
  return out;
}

SpeechChain speech_chain(const SpeechBackends& backends, std::string_view step_name,
                         std::string_view provider_id, std::string_view language_setting) {
  SpeechChain chain;
  chain.language = resolve_speech_language(language_setting, environment_languages(backends));
  // Any other step name leaves the order empty, while the language is still filled in.
  if (step_name == "transcribe")
    chain.order = step_providers(catalog_of(backends), Step::transcription, provider_id);
  else if (step_name == "cleanup")
    chain.order = step_providers(catalog_of(backends), Step::cleanup, provider_id);
  return chain;
}

LanguageSupport provider_language_support(const SpeechBackends& backends,
                                          std::string_view step_name, std::string_view provider_id,
                                          std::string_view language_setting) {
  LanguageSupport support;
  support.language = resolve_speech_language(language_setting, environment_languages(backends));
  // Merges the languages of all models in the order first seen, each tag once. A model without a
  // language list adds nothing.
  const auto add = [&support](const std::vector<ModelOption>& models) {
    for (const ModelOption& option : models)
      for (const std::string& tag : option.languages.value_or(std::vector<std::string>{}))
        if (std::ranges::find(support.languages, tag) == support.languages.end())
          support.languages.push_back(tag);
  };
  for (const ProviderInfo& provider : catalog_of(backends)) {
    if (provider.id != provider_id) continue;
    if (step_name == "transcribe" && provider.transcription) add(provider.transcription->models);
    if (step_name == "cleanup" && provider.cleanup) add(provider.cleanup->models);
    break;
  }
  return support;
}

// Looks only at the provider tried first. An unknown choice falls back to "local" and so counts as
// on this machine.
EngineKind transcription_engine_kind(const SpeechBackends& backends, const DictationPrefs& prefs) {
  std::vector<std::string> order =
      step_providers(catalog_of(backends), Step::transcription, prefs.transcribe_provider);
  if (!order.empty() && (order.front() == "local" || order.front() == "apple-speech"))
    return EngineKind::on_this_machine;
  return EngineKind::elsewhere;
}

bool speech_helper_present(const std::optional<std::filesystem::path>& companion_folder) {
  if (!companion_folder) return false;
  std::error_code error;
  // symlink_status does not follow links, so a link with this name counts as present even when its
  // target is gone.
  return std::filesystem::exists(
      std::filesystem::symlink_status(*companion_folder / "kiv-speech", error));
}

void refresh_gateway_models_if_used(const SpeechBackends& backends, const DictationPrefs& prefs) {
  if (prefs.transcribe_provider != "gateway" && prefs.cleanup_provider != "gateway") return;
  if (!backends.refresh_gateway_models) return;
  // The thread gets its own copy of the callback, so it does not depend on the backends staying
  // alive, and the caller does not wait for the refresh.
  std::thread(backends.refresh_gateway_models).detach();
}

// Prints a line to stderr when the chosen model has a language list without this language. The
// candidate is still used.
void warn_unlisted_language(const SpeechCandidate& candidate, std::string_view language) {
  const auto& step = candidate.provider.transcription;
  if (!step) return;
  const ModelOption* model = nullptr;
  for (const ModelOption& option : step->models) {
    if (option.id == candidate.model_id) {
      model = &option;
      break;
    }
  }
  // An unknown model or a missing or empty list says nothing about support, so there is no
  // warning.
  if (!model || !model->languages || model->languages->empty()) return;
  // The region is dropped before comparing, so "de-CH" is looked up as "de".
  std::string part = language_part(language);
  for (const std::string& listed : *model->languages) {
    if (listed == part) return;
  }
  std::string line = candidate.provider.name + " does not list " + std::string(language) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace kiv::speech
