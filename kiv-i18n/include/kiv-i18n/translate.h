// Text lookup: every text a user sees comes from here, by dotted key, in one
// of the fifteen interface languages. The tables are compiled in.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kiv-i18n/ui_language.h"

namespace kiv::i18n {

// One named argument: fills every "{name}" of the text with `value`.
struct Arg {
  std::string_view name;
  std::string value;

  Arg(std::string_view n, std::string_view v) : name(n), value(v) {}
  Arg(std::string_view n, const std::string& v) : name(n), value(v) {}
  Arg(std::string_view n, const char* v) : name(n), value(v) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Arg(std::string_view n, T v)
      : name(n), value(std::to_string(v)) {}
};

// What windows pass on to code that produces text for them.
using TranslateFn = std::function<std::string(std::string_view key, std::span<const Arg> args)>;

// The key's text in the language with its placeholders filled; the key itself
// when the tables do not know it. Never fails.
std::string i18n_translate(UiLanguage language, std::string_view key,
                           std::span<const Arg> args = {});
inline std::string i18n_translate(UiLanguage language, std::string_view key,
                                  std::initializer_list<Arg> args) {
  return i18n_translate(language, key, std::span<const Arg>(args.begin(), args.size()));
}

// The raw text of exactly this key (no platform variants), falling back to
// English; none when the key is unknown.
std::optional<std::string_view> translation_text(UiLanguage language, std::string_view key);

// As translation_text, trying key + ".linux", then key + ".win", then the key.
std::optional<std::string_view> platform_translation_text(UiLanguage language,
                                                          std::string_view key);

// The key whose English text is exactly `message` (one of the fixed messages
// that lower layers report in English); none for any other text.
std::optional<std::string_view> message_translation_key(std::string_view message);

// Placeholders filled into `text` as i18n_translate does after its lookup.
std::string fill_placeholders(std::string_view text, std::span<const Arg> args);

// Every key, sorted by bytes (for search over all languages and for tests).
std::span<const std::string_view> translation_keys();

// A TranslateFn bound to one language.
TranslateFn translator(UiLanguage language);

}  // namespace kiv::i18n
