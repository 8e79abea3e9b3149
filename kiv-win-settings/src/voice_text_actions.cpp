/*
 * Keeps the text being typed for the dictionary and the snippets apart from the stored settings
 * until it is committed. Both edit models live in state.field_models under a fixed key and are
 * seeded from the stored text on first use. Saving copies the current settings, replaces one field
 * and hands the copy to commit_settings.
 */
#include "kiv-win-settings/voice_text_actions.h"

#include "kiv-win-settings/settings_logic.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::settings_window {

namespace {

// Seeds the model only when the key is absent, so a later call returns the same model with its
// unsaved typing, even if the stored text has changed since.
oskel::EditModel& field(SettingsWindowState& state, std::string_view key,
                        const std::string& stored) {
  auto found = state.field_models.find(key);
  if (found == state.field_models.end())
    found = state.field_models.emplace(std::string(key), oskel::edit_model_from_str(stored)).first;
  return found->second;
}

}  // namespace

oskel::EditModel& dictionary_model(SettingsWindowState& state) {
  return field(state, "dictionary", state.settings.dictionary);
}

oskel::EditModel& snippets_model(SettingsWindowState& state) {
  return field(state, "snippets", state.settings.snippets);
}

void dictionary_submit(SettingsWindowState& state) {
  const auto found = state.field_models.find(std::string_view("dictionary"));
  const std::string text(found == state.field_models.end()
                             ? std::string_view{}
                             : unicode::trim(found->second.text, &unicode::is_white_space));
  // Compared after trimming: with "kiv" stored, typing " kiv " commits nothing.
  if (text == state.settings.dictionary) return;
  core::Settings edited = state.settings;
  edited.dictionary = text;
  commit_settings(state, std::move(edited));
}

// False until the field has a model. The text is compared untrimmed, so one added trailing space
// already counts as a change.
bool snippets_changed(const SettingsWindowState& state) {
  const auto found = state.field_models.find(std::string_view("snippets"));
  return found != state.field_models.end() && found->second.text != state.settings.snippets;
}

void save_snippets(SettingsWindowState& state) {
  const auto found = state.field_models.find(std::string_view("snippets"));
  core::Settings edited = state.settings;
  edited.snippets = found == state.field_models.end() ? "" : found->second.text;
  commit_settings(state, std::move(edited));
}

}  // namespace kiv::settings_window
