// The voice page's model lists: what each provider row offers and in which
// order, when lists are fetched again, the provider and sort choices, and
// the warning that the first model tried does not know the speech language.

#include "kiv-win-settings/voice_models.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fake_settings_host.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

// Collects a copy of the settings at each commit. The fixture and the callback share one instance,
// so commits stay readable after the state has been moved around.
struct Sent {
  std::vector<core::Settings> messages;
};

// The name equals the id, so labels can be checked against ids. Without a per-minute price the
// whole price stays unset, which sorting treats as unknown and not as zero.
speech::ModelOption option(std::string id, std::optional<double> per_minute = {},
                           bool recommended = false) {
  speech::ModelOption made;
  made.id = id;
  // The id is moved only after it was copied into the line above; swapping the two would leave the
  // id unspecified.
  made.name = std::move(id);
  if (per_minute) {
    speech::ModelPrice price;
    price.per_minute = per_minute;
    made.price = price;
  }
  if (recommended) made.recommended = true;
  return made;
}

// Jobs wait here until the test runs them, as worker threads would.
struct HeldJobs {
  std::vector<SettingsJob> jobs;
  // Runs each job, then applies the step it returns, if there is one, to the state. Jobs that a
  // step queues wait for the next call, so a chain of two fetches needs two calls.
  void run_all(SettingsWindowState& state) {
    // The queue is taken out first because a step may push new jobs, which would invalidate the
    // iteration over the same vector.
    std::vector<SettingsJob> now = std::move(jobs);
    jobs.clear();
    for (SettingsJob& job : now)
      if (SettingsUiStep step = job()) step(state);
  }
};

class VoiceModels : public ::testing::Test {
 protected:
  // Builds a state whose commits land in `sent` and whose jobs land in `held`. Nothing
  // asynchronous happens until a test calls run_all. The lambdas hold shared pointers and not the
  // fixture itself.
  SettingsWindowState make(core::Settings settings = {}) {
    SettingsWindowState made = new_settings_state(
        std::move(settings), [sent = sent](std::unique_ptr<core::Settings> edited) {
          sent->messages.push_back(*edited);
        });
    made.job_runner = [held = held](SettingsJob job) { held->jobs.push_back(std::move(job)); };
    return made;
  }
  std::shared_ptr<Sent> sent = std::make_shared<Sent>();
  std::shared_ptr<HeldJobs> held = std::make_shared<HeldJobs>();
};

std::vector<std::string> ids(const std::vector<speech::ModelOption>& options) {
  std::vector<std::string> out;
  for (const speech::ModelOption& made : options) out.push_back(made.id);
  return out;
}

TEST_F(VoiceModels, AFetchedListReplacesTheCatalogueOnesAndIsShownInTheChosenOrder) {
  SettingsWindowState state = make();
  const speech::ProviderInfo& openai = *speech::find_provider("openai");
  EXPECT_EQ(ids(step_model_options(state, openai)),
            (std::vector<std::string>{"gpt-4o-transcribe", "gpt-4o-mini-transcribe"}));

  // Lists are keyed "step:provider". The unpriced entry sits between the two prices so that the
  // default order and the price order cannot look alike.
  state.model_lists["transcribe:openai"] = {option("dear", 0.01), option("unpriced"),
                                            option("cheap", 0.001)};
  EXPECT_EQ(ids(step_model_options(state, openai)),
            (std::vector<std::string>{"dear", "unpriced", "cheap"}));
  // 0.001 comes before 0.01, and the option without a price goes last.
  choose_model_sort(state, "price");
  EXPECT_EQ(ids(step_model_options(state, openai)),
            (std::vector<std::string>{"cheap", "dear", "unpriced"}));
  choose_model_sort(state, "default");
  EXPECT_EQ(state.model_sort, speech::ModelOrder::Default);
  choose_model_sort(state, "fast!");
  EXPECT_EQ(state.model_sort, speech::ModelOrder::Default);

  // The other step keeps its own list.
  state.voice_step = VoiceStep::cleanup;
  EXPECT_EQ(ids(step_model_options(state, openai)),
            (std::vector<std::string>{"gpt-5-mini", "gpt-5-nano"}));
}

