/*
 * Finds texts by key in the compiled-in tables and fills in their arguments. A key is searched
 * once per variant to get a row, and that row is read from the language's column, then from the
 * English one. i18n_translate joins these steps and returns the key when they all fail. The
 * lookups hand out views into the static tables, while translated results are strings of their
 * own.
 */
#include "kiv-i18n/translate.h"

#include <algorithm>

#include "tables.h"

namespace kiv::i18n {
namespace {

// The row is the same for every language, since all columns run parallel to the key table.
std::optional<std::size_t> key_row(std::string_view key) {
  const std::string_view* begin = detail::kKeys;
  const std::string_view* end = detail::kKeys + detail::kKeyCount;
  // std::string_view compares through char_traits<char>, which orders as
  // unsigned bytes: the same order the generator sorted by.
  const std::string_view* it = std::lower_bound(begin, end, key);
  if (it == end || *it != key) return std::nullopt;
  return static_cast<std::size_t>(it - begin);
}

// The language must be below kUiLanguageCount, as nothing is checked here. A missing text differs
// from an empty one, which has a valid offset and size 0.
std::optional<std::string_view> column_text(UiLanguage language, std::size_t row) {
  const detail::Column& column = detail::kColumns[language];
  const detail::TextSpan& span = column.spans[row];
  if (span.offset == detail::kAbsent) return std::nullopt;
  return std::string_view(column.blob + span.offset, span.size);
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::optional<std::string_view> translation_text(UiLanguage language, std::string_view key) {
  auto row = key_row(key);
  if (!row) return std::nullopt;
  // An unknown language skips its own column and goes straight to English.
  if (language < kUiLanguageCount) {
    if (auto text = column_text(language, *row)) return text;
  }
  return column_text(kEnglish, *row);
}

// Each try includes the English fallback, so an English text for the ".linux" key is returned
// before the language's own text for the plain key.
std::optional<std::string_view> platform_translation_text(UiLanguage language,
                                                          std::string_view key) {
  std::string variant;
  // Six is the length of ".linux", the longer suffix, so the buffer is allocated at most once.
  variant.reserve(key.size() + 6);
  variant.append(key).append(".linux");
  if (auto text = translation_text(language, variant)) return text;
  variant.resize(key.size());
  variant.append(".win");
  if (auto text = translation_text(language, variant)) return text;
  return translation_text(language, key);
}

// Makes one pass over the text and does not scan inserted values, so an argument whose value
// contains "{name}" appears literally.
std::string fill_placeholders(std::string_view text, std::span<const Arg> args) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t brace = text.find('{', pos);
    if (brace == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, brace - pos));
    std::size_t end = brace + 1;
    while (end < text.size() && is_name_char(text[end])) ++end;
    // Catches "{}", "{a-b}" and an unclosed "{a". Moving on by one character lets "{{n}" keep its
    // first brace and still fill "{n}".
    if (end == brace + 1 || end >= text.size() || text[end] != '}') {
      // Not a placeholder: keep the brace and read what follows as text.
      out.push_back('{');
      pos = brace + 1;
      continue;
    }
    std::string_view name = text.substr(brace + 1, end - brace - 1);
    // If two arguments share a name, the first one wins.
    auto arg = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.name == name; });
    if (arg != args.end()) {
      out.append(arg->value);
    } else {
      // A placeholder without an argument stays in the output, braces included.
      out.append(text.substr(brace, end - brace + 1));
    }
    pos = end + 1;
  }
  return out;
}

std::string i18n_translate(UiLanguage language, std::string_view key, std::span<const Arg> args) {
  auto text = platform_translation_text(language, key);
  if (!text) return std::string(key);
  if (args.empty()) return std::string(*text);
  return fill_placeholders(*text, args);
}

std::optional<std::string_view> message_translation_key(std::string_view message) {
  const detail::MessageEntry* begin = detail::kMessages;
  const detail::MessageEntry* end = detail::kMessages + detail::kMessageCount;
  auto it = std::lower_bound(
      begin, end, message,
      [](const detail::MessageEntry& e, std::string_view m) { return e.message < m; });
  if (it == end || it->message != message) return std::nullopt;
  return it->key;
}

std::span<const std::string_view> translation_keys() {
  return {detail::kKeys, detail::kKeyCount};
}

// The language is captured by value, so the function can outlive this call.
TranslateFn translator(UiLanguage language) {
  return [language](std::string_view key, std::span<const Arg> args) {
    return i18n_translate(language, key, args);
  };
}

}  // namespace kiv::i18n
