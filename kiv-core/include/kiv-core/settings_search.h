#pragma once
// The settings window's sidebar search: rows found by their texts in any of
// the fifteen interface languages, titles that start with the query first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-i18n/ui_language.h"

namespace kiv::core {

struct SettingsSearchEntry {
  std::string id;  // the row; a search returns one entry per id
  std::string label_key;
  std::optional<std::string> hint_key{};
  std::optional<std::string> literal{};  // shown and searched as written
  std::optional<std::string> group_key{};
  int page = 0;  // 0 to 6

  bool operator==(const SettingsSearchEntry&) const = default;
};

// One option row of the voice AI page, as the settings window supplies it.
struct VoiceOptionRow {
  std::string tab;  // "transcribe" or "cleanup"
  std::string id;
  std::string display;
  std::string search_text;
  std::optional<std::string> group_key{};
};

// Full Unicode lower-casing, then normalisation form C.
std::string normalize_search_text(std::string_view text);
std::string search_entry_label(const SettingsSearchEntry& entry, i18n::UiLanguage language);
std::vector<SettingsSearchEntry> settings_search_entries(const std::vector<VoiceOptionRow>& rows);
std::vector<SettingsSearchEntry> settings_search(const std::vector<SettingsSearchEntry>& entries,
                                                 std::string_view query);

}  // namespace kiv::core