TEST_F(VoiceModels, ListsAreFetchedOncePerStatusRefreshAndAgainAfterAFailure) {
  SettingsWindowState state = make();
  refresh_step_models(state);
  // The count is read and not written down, so the test does not depend on how many providers the
  // catalogue holds.
  const std::size_t providers = held->jobs.size();
  ASSERT_GT(providers, 2u);
  refresh_step_models(state);
  EXPECT_EQ(held->jobs.size(), providers) << "a second call while fetching starts nothing";
  EXPECT_TRUE(state.model_loads.contains("transcribe:local"));

  // Without a speech service every fetch fails and frees its key.
  held->run_all(state);
  EXPECT_TRUE(state.model_loads.empty());
  EXPECT_TRUE(state.model_lists.empty());
  // The failures emptied model_loads, so every provider may start again. run_all also emptied the
  // queue, which is why the count is the same and not doubled.
  refresh_step_models(state);
  EXPECT_EQ(held->jobs.size(), providers);
}

TEST_F(VoiceModels, ListsComeFromTheSpeechServiceAndAStatusRefreshFetchesThemAgain) {
  testkit::TempFolder folder;
  speech::SpeechServiceConfig config;
  config.models_folder = folder.path() / "models";
  config.config_folder = folder.path();
  config.temporary_folder = folder.path();
  config.credentials = speech::default_credential_store(folder.path());
  // Set after the line above, which assigns the whole credentials object and would overwrite the
  // mode.
  config.credentials.mode = speech::StoreMode::NoSecureStore;
  config.model_host = "http://127.0.0.1:9";
  config.gateway_models_address = "http://127.0.0.1:9/v1/models";
  speech::ProviderHosts hosts;
  // Keeps every provider id but points it at the loopback address, so the fetches do not go out to
  // the real hosts.
  for (const auto& [id, origin] : speech::default_provider_hosts())
    hosts.emplace(id, "http://127.0.0.1:9");
  config.provider_hosts = hosts;
  const speech::SpeechService service = speech::new_speech_service(config);
  auto host = std::make_shared<FakeSettingsHost>();
  host->speech = [service] { return std::optional(service); };

  SettingsWindowState state = make();
  state.host = host;
  refresh_step_models(state);
  held->run_all(state);
  // Must come before the lookups with [], which would quietly create an empty entry for a missing
  // key.
  ASSERT_TRUE(state.model_lists.contains("transcribe:local"));
  EXPECT_FALSE(state.model_lists["transcribe:local"].empty());
  // After a success the key stays, unlike after a failure, and this is what stops a second fetch
  // until the statuses are refreshed.
  EXPECT_TRUE(state.model_loads.contains("transcribe:local"));

  // Emptied by hand, so that finding it filled later proves a second fetch took place.
  state.model_lists["transcribe:local"].clear();
  refresh_provider_statuses(state);
  // The keys are freed by the refresh call itself, before any held job has run.
  EXPECT_TRUE(state.model_loads.empty());
  held->run_all(state);  // the statuses, then they start the lists
  held->run_all(state);
  EXPECT_FALSE(state.model_lists["transcribe:local"].empty());

  // The language check takes what the step's provider lists and the
  // language the dictation would use.
  state.settings.transcribe_provider = "local";
  state.settings.locale = "fr";
  state.step_languages.clear();
  check_step_language(state);
  held->run_all(state);
  // Only the first two letters are compared, since the language may carry a region.
  EXPECT_EQ(state.speech_language.substr(0, 2), "fr");
  EXPECT_NE(std::ranges::find(state.step_languages, "en"), state.step_languages.end());
  const std::vector<std::string> kept = state.step_languages;
  // Without a speech service nothing changes.
  state.host = std::make_shared<FakeSettingsHost>();
  // A different language from before, so an update that should not happen would show.
  state.settings.locale = "de";
  check_step_language(state);
  held->run_all(state);
  EXPECT_EQ(state.speech_language.substr(0, 2), "fr");
  EXPECT_EQ(state.step_languages, kept);
}

