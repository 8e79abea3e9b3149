/*
 * Builds the list of searchable settings rows, queries it and pins which rows come back and in
 * what order. settings_search_entries makes the entries from the voice option rows,
 * settings_search filters and ranks them for a query, and search_entry_label gives the title shown
 * in a chosen language. Order is checked through ids and positions, and the ranking test uses a
 * small table of its own.
 */
#include "kiv-core/settings_search.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kiv::core {
namespace {

std::vector<std::string> ids(const std::vector<SettingsSearchEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.id);
  return out;
}

TEST(SettingsSearch, EntryListOrderAndPlatformRows) {
  std::vector<VoiceOptionRow> rows = {
      {.tab = "cleanup", .id = "gpt", .display = "GPT", .search_text = "openai"},
      {.tab = "transcribe",
       .id = "whisper",
       .display = "Whisper",
       .search_text = "local",
       .group_key = "voiceAi.group.cloud"},
  };
  auto entries = settings_search_entries(rows);
  auto list = ids(entries);
  EXPECT_EQ(list.front(), "login");
  EXPECT_EQ(list.back(), "grant-microphone");
  EXPECT_EQ(std::count(list.begin(), list.end(), "dock"), 0);
  // A missing id yields list.size(), past every real position, so EXPECT_LT fails when its
  // left-hand row is absent. ids keeps the order of entries, so the same position also indexes
  // entries.
  auto at = [&](const char* id) { return std::find(list.begin(), list.end(), id) - list.begin(); };
  EXPECT_LT(at("keep-dictations"), at("key-focusNext"));
  EXPECT_LT(at("key-send"), at("speech"));
  // The rows went in with cleanup first, so this order is made by settings_search_entries and not
  // taken from the input.
  EXPECT_LT(at("speech-transcribe-whisper"), at("speech-cleanup-gpt"));
  EXPECT_LT(at("speech-cleanup-gpt"), at("scheme"));
  const auto& dictate = entries[at("dictate")];
  EXPECT_EQ(dictate.label_key, "settings.dictateShortcut");
  const auto& gpt = entries[at("speech-cleanup-gpt")];
  EXPECT_EQ(gpt.literal, "GPT");
  EXPECT_EQ(search_entry_label(gpt, i18n::kEnglish), "GPT \u00b7 Cleanup");
  EXPECT_EQ(entries[at("speech-transcribe-whisper")].group_key, "voiceAi.group.cloud");
}

TEST(SettingsSearch, BlankQueriesFindNothingAndWordsAreNormalised) {
  auto entries = settings_search_entries({});
  EXPECT_TRUE(settings_search(entries, "   ").empty());
  EXPECT_TRUE(settings_search(entries, "").empty());
  EXPECT_EQ(settings_search(entries, "COLOR   Scheme"), settings_search(entries, "color scheme"));
  EXPECT_EQ(ids(settings_search(entries, "COLOR   Scheme")).front(), "scheme");
}

TEST(SettingsSearch, FindsRowsByAnotherLanguagesWordsButShowsTheChosenOne) {
  auto entries = settings_search_entries({});
  auto hits = settings_search(entries, "Kontrast");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().id, "contrast");
  EXPECT_EQ(search_entry_label(hits.front(), i18n::kEnglish), "Contrast");
  // Both words must match within one language of one row.
  EXPECT_TRUE(settings_search(entries, "kontrast scales").empty());
}

TEST(SettingsSearch, OneEntryPerIdAndTitlePrefixesFirst) {
  auto entries = settings_search_entries({});
  auto cloud = settings_search(entries, "cloud");
  EXPECT_EQ(std::count_if(cloud.begin(), cloud.end(), [](auto& e) { return e.id == "speech"; }), 1);

  // Untranslated keys come back as written, so plain texts make a small table.
  std::vector<SettingsSearchEntry> table = {
      {.id = "a", .label_key = "Contrast level", .hint_key = "works in dark mode"},
      {.id = "b", .label_key = "Dark mode"},
      {.id = "c", .label_key = "Light"},
  };
  // Row a matches only through its hint while b's title starts with the query, so b overtakes a
  // although it stands later in the table.
  EXPECT_EQ(ids(settings_search(table, "dark mode")), (std::vector<std::string>{"b", "a"}));
  // E followed by a combining acute accent must become the single character é, so both spellings
  // of an accent compare equal.
  EXPECT_EQ(normalize_search_text("E\u0301COLE"), "\u00e9cole");
}

}  // namespace
}  // namespace kiv::core
