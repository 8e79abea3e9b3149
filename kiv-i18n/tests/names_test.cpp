/*
 * Checks display names and dates against the real generated tables, so a change to the table data
 * can fail these tests as well as a change to the code. Single tags and dates are compared with
 * fixed texts, and a sweep over all interface languages checks the sizes, sorting and fallbacks
 * that the lookups rely on.
 */
#include "kiv-i18n/names.h"

#include <gtest/gtest.h>

namespace kiv::i18n {
namespace {

// These are positions in kUiLanguageCodes and must follow any change of its order.
constexpr UiLanguage kGerman = 4;
constexpr UiLanguage kRussian = 9;
constexpr UiLanguage kJapanese = 11;
constexpr UiLanguage kKorean = 12;
constexpr UiLanguage kChinese = 13;

struct NameCase {
  UiLanguage language;
  const char* tag;
  const char* expected;
};

TEST(LanguageDisplayName, FollowsTheTagRules) {
  // The rows cover each way through the function: case and separator are normalised, overrides win
  // over composed names, and a tag with an unknown language or region comes back as written. Parts
  // after the region are ignored, as in "en-IE-x-extra".
  const NameCase cases[] = {
      {kEnglish, "pt-BR", "Brazilian Portuguese"},
      {kEnglish, "pt_br", "Brazilian Portuguese"},
      {kEnglish, "PT-BR", "Brazilian Portuguese"},
      {kEnglish, "pt-AO", "Portuguese (Angola)"},
      {kEnglish, "pt", "Portuguese"},
      {kEnglish, "zh-Hant-TW", "Chinese, Traditional (Taiwan)"},
      {kEnglish, "zh-hant-tw", "Chinese, Traditional (Taiwan)"},
      {kEnglish, "zh-Hans-CN", "Chinese, Simplified (China mainland)"},
      {kEnglish, "sr-Latn-RS", "Serbian (Serbia)"},
      {kEnglish, "en-XX", "en-XX"},
      {kEnglish, "xx-US", "xx-US"},
      {kEnglish, "de-1996", "German"},
      {kEnglish, "es-419", "Latin American Spanish"},
      {kEnglish, "fr-001", "French (world)"},
      {kEnglish, "en-GB", "British English"},
      {kEnglish, "en-IE-x-extra", "English (Ireland)"},
      {kEnglish, "de-DD", "German (Germany)"},
      {kEnglish, "sw-ZR", "Congo Swahili"},
      {kEnglish, "yue", "Cantonese"},
      {kEnglish, "wuu", "Shanghainese"},
      {kEnglish, "jw", "Javanese"},
      {kEnglish, "bn-BA", "Bangla (Bosnia)"},
      {kEnglish, "", ""},
      {kEnglish, "-", "-"},
      {kGerman, "nb-SE", "Norwegisch (Bokmål)"},
      {kGerman, "nb", "Norwegisch (Bokmål)"},
      {kGerman, "nn-NO", "Norwegisch (Nynorsk, Norwegen)"},
      {kGerman, "pt", "Portugiesisch"},
      {kJapanese, "fr-CA", "フランス語（カナダ）"},
      {kChinese, "fr-BE", "法语（比利时）"},
      {kKorean, "fr-CA", "프랑스어(캐나다)"},
      {kRussian, "fr-BE", "французский (Бельгия)"},
  };
  // The language is a one-byte integer that a stream would print as a character, hence the int.
  for (const auto& c : cases)
    EXPECT_EQ(language_display_name(c.tag, c.language), c.expected)
        << c.tag << " in " << int(c.language);
}

TEST(LanguageDisplayName, FixedEnglishRows) {
  const IntlRecord& en = intl_record(kEnglish);
  // Searches from the front, not by binary search, so the rows are checked independently of the
  // sort order. A code that is not listed gives "?", which matches no expected name.
  auto region = [&](std::string_view code) {
    auto codes = region_code_list();
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return en.region_names[i];
    return std::string_view("?");
  };
  auto language = [&](std::string_view code) {
    auto codes = language_code_list();
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return en.language_names[i];
    return std::string_view("?");
  };
  EXPECT_EQ(language("bn"), "Bangla");
  EXPECT_EQ(language("fil"), "Filipino");
  EXPECT_EQ(language("nb"), "Norwegian Bokmål");
  EXPECT_EQ(language("no"), "Norwegian");
  // Names are fixed per code, even where two codes mean the same place: "GB" is "UK" while "UK" is
  // "United Kingdom". Withdrawn codes such as "DD" and "ZR" have rows of their own and carry a
  // present-day name.
  const std::pair<const char*, const char*> regions[] = {{"001", "world"},
                                                         {"150", "Europe"},
                                                         {"419", "Latin America"},
                                                         {"GB", "UK"},
                                                         {"UK", "United Kingdom"},
                                                         {"US", "US"},
                                                         {"CN", "China mainland"},
                                                         {"BA", "Bosnia"},
                                                         {"GS", "So. Georgia & So. Sandwich Isl."},
                                                         {"DD", "Germany"},
                                                         {"SU", "Russia"},
                                                         {"YU", "Serbia"},
                                                         {"ZR", "Congo - Kinshasa"},
                                                         {"BU", "Myanmar"},
                                                         {"HV", "Burkina Faso"},
                                                         {"DY", "Benin"},
                                                         {"NH", "Vanuatu"},
                                                         {"RH", "Zimbabwe"},
                                                         {"TP", "Timor-Leste"},
                                                         {"YD", "Yemen"},
                                                         {"VD", "Vietnam"},
                                                         {"FX", "France"},
                                                         {"AN", "Curaçao"},
                                                         {"CS", "Serbia"}};
  for (auto [code, name] : regions) EXPECT_EQ(region(code), name) << code;
  EXPECT_EQ(en.overrides.size(), 48u);
  EXPECT_EQ(display_name_override(en, "de-CH"), "Swiss High German");
  EXPECT_EQ(display_name_override(en, "yue-Hant"), "Cantonese, Traditional");
  // The lookup itself does not adjust case; language_display_name does that before calling it.
  EXPECT_EQ(display_name_override(en, "de-ch"), std::nullopt);
}

TEST(LanguageDisplayName, EveryRecordIsComplete) {
  EXPECT_EQ(language_code_list().size(), 104u);
  EXPECT_EQ(region_code_list().size(), 275u);
  for (UiLanguage l = 0; l < kUiLanguageCount; ++l) {
    const IntlRecord& r = intl_record(l);
    // The name lists are indexed by a code's position, so their lengths must equal those of the
    // code lists.
    EXPECT_EQ(r.language_names.size(), 104u);
    EXPECT_EQ(r.region_names.size(), 275u);
    EXPECT_GE(r.overrides.size(), 31u) << int(l);
    EXPECT_LE(r.overrides.size(), 51u) << int(l);
    // Strictly ascending tags are what the binary search for overrides needs, and they also rule
    // out duplicates.
    for (std::size_t i = 1; i < r.overrides.size(); ++i)
      EXPECT_LT(r.overrides[i - 1].tag, r.overrides[i].tag);
    // Region names are put between the brackets without a check, so an empty one would show as an
    // empty pair.
    for (auto name : r.region_names) EXPECT_FALSE(name.empty());
    // An empty language name is allowed only with an override for the bare code; without one the
    // user would see the raw tag.
    for (std::size_t i = 0; i < r.language_names.size(); ++i)
      if (r.language_names[i].empty()) {
        EXPECT_TRUE(display_name_override(r, language_code_list()[i])) << language_code_list()[i];
      }
  }
  // The opening text carries its own spacing, because it is appended directly to the language
  // name: German has a space before the bracket, Korean has none, and Japanese uses a full-width
  // bracket.
  EXPECT_EQ(intl_record(kJapanese).open_text, "（");
  EXPECT_EQ(intl_record(kKorean).open_text, "(");
  EXPECT_EQ(intl_record(kGerman).open_text, " (");
}

// The month counts from 0, and the year is used only when with_year is set.
struct DateCase {
  UiLanguage language;
  int day;
  int month;
  bool with_year;
  std::int64_t year;
  const char* expected;
};

TEST(ShortDateText, FillsThePatterns) {
  // Month 14 wraps to 2 and reads "Mar", and a negative year keeps its sign. The bare language
  // index 5 in the last row is "pt", where month 9 is October.
  const DateCase cases[] = {
      {kEnglish, 5, 2, false, 0, "Mar 5"},           {kEnglish, 5, 2, true, 2024, "Mar 5, 2024"},
      {kGerman, 5, 2, true, 2024, "5. März 2024"},   {kEnglish, 5, 14, false, 0, "Mar 5"},
      {kEnglish, 31, 11, true, -44, "Dec 31, -44"},  {kRussian, 1, 4, true, 2025, "1 мая 2025 г."},
      {kJapanese, 9, 0, true, 2026, "2026年1月9日"}, {kKorean, 9, 11, false, 0, "12월 9일"},
      {5, 3, 9, true, 2024, "3 de out. de 2024"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(short_date_text(c.language, c.day, c.month, c.with_year, c.year), c.expected);
}

}  // namespace
}  // namespace kiv::i18n
