/*
 * Turns language tags and dates into display text using the generated tables. On first use the raw
 * table rows are wrapped into one IntlRecord per interface language, and the lookups read from
 * those records. A tag is split, brought to canonical case and tried as an override before its
 * name is put together from language and region. Codes are found by binary search, and their
 * position indexes the parallel name lists, so the tables must stay sorted and aligned.
 */
#include "kiv-i18n/names.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tables.h"

namespace kiv::i18n {
namespace {

// make_record views the generated NameEntry rows as NameOverride, so the two structs must change
// together.
static_assert(sizeof(NameOverride) == sizeof(detail::NameEntry));

// Copies no text: the record's views and spans point into the compiled-in tables. The month table
// must hold twelve entries, as the fixed-size span takes that on trust.
IntlRecord make_record(const detail::IntlData& d) {
  std::span<const std::string_view, 12> months(d.months, 12);
  return IntlRecord{
      DateGroup{d.short_pattern, months},
      DateGroup{d.year_pattern, months},
      {d.language_names, detail::kLanguageCodeCount},
      {d.region_names, detail::kRegionCodeCount},
      d.open_text,
      d.close_text,
      {reinterpret_cast<const NameOverride*>(d.overrides), d.override_count},
  };
}

// Expands to one make_record call per language. The array is filled in a single step because a
// span of fixed size 12 has no default constructor, and so neither has the record.
template <std::size_t... I>
std::array<IntlRecord, kUiLanguageCount> build_records(std::index_sequence<I...>) {
  return {make_record(detail::kIntl[I])...};
}

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Needs a list sorted by bytes; the result is also the index into the matching name list.
std::optional<std::size_t> position_in(std::span<const std::string_view> sorted,
                                       std::string_view code) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), code);
  if (it == sorted.end() || *it != code) return std::nullopt;
  return static_cast<std::size_t>(it - sorted.begin());
}

// Searching resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, since that would match everywhere.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

const IntlRecord& intl_record(UiLanguage language) {
  static const std::array<IntlRecord, kUiLanguageCount> records =
      build_records(std::make_index_sequence<kUiLanguageCount>());
  // An index out of range, such as kUnknownLanguage, reads the English record.
  return records[language < kUiLanguageCount ? language : kEnglish];
}

std::span<const std::string_view> language_code_list() {
  return {detail::kLanguageCodeList, detail::kLanguageCodeCount};
}

std::span<const std::string_view> region_code_list() {
  return {detail::kRegionCodeList, detail::kRegionCodeCount};
}

// Compares bytes exactly, so "de-CH" is found where "de-ch" is not; callers bring the case into
// shape first.
std::optional<std::string> display_name_override(const IntlRecord& record, std::string_view name) {
  auto it = std::lower_bound(record.overrides.begin(), record.overrides.end(), name,
                             [](const NameOverride& o, std::string_view n) { return o.tag < n; });
  if (it == record.overrides.end() || it->tag != name) return std::nullopt;
  return std::string(it->name);
}

std::string language_display_name(std::string_view tag, UiLanguage language) {
  const IntlRecord& record = intl_record(language);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Adds at least one part even for an empty tag, which makes parts[0] valid below.
  while (true) {
    std::size_t sep = tag.find_first_of("-_", start);
    parts.push_back(
        tag.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }

  std::string lang;
  for (char c : parts[0]) lang += ascii_lower(c);

  std::string script;
  std::string_view candidate;
  bool has_candidate = parts.size() > 1;
  // Four letters in second place are a script, which moves the region to the third part:
  // "zh-hant-tw" gives "Hant" and then "TW".
  if (parts.size() > 1 && parts[1].size() == 4 &&
      std::all_of(parts[1].begin(), parts[1].end(), is_ascii_alpha)) {
    script += ascii_upper(parts[1][0]);
    for (char c : parts[1].substr(1)) script += ascii_lower(c);
    has_candidate = parts.size() > 2;
    if (has_candidate) candidate = parts[2];
  } else if (has_candidate) {
    candidate = parts[1];
  }

  std::string region;
  if (has_candidate) {
    // Anything but two letters or three digits leaves the region empty, so "de-1996" is named like
    // "de".
    if (candidate.size() == 2 && std::all_of(candidate.begin(), candidate.end(), is_ascii_alpha)) {
      for (char c : candidate) region += ascii_upper(c);
    } else if (candidate.size() == 3 &&
               std::all_of(candidate.begin(), candidate.end(), is_ascii_digit)) {
      region = std::string(candidate);
    }
  }

  std::string canonical = lang;
  if (!script.empty()) canonical += "-" + script;
  if (!region.empty()) canonical += "-" + region;
  if (auto name = display_name_override(record, canonical)) return *name;

  auto lang_pos = position_in(language_code_list(), lang);
  if (!lang_pos) return std::string(tag);
  std::string_view lang_name = record.language_names[*lang_pos];
  // An empty entry means the name comes from the overrides instead. The region is dropped on this
  // path.
  if (lang_name.empty()) {
    if (auto name = display_name_override(record, lang)) return *name;
    return std::string(tag);
  }
  // From here on a script no longer shows: "sr-Latn-RS" becomes "Serbian (Serbia)".
  if (region.empty()) return std::string(lang_name);
  auto region_pos = position_in(region_code_list(), region);
  if (!region_pos) return std::string(tag);
  std::string out(lang_name);
  out.append(record.open_text).append(record.region_names[*region_pos]).append(record.close_text);
  return out;
}

std::string fill_day_month(const DateGroup& group, int day, int month) {
  std::string out(group.pattern);
  replace_all(out, "{d}", std::to_string(day));
  // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 11,
  // and 14 becomes 2.
  int index = ((month % 12) + 12) % 12;
  replace_all(out, "{m}", group.months[static_cast<std::size_t>(index)]);
  return out;
}

std::string short_date_text(UiLanguage language, int day, int month, bool with_year,
                            std::int64_t year) {
  const IntlRecord& record = intl_record(language);
  std::string out =
      fill_day_month(with_year ? record.date_with_year : record.short_date, day, month);
  if (with_year) replace_all(out, "{y}", std::to_string(year));
  return out;
}

}  // namespace kiv::i18n
