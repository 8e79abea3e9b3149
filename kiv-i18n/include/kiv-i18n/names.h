// Display names of spoken-language tags and short date texts, per interface
// language, from compiled-in data (never from the system's locale data).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kiv-i18n/ui_language.h"

namespace kiv::i18n {

struct DateGroup {
  std::string_view pattern;  // "{d}", "{m}" and, with the year, "{y}"
  std::span<const std::string_view, 12> months;
};

struct NameOverride {
  std::string_view tag;
  std::string_view name;
};

struct IntlRecord {
  DateGroup short_date;
  DateGroup date_with_year;
  std::span<const std::string_view> language_names;  // parallel to language_code_list()
  std::span<const std::string_view> region_names;    // parallel to region_code_list()
  std::string_view open_text;
  std::string_view close_text;
  std::span<const NameOverride> overrides;  // sorted by tag bytes
};

const IntlRecord& intl_record(UiLanguage language);
std::span<const std::string_view> language_code_list();  // 104 codes, sorted
std::span<const std::string_view> region_code_list();    // 275 codes, sorted by bytes

// "pt-BR" → "Brazilian Portuguese" in English; the tag unchanged when it cannot be named.
std::string language_display_name(std::string_view tag, UiLanguage language);

// The record's override for exactly this tag.
std::optional<std::string> display_name_override(const IntlRecord& record, std::string_view name);

// The group's pattern with "{d}" replaced by the day, then "{m}" by the month
// name at month modulo 12.
std::string fill_day_month(const DateGroup& group, int day, int month);

// "Mar 5" / "Mar 5, 2024" in English; month counted from 0.
std::string short_date_text(UiLanguage language, int day, int month, bool with_year,
                            std::int64_t year);

}  // namespace kiv::i18n
