/*
 * Checks the built-in catalogue of local speech models and the code that parses, looks up, lists
 * and suggests its entries. Many expectations are literal figures from the built-in data, so
 * changing the catalogue means updating them here. Where a rule needs values that the real data
 * lacks, the test builds a small catalogue and passes its address as the last argument. The parser
 * tests instead edit one valid JSON entry, so that each text shows a single difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/model_list.h"

namespace kiv::speech {
namespace {

// Callers give the id without its owner, which is put in front here before the lookup.
const LocalModel& model(std::string_view repository) {
  const LocalModel* found =
      find_local_model(local_models(), "didoz-computer/" + std::string(repository));
  EXPECT_NE(found, nullptr) << repository;
  return *found;
}

TEST(LocalCatalog, CarriesTheBuiltInFacts) {
  const auto& models = local_models();
  ASSERT_EQ(models.size(), 59u);
  EXPECT_EQ(models.front().id, "didoz-computer/parakeet-unified-en-0.6b-gguf");
  // Index 7 lies outside the recommended block at 0 to 4, so the default model is not itself one
  // of the recommended ones.
  EXPECT_EQ(models[7].id, kDefaultLocalModelId);
  EXPECT_EQ(models.back().id, "didoz-computer/whisper-tiny.en-gguf");
  auto count = [&](auto flag) { return std::count_if(models.begin(), models.end(), flag); };
  EXPECT_EQ(count([](const LocalModel& m) { return m.recommended; }), 5);
  // With the count of 5 above, this proves that the recommended entries are exactly the head of
  // the list and that none is hidden further down.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(models[i].recommended) << i;
  EXPECT_EQ(count([](const LocalModel& m) { return m.supports_streaming; }), 8);
  EXPECT_EQ(count([](const LocalModel& m) { return m.supports_language_detection; }), 20);
  EXPECT_EQ(count([](const LocalModel& m) { return m.supports_translation; }), 15);
  EXPECT_EQ(count([](const LocalModel& m) { return m.description_windows.has_value(); }), 4);
  EXPECT_EQ(count([](const LocalModel& m) { return m.id.starts_with("didoz-computer/parakeet-"); }),
            12);

  const LocalModel& unified = models.front();
  EXPECT_EQ(unified.name, "Parakeet Unified English 0.6B");
  EXPECT_EQ(unified.size, 731357568u);
  EXPECT_EQ(unified.license, "cc-by-4.0");
  EXPECT_EQ(unified.languages, std::vector<std::string>{"en"});
  EXPECT_EQ(unified.benchmark.seconds_per_30s, 1.19);
  EXPECT_EQ(model_accuracy(unified, "en")->grade, "A-");
  EXPECT_EQ(model_accuracy(unified, "en")->error_percent, 3.99);

  const LocalModel& v3 = model("parakeet-tdt-0.6b-v3-gguf");
  EXPECT_EQ(v3.filename, "parakeet-tdt-0.6b-v3-Q8_0.gguf");
  EXPECT_EQ(v3.size, 739508576u);
  EXPECT_EQ(v3.languages.size(), 25u);
  EXPECT_EQ(v3.benchmark.accuracy.size(), 25u);
  EXPECT_EQ(model_accuracy(v3, "en")->error_percent, 4.83);
  EXPECT_TRUE(v3.supports_language_detection);

  const LocalModel& medium = model("whisper-medium-gguf");
  EXPECT_EQ(medium.size, 831538144u);
  EXPECT_EQ(medium.languages.size(), 99u);
  // Fewer than the 99 languages: a model may support a language for which it has no accuracy
  // figure, so code that asks for one must cope with its absence.
  EXPECT_EQ(medium.benchmark.accuracy.size(), 82u);
  EXPECT_EQ(model("whisper-large-v3-gguf").languages.size(), 100u);
  EXPECT_EQ(model("whisper-large-v3-gguf").benchmark.accuracy.size(), 83u);
  EXPECT_EQ(model("Voxtral-Mini-4B-Realtime-2602-gguf").benchmark.seconds_per_30s, 39.47);
  EXPECT_TRUE(model("Voxtral-Mini-4B-Realtime-2602-gguf").description_windows.has_value());
  EXPECT_FALSE(model("Voxtral-Small-24B-2507-gguf").benchmark.seconds_per_30s.has_value());
  // This size is above 4,294,967,295, so it would be cut short if sizes were held in 32 bits.
  EXPECT_EQ(model("Voxtral-Small-24B-2507-gguf").size, 25810383328u);
  EXPECT_EQ(model("moonshine-tiny-gguf").size, 35466912u);
  EXPECT_EQ(model("moss-transcribe-diarize-gguf").filename, "MOSS-Transcribe-Diarize-Q8_0.gguf");
  EXPECT_EQ(model("whisper-base-gguf").description, "Whisper Base speech-to-text.");

  // File names must be unique as well as ids, because downloads are stored in the models folder by
  // file name and two entries with the same name would share one file.
  std::set<std::string> ids, files;
  for (const LocalModel& m : models) {
    EXPECT_TRUE(ids.insert(m.id).second) << m.id;
    EXPECT_TRUE(files.insert(m.filename).second) << m.filename;
    EXPECT_EQ(m.revision.size(), 40u);
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    EXPECT_EQ(m.sha256.size(), 64u);
    EXPECT_TRUE(m.id.ends_with("-gguf"));
  }
}

TEST(LocalCatalog, LooksUpByExactIdWithTheDefaultAsFallback) {
  EXPECT_EQ(local_model_or_default("didoz-computer/whisper-small-gguf")->name, "Whisper Small");
  // Case, emptiness and a leading space each defeat the match. The lookup neither folds nor trims,
  // and the caller gets the default instead of null.
  for (std::string_view id :
       {"didoz-computer/WHISPER-small-gguf", "", " didoz-computer/whisper-small-gguf"})
    EXPECT_EQ(local_model_or_default(id)->id, kDefaultLocalModelId) << id;
}

TEST(LocalCatalog, SelectedModelIsTheValidLocalTranscriptionChoiceElseTheDefault) {
  const std::string whisper = "didoz-computer/whisper-medium-gguf";
  struct Case {
    SpeechModelChoices settings;
    std::string expected;
  };
  const std::string fallback(kDefaultLocalModelId);
  // Only the exact key "transcribe:local" counts; the last row shows that a valid id under another
  // step, another provider or another spelling of the key is ignored. Both a well-formed id that
  // is unknown and an ill-formed one lead to the default, so stale settings never leave the caller
  // without a model.
  const Case cases[] = {
      {{}, fallback},
      {{{"transcribe:local", whisper}}, whisper},
      {{{"transcribe:local", whisper}, {"cleanup:local", "x"}}, whisper},
      // Valid ids that name no catalogue entry.
      {{{"transcribe:local", "didoz-computer/Whisper-Medium-gguf"}}, fallback},
      {{{"transcribe:local", "whisper-medium"}}, fallback},
      // Ids that break the model id rule are not read at all.
      {{{"transcribe:local", ""}}, fallback},
      {{{"transcribe:local", " " + whisper}}, fallback},
      {{{"transcribe:local", "didoz-computer/../whisper-medium-gguf"}}, fallback},
      {{{"transcribe:local", "didoz-computer//whisper-medium-gguf"}}, fallback},
      // Choices for another step or provider.
      {{{"cleanup:local", whisper}, {"transcribe:openai", whisper}, {"transcribe:Local", whisper}},
       fallback},
  };
  for (const Case& item : cases) {
    const LocalModel* model = selected_local_model(item.settings);
    ASSERT_NE(model, nullptr);
    // The message prints the first stored choice; the test for emptiness is needed because the
    // first row has no element to dereference.
    EXPECT_EQ(model->id, item.expected)
        << (item.settings.empty() ? "" : item.settings.begin()->second);
  }
}

TEST(LocalCatalog, LanguageSetIsSortedAndUnique) {
  const auto& languages = local_model_languages();
  EXPECT_EQ(languages.size(), 103u);
  EXPECT_EQ(languages.front(), "af");
  EXPECT_EQ(languages.back(), "zh");
  EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end()));
  // is_sorted accepts equal neighbours, so the count is what shows that a language shared by many
  // models is listed once.
  EXPECT_EQ(std::count(languages.begin(), languages.end(), "en"), 1);
}

// The entry lacks its closing brace on purpose, so a test can append more keys before adding "}".
// The tests also find and replace pieces of this text by exact spelling and length, so a change
// here must be carried over to those searches; a piece that is not found makes replace throw.
constexpr std::string_view kEntry =
    R"({"id":"o/m-gguf","revision":"r","name":"N","description":"D","filename":"f","size":1,)"
    R"("sha256":"s","license":"mit","languages":["en"],)"
    R"("benchmark":{"accuracy":{"en":{"grade":"A","errorPercent":12}}},"recommended":false,)"
    R"("supportsStreaming":false,"supportsLanguageDetection":false,"supportsTranslation":false)";

TEST(LocalCatalog, ReadsOptionalAndUnknownKeys) {
  // Unknown keys are skipped whatever their value, including nested ones, and white space around
  // the brackets is allowed.
  auto parsed = parse_local_models("[" + std::string(kEntry) + R"(,"extra":[1,{"x":2}]} ] )");
  ASSERT_TRUE(parsed) << parsed.error().message;
  const LocalModel& m = parsed->front();
  // The JSON holds the integer 12, which must be accepted where a decimal number is stored.
  EXPECT_EQ(m.benchmark.accuracy.at("en").error_percent, 12.0);
  EXPECT_FALSE(m.benchmark.seconds_per_30s);
  EXPECT_FALSE(m.description_windows);
  // The match starts at the second of three closing braces. The first still closes "en", the
  // replacement closes the accuracy object, adds the new key and then closes the benchmark. An
  // explicit null must read the same as a missing key.
  auto with_null = parse_local_models(
      "[" + std::string(kEntry).replace(kEntry.find("}},"), 3, R"(},"secondsPer30s":null},)") +
      "}]");
  ASSERT_TRUE(with_null) << with_null.error().message;
  EXPECT_FALSE(with_null->front().benchmark.seconds_per_30s);
}

TEST(LocalCatalog, LetsTheLaterAccuracyOfALanguageWin) {
  std::string entry(kEntry);
  // The 19 characters replaced end with the braces of "en" and of the accuracy object, so the
  // second "en" lands beside the first. Languages are the exception here: a repeated key in the
  // entry itself, or inside one accuracy record, makes the whole catalogue fail.
  entry.replace(entry.find(R"("errorPercent":12}})"), 19,
                R"("errorPercent":12},"en":{"grade":"B","errorPercent":20}})");
  auto parsed = parse_local_models("[" + entry + "}]");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->front().benchmark.accuracy.at("en").grade, "B");
  EXPECT_EQ(parsed->front().benchmark.accuracy.at("en").error_percent, 20.0);
}

TEST(LocalCatalog, RefusesMalformedCatalogues) {
  const std::string entry(kEntry);
  // Each row but the first spoils the otherwise valid entry in one place, so a refusal can be
  // traced to that place. The number passed to replace is the length of the text taken out, such
  // as 8 for "size":1 with its quotes. 18446744073709551616 is 2^64, one more than an unsigned
  // 64-bit size can hold.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not an array", "{}"},
      {"trailing text", "[" + entry + "}] x"},
      {"repeated key", "[" + entry + R"(,"name":"again"})" + "]"},
      {"repeated unknown key", "[" + entry + R"(,"x":1,"x":2})" + "]"},
      {"repeated accuracy key", "[" +
                                    std::string(entry).replace(entry.find(R"("grade":"A")"), 11,
                                                               R"("grade":"A","grade":"B")") +
                                    "}]"},
      {"missing key",
       "[" + std::string(entry).replace(entry.find(R"("license":"mit",)"), 16, "") + "}]"},
      {"negative size",
       "[" + std::string(entry).replace(entry.find(R"("size":1)"), 8, R"("size":-1)") + "}]"},
      {"size too big", "[" +
                           std::string(entry).replace(entry.find(R"("size":1)"), 8,
                                                      R"("size":18446744073709551616)") +
                           "}]"},
      {"flag as text", "[" +
                           std::string(entry).replace(entry.find(R"("recommended":false)"), 19,
                                                      R"("recommended":"no")") +
                           "}]"},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_local_models(c.text)) << c.what;
}

// Ranks by the built-in figures, as the settings page shows them.
TEST(LocalModelList, FiltersAndOrders) {
  // Left empty throughout, so no model counts as downloaded; the last check of this test depends
  // on that. The query holds only a pointer to the map.
  std::map<std::string, ModelFileState> states;
  LocalModelQuery query;
  query.download_states = &states;
  auto all = list_local_models(query);
  ASSERT_EQ(all.size(), 59u);
  // With no language chosen and the sort left at its default, the order follows the English error,
  // lowest first. Looking at neighbours is enough: once one entry lacks an English figure, the
  // next must lack it too, and so on to the end.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const Accuracy* a = model_accuracy(*all[i - 1], "en");
    const Accuracy* b = model_accuracy(*all[i], "en");
    if (a && b) {
      EXPECT_LE(a->error_percent, b->error_percent);
    }
    if (!a) {
      EXPECT_FALSE(b) << all[i]->id;  // entries without English come last
    }
  }

  query.languages = {"ru"};
  for (const LocalModel* m : list_local_models(query))
    EXPECT_NE(std::find(m->languages.begin(), m->languages.end(), "ru"), m->languages.end());
  // Several languages narrow the list: a model must support all of them, not just one.
  query.languages = {"de", "yue"};
  for (const LocalModel* m : list_local_models(query)) {
    EXPECT_NE(std::find(m->languages.begin(), m->languages.end(), "de"), m->languages.end());
    EXPECT_NE(std::find(m->languages.begin(), m->languages.end(), "yue"), m->languages.end());
  }

  query.languages = {};
  query.search_text = "  WHISPER ";
  auto whisper = list_local_models(query);
  query.search_text = "whisper";
  // The lists hold pointers to entries, so equality means the same entries in the same order. The
  // earlier query with capitals and outer spaces must therefore have been folded and trimmed.
  EXPECT_EQ(list_local_models(query), whisper);
  EXPECT_FALSE(whisper.empty());
  query.search_text = "didoz";  // only in ids
  EXPECT_TRUE(list_local_models(query).empty());

  // Filters add up, so the search that matched nothing has to be cleared before the next check.
  query.search_text = "";
  query.sort = LocalModelSort::speed;
  // This entry has no speed figure, and a missing figure sorts behind every known one.
  EXPECT_EQ(list_local_models(query).back()->id, "didoz-computer/Voxtral-Small-24B-2507-gguf");

  query.downloaded_only = true;
  EXPECT_TRUE(list_local_models(query).empty());
}

TEST(LocalModelList, EqualKeysFollowTheStatusRank) {
  // All four sizes are equal, so only the tie-break decides. The entries go in as a, b, c, d and
  // must come out as c, b, a, d: the selected one, then the one on disk, then the one downloading,
  // then the one with no file. Being recommended does not lift d above a download in progress.
  std::vector<LocalModel> catalogue(4);
  const char* ids[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    catalogue[i].id = ids[i];
    catalogue[i].size = 100;
  }
  catalogue[3].recommended = true;
  std::map<std::string, ModelFileState> states{{"a", ModelFileState::downloading},
                                               {"b", ModelFileState::present},
                                               {"c", ModelFileState::present}};
  LocalModelQuery query;
  query.download_states = &states;
  query.selected_model_id = "c";
  query.sort = LocalModelSort::size;
  std::vector<std::string> order;
  for (const LocalModel* m : list_local_models(query, &catalogue)) order.push_back(m->id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "d"}));
}

// Turns an empty tier into plain text, so that the tables can expect it like any id and a null
// pointer is never read.
std::string id_of(const LocalModel* m) {
  return m ? m->id : "(none)";
}

TEST(LocalModelSuggestions, PicksOnePerTier) {
  // One model may fill several tiers, as for "haw", where all three are the same. A language that
  // no model supports leaves every tier empty instead of suggesting something unsuitable, while an
  // empty list of languages still gives suggestions.
  struct Case {
    std::vector<std::string> spoken;
    const char* accurate;
    const char* balanced;
    const char* fast;
  } cases[] = {
      {{},
       "didoz-computer/canary-180m-flash-gguf",
       "didoz-computer/canary-180m-flash-gguf",
       "didoz-computer/parakeet-tdt_ctc-110m-gguf"},
      {{"haw"},
       "didoz-computer/whisper-medium-gguf",
       "didoz-computer/whisper-medium-gguf",
       "didoz-computer/whisper-medium-gguf"},
      {{"ru"},
       "didoz-computer/whisper-large-v3-gguf",
       "didoz-computer/gigaam-v3-e2e-rnnt-gguf",
       "didoz-computer/gigaam-v3-e2e-ctc-gguf"},
      {{"xx"}, "(none)", "(none)", "(none)"},
  };
  for (const Case& c : cases) {
    ModelTiers tiers = suggest_local_models(c.spoken);
    EXPECT_EQ(id_of(tiers.accurate), c.accurate);
    EXPECT_EQ(id_of(tiers.balanced), c.balanced);
    EXPECT_EQ(id_of(tiers.fast), c.fast);
  }
}

TEST(LocalModelSuggestions, SizeLimitsAndFallbackChains) {
  // Builds an English-only entry with just the fields that matter here; the speed is optional so
  // that an unmeasured model can be made.
  auto entry = [](std::string id, std::uint64_t size, std::optional<double> speed, double error) {
    LocalModel m;
    m.id = std::move(id);
    m.size = size;
    m.languages = {"en"};
    m.benchmark.seconds_per_30s = speed;
    m.benchmark.accuracy["en"] = {"A", error};
    return m;
  };
  // One byte above 3,000,000,000. Such a model is not offered as balanced, yet it still fills the
  // other two tiers when there is nothing else.
  std::vector<LocalModel> only_fast{entry("big", 3'000'000'001ull, 1.0, 5.0)};
  ModelTiers tiers = suggest_local_models({"en"}, &only_fast);
  EXPECT_EQ(id_of(tiers.accurate), "big");
  EXPECT_EQ(id_of(tiers.balanced), "(none)");
  EXPECT_EQ(id_of(tiers.fast), "big");
  // Exactly at the limit, with no speed figure and a high error. It is suggested all the same,
  // since a weak choice is better than none.
  std::vector<LocalModel> at_limit{entry("limit", 3'000'000'000ull, std::nullopt, 50.0)};
  EXPECT_EQ(id_of(suggest_local_models({"en"}, &at_limit).accurate), "limit");
  EXPECT_EQ(id_of(suggest_local_models({"en"}, &at_limit).fast), "limit");  // by the chain
}

}  // namespace
}  // namespace kiv::speech
