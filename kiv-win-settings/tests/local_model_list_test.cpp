// Which local models the voice page lists: suggestions and models on disk by
// default, the whole catalogue narrowed and ordered while browsing.

#include "kiv-win-settings/local_model_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::settings_window {
namespace {

// Builds a small catalogue and checks which models the page lists, in which order, and what each
// row says. The tests set the page's filters, sort and download states directly on a window state,
// then compare the names that come back. The catalogue is shared by the tests and not changed;
// what differs from test to test is the state. The last two tests need no list and check the
// percentage and the line of facts for single models.
speech::LocalModel model(std::string id, std::uint64_t size, std::vector<std::string> languages,
                         double english_error, bool recommended = false) {
  speech::LocalModel made;
  made.id = "owner/" + id;
  made.name = id;
  made.size = size;
  made.languages = std::move(languages);
  made.recommended = recommended;
  // Every language of a model gets the same figure. A model that does not speak English therefore
  // has no English figure at all, which the accuracy sort depends on.
  for (const std::string& language : made.languages)
    made.benchmark.accuracy[language] = {"B", english_error};
  // Speed follows from size: 900,000,000 bytes gives 9 s and 100,000,000 gives 1 s. Sorting by
  // size and by speed therefore gives the same order.
  made.benchmark.seconds_per_30s = static_cast<double>(size) / 1e8;
  return made;
}

const std::vector<speech::LocalModel>& catalogue() {
  // Static because states hold a pointer to it, and the listed models are pointers into it; both
  // must stay valid after the helper returns.
  static const std::vector<speech::LocalModel> models = {
      model("big-en", 900'000'000, {"en"}, 3),
      model("small-multi", 100'000'000, {"en", "de", "fr"}, 12, true),
      model("mid-de", 400'000'000, {"de"}, 6),
      model("mid-multi", 300'000'000, {"en", "de"}, 8),
  };
  return models;
}

SettingsWindowState page_state() {
  SettingsWindowState state = new_settings_state({}, {});
  state.local_catalogue = &catalogue();
  // Fixes the spoken language, so the results do not depend on the fallback from speech or
  // interface language.
  state.spoken_override = std::vector<std::string>{"en"};
  return state;
}

std::vector<std::string> names(const std::vector<const speech::LocalModel*>& models) {
  std::vector<std::string> out;
  for (const speech::LocalModel* listed : models) out.push_back(listed->name);
  return out;
}

TEST(LocalSort, ValueTextsRoundTripAndUnknownIsRecommended) {
  // Going from text to value and back must give the same text for every listed sort, so a new sort
  // needs both directions.
  for (const std::string_view value : kLocalSortValues)
    EXPECT_EQ(local_sort_value(local_sort_from_value(value)), value);
  EXPECT_EQ(local_sort_from_value("fastest"), speech::LocalModelSort::recommended);
  EXPECT_EQ(local_sort_from_value(""), speech::LocalModelSort::recommended);
}

TEST(LocalModelList, BrowsingStartsFromTheSpokenLanguagesAndHidesAgain) {
  SettingsWindowState state = page_state();
  state.spoken_override = std::vector<std::string>{"en", "de"};
  browse_all_press(state);
  EXPECT_TRUE(state.show_all_models);
  EXPECT_EQ(state.list_languages, (std::vector<std::string>{"en", "de"}));
  // A model has to speak all the chosen languages: big-en lacks German and mid-de lacks English.
  // The recommended one comes first.
  EXPECT_EQ(names(listed_local_models(state)),
            (std::vector<std::string>{"small-multi", "mid-multi"}));
  browse_all_press(state);
  EXPECT_FALSE(state.show_all_models);
}

TEST(LocalModelList, BrowsingSortsAndNarrowsToTheModelsOnDisk) {
  SettingsWindowState state = page_state();
  // Set directly instead of through browse_all_press, so no list languages are filled in and
  // mid-de is listed although it speaks no English.
  state.show_all_models = true;
  struct Case {
    speech::LocalModelSort sort;
    std::vector<std::string> order;
  };
  // Sizes rise 100, 300, 400, 900 million. The English errors rise 3, 8, 12, with mid-de last for
  // want of a figure. Under recommended, the three after small-multi stand in catalogue order,
  // which is also alphabetical.
  for (const Case& c : std::vector<Case>{
           {speech::LocalModelSort::size, {"small-multi", "mid-multi", "mid-de", "big-en"}},
           {speech::LocalModelSort::speed, {"small-multi", "mid-multi", "mid-de", "big-en"}},
           // Accuracy in English: models without an English figure go last.
           {speech::LocalModelSort::accuracy, {"big-en", "mid-multi", "small-multi", "mid-de"}},
           // Recommended: the recommended model leads the ones not on disk.
           {speech::LocalModelSort::recommended, {"small-multi", "big-en", "mid-de", "mid-multi"}},
       }) {
    state.local_sort = c.sort;
    EXPECT_EQ(names(listed_local_models(state)), c.order) << local_sort_value(c.sort);
  }

  // Before the first download states arrive nothing is on disk.
  state.local_downloaded_only = true;
  EXPECT_TRUE(listed_local_models(state).empty());
  state.downloads["owner/mid-de"] = {0, speech::ModelFileState::present, false};
  // A download under way has a record too, so the filter must look at the state and not just at
  // whether a record exists.
  state.downloads["owner/big-en"] = {10, speech::ModelFileState::downloading, false};
  EXPECT_EQ(names(listed_local_models(state)), std::vector<std::string>{"mid-de"});
  // The search looks at names and descriptions, trimmed and in any case.
  state.local_downloaded_only = false;
  state.field_models[std::string(kLocalSearchKey)] = oskel::edit_model_from_str("  MID-  ");
  EXPECT_EQ(names(listed_local_models(state)), (std::vector<std::string>{"mid-de", "mid-multi"}));
  // Every id begins with this text but no name does, so an empty result shows that ids are not
  // searched.
  state.field_models[std::string(kLocalSearchKey)] = oskel::edit_model_from_str("owner/");
  EXPECT_TRUE(listed_local_models(state).empty());
  // Removes the search text, which would otherwise keep the list below empty.
  state.field_models.clear();
  // A downloaded model leads the recommended one under "recommended".
  state.local_downloaded_only = false;
  state.local_sort = speech::LocalModelSort::recommended;
  EXPECT_EQ(names(listed_local_models(state)).front(), "mid-de");
}

TEST(LocalModelList, DefaultListIsTheSuggestionsThenTheModelsOnDisk) {
  SettingsWindowState state = page_state();
  // Taken before anything is on disk, as the baseline for the count below.
  const std::vector<std::string> suggested = names(listed_local_models(state));
  ASSERT_FALSE(suggested.empty());
  for (const std::string& name : suggested) EXPECT_NE(name, "mid-de") << "speaks no English";
  state.downloads["owner/mid-de"] = {0, speech::ModelFileState::present, false};
  const std::vector<std::string> with_disk = names(listed_local_models(state));
  EXPECT_EQ(with_disk.back(), "mid-de");
  // One more than before: the model on disk is appended once and no suggestion is pushed out, even
  // though it speaks none of the user's languages.
  EXPECT_EQ(with_disk.size(), suggested.size() + 1);
}

TEST(LocalModelRow, DownloadPercentRoundsAndStopsAtAHundred) {
  EXPECT_EQ(model_download_percent(365'678'784, 731'357'568), 50);
  EXPECT_EQ(model_download_percent(5, 1000), 1);  // 0.5 rounds away from zero
  EXPECT_EQ(model_download_percent(4, 1000), 0);
  // More bytes than the stated size is held at 100, and a size of zero below gives 0 instead of a
  // division by zero.
  EXPECT_EQ(model_download_percent(2'000, 1'000), 100);
  EXPECT_EQ(model_download_percent(10, 0), 0);
}

TEST(LocalModelRow, FactsNameAccuracySpeedLanguagesAndSize) {
  SettingsWindowState state = page_state();
  speech::LocalModel made = model("multi", 731'357'568, {"de", "en"}, 3.99);
  made.benchmark.seconds_per_30s = 1.19;
  // German is the model's first language and is used here although the user speaks English, since
  // the list has no language chosen. Sizes are decimal: 731,357,568 bytes is 731 MB.
  EXPECT_EQ(local_model_facts(state, made),
            "German: B (3.99% error)   Speed: 1.19 s / 30 s   2 languages   731 MB");

  // The list's first language picks the accuracy; one without a figure,
  // one language and no speed leave only the size.
  state.list_languages = {"ru"};
  made.languages = {"en"};
  made.benchmark.seconds_per_30s = 7.3;
  // The German and English figures are still in the benchmark, but neither stands in for the
  // missing Russian one.
  EXPECT_EQ(local_model_facts(state, made), "Speed: 7.3 s / 30 s   731 MB");
  made.benchmark.seconds_per_30s.reset();
  made.size = 1'500'000'000;
  EXPECT_EQ(local_model_facts(state, made), "1.5 GB");
  made.languages.assign(99, "xx");
  // The count is the number of entries; repeated codes are not merged.
  EXPECT_EQ(local_model_facts(state, made), "99 languages   1.5 GB");
}

}  // namespace
}  // namespace kiv::settings_window