TEST_F(VoiceModels, TheGatewayRefreshRunsOnlyForItsCachedCleanupListWithTheChosenModelFirst) {
  core::Settings settings;
  settings.speech_models["cleanup:gateway"] = "b/two";
  SettingsWindowState state = make(settings);

  refresh_voice_models(state, "gateway");  // transcription step
  state.voice_step = VoiceStep::cleanup;
  refresh_voice_models(state, "gateway");  // no list yet
  // This list is cached for the right step, so only the provider's id can rule the refresh out.
  state.model_lists["cleanup:openai"] = {option("x")};
  refresh_voice_models(state, "openai");
  EXPECT_TRUE(held->jobs.empty());

  state.model_lists["cleanup:gateway"] = {option("a/one"), option("b/two"), option("c/three")};
  // The stored choice "b/two" moves to the front and the others keep their order.
  EXPECT_EQ(gateway_refresh_ids(state), (std::vector<std::string>{"b/two", "a/one", "c/three"}));
  // Choosing the speed order starts the gateway refresh by itself, with no separate call.
  choose_model_sort(state, "speed");
  EXPECT_EQ(state.model_sort, speech::ModelOrder::Speed);
  EXPECT_EQ(held->jobs.size(), 1u);
  refresh_voice_models(state, "gateway");
  EXPECT_EQ(held->jobs.size(), 1u) << "one refresh per key";

  // Nothing came back: the list stays and the next ask may run.
  held->run_all(state);
  EXPECT_EQ(state.model_lists["cleanup:gateway"].size(), 3u);
  refresh_voice_models(state, "gateway");
  EXPECT_EQ(held->jobs.size(), 1u);
  // The refresh asked for above is still waiting, so the new order adds no job.
  choose_model_sort(state, "price");
  EXPECT_EQ(held->jobs.size(), 1u);
}

TEST_F(VoiceModels, TheStepTabsCloseTheDetailsAndFetchTheStepsLists) {
  SettingsWindowState state = make();
  state.expanded_provider = "openai";
  select_voice_step(state, "cleanup");
  EXPECT_EQ(state.voice_step, VoiceStep::cleanup);
  EXPECT_FALSE(state.expanded_provider);
  EXPECT_TRUE(state.model_loads.contains("cleanup:ollama"));
  // Only the exact text "cleanup" selects that step; another letter case or an empty text leads to
  // transcription.
  for (const std::string_view tab : {"transcribe", "Cleanup", ""}) {
    // Goes back to cleanup first, so that each tab text has to cause a change.
    select_voice_step(state, "cleanup");
    select_voice_step(state, tab);
    EXPECT_EQ(state.voice_step, VoiceStep::transcribe) << tab;
  }
}

