// Interface languages and how the one in use is chosen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::i18n {

// Index of an interface language; also the column order of every table.
using UiLanguage = std::uint8_t;

inline constexpr UiLanguage kEnglish = 0;
inline constexpr std::uint8_t kUnknownLanguage = 255;
inline constexpr std::size_t kUiLanguageCount = 15;

// The two-letter codes in index order; the settings window and the voice panel
// list the languages from here.
inline constexpr std::array<std::string_view, kUiLanguageCount> kUiLanguageCodes = {
    "en", "hi", "es", "fr", "de", "pt", "it", "nl", "pl", "ru", "tr", "ja", "ko", "zh", "id"};

// The index whose code is exactly `code` (two lower-case bytes), else 255.
std::uint8_t ui_language_from_code(std::string_view code);

// The tag lower-cased (full Unicode lower case) and cut before the first "_" or "-".
std::string locale_language(std::string_view tag);

// Reads one environment variable; empty optional when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The session's preferred locale tag from LANGUAGE (split at ":"), LC_ALL,
// LC_MESSAGES and LANG: the first whose language is an interface language,
// e.g. "pt-BR"; "en" when none fits.
std::string system_locale();
std::string system_locale(const EnvLookup& env);

// The interface language for the settings value "locale" ("system" or a code).
UiLanguage resolve_ui_language(std::string_view setting);
UiLanguage resolve_ui_language(std::string_view setting, const EnvLookup& env);

}  // namespace kiv::i18n
