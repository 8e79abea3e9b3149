/*
 * Chooses the interface language from a setting or from the environment. Environment values are
 * normalised and collected in order of preference, and the first whose language part matches a
 * known code wins. The environment is read through a lookup function, so callers can supply their
 * own values in place of the real ones.
 */
#include "kiv-i18n/ui_language.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kiv::i18n {
namespace {

// Full Unicode lower case (so "İ" and final sigma map as the standard says),
// without any locale's special rules.
std::string unicode_lower(std::string_view text) {
  // Pure ASCII, the usual case for tags, is handled without ICU.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 needs no more units than UTF-8 has bytes; the extra one leaves room for a terminator.
  std::vector<UChar> wide(text.size() + 1);
  int32_t wide_len = 0;
  u_strFromUTF8Lenient(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, text.data(),
                       static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);
  // Lower-casing can lengthen text: "İ" becomes "i" plus a combining dot, two units from one.
  std::vector<UChar> lower(static_cast<std::size_t>(wide_len) * 3 + 1);
  int32_t lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                   wide_len, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  // One UTF-16 unit takes at most three bytes in UTF-8.
  std::string out(static_cast<std::size_t>(lower_len) * 3 + 1, '\0');
  int32_t out_len = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, lower.data(), lower_len,
              &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

// A variable set to nothing yields an empty string, not an empty optional; system_locale drops
// such values later.
std::optional<std::string> real_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// "de_AT.UTF-8@euro" → "de-AT".
std::string normalise_tag(std::string_view raw) {
  std::string_view tag = raw.substr(0, raw.find_first_of(".@"));
  std::string out(tag);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

}  // namespace

// Matches exactly, so callers lower-case and cut the tag first.
std::uint8_t ui_language_from_code(std::string_view code) {
  for (std::size_t i = 0; i < kUiLanguageCodes.size(); ++i)
    if (kUiLanguageCodes[i] == code) return static_cast<std::uint8_t>(i);
  return kUnknownLanguage;
}

std::string locale_language(std::string_view tag) {
  std::string lower = unicode_lower(tag);
  return lower.substr(0, lower.find_first_of("_-"));
}

std::string system_locale(const EnvLookup& env) {
  std::vector<std::string> tags;
  auto add = [&](std::string_view raw) {
    std::string tag = normalise_tag(raw);
    // Skips empty entries and repeats, keeping the earliest place of each tag.
    if (tag.empty() || std::find(tags.begin(), tags.end(), tag) != tags.end()) return;
    tags.push_back(std::move(tag));
  };
  if (auto language = env("LANGUAGE")) {
    std::string_view list = *language;
    std::size_t start = 0;
    // The comparison includes the end so that the last entry is handled too; after a trailing
    // colon it is merely empty and gets dropped.
    while (start <= list.size()) {
      std::size_t colon = list.find(':', start);
      if (colon == std::string_view::npos) colon = list.size();
      add(list.substr(start, colon - start));
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (auto value = env(name)) add(*value);
  // Returns the whole tag, not just its language: LANGUAGE set to "sv:pt_BR" gives "pt-BR", since
  // "sv" is not an interface language.
  for (const auto& tag : tags)
    if (ui_language_from_code(locale_language(tag)) != kUnknownLanguage) return tag;
  return "en";
}

std::string system_locale() {
  return system_locale(real_env);
}

UiLanguage resolve_ui_language(std::string_view setting, const EnvLookup& env) {
  std::uint8_t index = ui_language_from_code(setting);
  // Any setting that is not a known code is treated like "system" and falls through to the
  // environment.
  if (setting != "system" && index != kUnknownLanguage) return index;
  index = ui_language_from_code(locale_language(system_locale(env)));
  return index == kUnknownLanguage ? kEnglish : index;
}

UiLanguage resolve_ui_language(std::string_view setting) {
  return resolve_ui_language(setting, real_env);
}

}  // namespace kiv::i18n