TEST_F(VoiceModels, ThePickerListsAStoredModelTheListLacksAndGroupsRecommendedOnes) {
  SettingsWindowState state = make();
  // Writes each item as one text: "#" in front for a heading, "!" behind for a disabled item. A
  // disabled heading without a value becomes "#!".
  const auto values = [](const std::vector<SettingsMenuItem>& items) {
    std::vector<std::string> out;
    for (const SettingsMenuItem& item : items)
      out.push_back((item.heading ? "#" : "") + item.value + (item.enabled ? "" : "!"));
    return out;
  };
  const std::vector<speech::ModelOption> plain = {option("a"), option("b")};
  EXPECT_EQ(values(model_picker_items(state, plain, "b")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(values(model_picker_items(state, plain, "gone")),
            (std::vector<std::string>{"gone", "a", "b"}));
  // With nothing stored, a disabled entry with an empty value leads the list and carries the
  // prompt.
  EXPECT_EQ(values(model_picker_items(state, plain, "")),
            (std::vector<std::string>{"!", "a", "b"}));
  EXPECT_EQ(model_picker_items(state, plain, "").front().label, "Pick a model");

  const std::vector<speech::ModelOption> mixed = {option("a"), option("r", {}, true), option("b")};
  const std::vector<SettingsMenuItem> items = model_picker_items(state, mixed, "a");
  // "r" moves up into its own group and is not repeated below. The plain list above has no
  // recommended model and therefore gets no headings.
  EXPECT_EQ(values(items), (std::vector<std::string>{"#!", "r", "#!", "a", "b"}));
  EXPECT_EQ(items[0].label, "Recommended");
  EXPECT_EQ(items[2].label, "All models");

  speech::ModelOption priced = option("p", 0.006);
  EXPECT_EQ(model_option_label(state, option("bare")), "bare");
  // Checks only that something follows the name and the separator, leaving the wording of the
  // price open.
  EXPECT_NE(model_option_label(state, priced).find("p \u00B7 "), std::string::npos);
}

TEST_F(VoiceModels, ChoosingAProviderWithoutAModelStoresItsFirstOne) {
  SettingsWindowState state = make();
  state.voice_step = VoiceStep::cleanup;
  // No list has arrived yet, so there is no first model to store, but the provider is committed
  // anyway.
  choose_voice_provider(state, "ollama");
  ASSERT_EQ(sent->messages.size(), 1u);
  EXPECT_EQ(sent->messages[0].cleanup_provider, "ollama");
  EXPECT_FALSE(sent->messages[0].speech_models.contains("cleanup:ollama"));

  state.model_lists["cleanup:ollama"] = {option("llama3"), option("qwen3")};
  // Moves away so that "ollama" can be chosen anew, this time with its list in place.
  choose_voice_provider(state, "lmstudio");
  state.model_lists["cleanup:lmstudio"] = {option("phi")};
  choose_voice_provider(state, "ollama");
  EXPECT_EQ(state.settings.speech_models.at("cleanup:ollama"), "llama3");
  EXPECT_EQ(state.expanded_provider, "ollama");

  // A provider with a catalogue default keeps the stored models as they are.
  const auto models = state.settings.speech_models;
  choose_voice_provider(state, "openai");
  EXPECT_EQ(state.settings.speech_models, models);
  EXPECT_EQ(state.settings.cleanup_provider, "openai");
}

TEST_F(VoiceModels, TheWarningNamesTheFirstModelTriedWhenItLacksTheSpeechLanguage) {
  core::Settings settings;
  settings.transcribe_provider = "openai";
  settings.speech_models["transcribe:openai"] = "gpt-4o-transcribe";
  settings.speech_models["transcribe:local"] = std::string(speech::kDefaultLocalModelId);
  SettingsWindowState state = make(settings);
  state.speech_language = "en-US";
  speech::ModelOption german = option("gpt-4o-transcribe");
  german.languages = std::vector<std::string>{"de", "fr"};
  state.model_lists["transcribe:openai"] = {german};

  // Nothing ready: the last of the chain ("local") is the one tried, and its
  // list is not in.
  EXPECT_FALSE(language_warning(state));
  // Once ready, "openai" becomes the model tried in the chain "openai", "local", and its list has
  // only "de" and "fr".
  state.provider_statuses["openai"] = {speech::ReadinessState::Ready, ""};
  ASSERT_TRUE(language_warning(state));
  EXPECT_EQ(*language_warning(state), "OpenAI doesn't support American English.");

  // Three lists that give no warning: "en" covers "en-US" without the region, while an absent or
  // empty list says nothing about what the model knows.
  for (const std::optional<std::vector<std::string>>& languages :
       {std::optional<std::vector<std::string>>{{"en"}}, std::optional<std::vector<std::string>>{},
        std::optional<std::vector<std::string>>{std::vector<std::string>{}}}) {
    state.model_lists["transcribe:openai"][0].languages = languages;
    EXPECT_FALSE(language_warning(state));
  }
  // Brings back the list that warns, so that the silence below comes from the missing speech
  // language alone.
  state.model_lists["transcribe:openai"][0].languages = std::vector<std::string>{"de"};
  state.speech_language.clear();
  EXPECT_FALSE(language_warning(state));
  // The language is restored too, leaving the cleanup step as the only reason for no warning.
  state.speech_language = "en-US";
  state.voice_step = VoiceStep::cleanup;
  EXPECT_FALSE(language_warning(state));
}

// Leading marks and zeros do not change the value. Refused are texts without digits, non-hex
// letters, a minus, a second plus, and "#1ffffffff", whose nine digits need more than 32 bits.
TEST(ProviderColour, HexTextsWithOrWithoutMarksAndWhatIsRefused) {
  EXPECT_EQ(provider_color_code("#1a73e8"), 0x1a73e8u);
  EXPECT_EQ(provider_color_code("##1a73e8"), 0x1a73e8u);
  EXPECT_EQ(provider_color_code("+1a73e8"), 0x1a73e8u);
  EXPECT_EQ(provider_color_code("0000000001a73e8"), 0x1a73e8u);
  for (const std::string_view bad : {"", "#", "+", "-", "#zz0000", "-1", "#1ffffffff", "++1"})
    EXPECT_FALSE(provider_color_code(bad)) << bad;
  // Every byte of the catalogue's "#rrggbb" form comes back as it was
  // written, in either letter case.
  for (std::uint32_t v = 0; v < 256; ++v) {
    // Gives the three bytes different patterns so that swapped channels show: v = 1 makes
    // 0x01FE07. Since 7 is odd, the low byte also takes every value once.
    const std::uint32_t code = v << 16 | (255 - v) << 8 | (v * 7 & 0xFF);
    // Exactly enough for "#", six digits and the terminator, as the code never exceeds 0xFFFFFF.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", code);
    EXPECT_EQ(provider_color_code(text), code) << text;
  }
}

}  // namespace
}  // namespace kiv::settings_window
