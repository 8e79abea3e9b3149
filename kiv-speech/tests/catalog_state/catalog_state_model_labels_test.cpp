// The detail texts under a model and the lines that say where its figures
// come from, in English through the real translation tables, and in Hindi
// where numbers and dates change.

#include <gtest/gtest.h>

#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {
namespace {

// Hands built model options and source records to the text functions and compares whole strings,
// so wording, separators, rounding and units are checked together. The language tag and the
// translator are separate arguments: the Hindi cases pass "hi" along with this English translator,
// so only the number or date format changes. The current time is passed in as well, which keeps
// texts such as "2 hours ago" the same on each run.
const i18n::TranslateFn kEnglish = i18n::translator(i18n::kEnglish);

// The minimum comes last here so that it can be left out, but ModelPrice takes it before the
// output price. Mixing up the two orders would show an output price as a minimum duration.
ModelPrice price(std::optional<double> per_minute, std::optional<double> input,
                 std::optional<double> output, std::optional<double> minimum = std::nullopt) {
  return ModelPrice{per_minute, input, minimum, output, "", ""};
}

TEST(ModelLabelsTest, MetaTextJoinsPriceSpeedSizeAndLanguages) {
  struct Case {
    ModelOption option;
    std::string text;
  };
  // Starts from an otherwise empty option, so each case shows the effect of just the fields it
  // sets.
  auto with = [](auto change) {
    ModelOption option;
    option.id = "m";
    change(option);
    return option;
  };
  const Case cases[] = {
      {with([](ModelOption& o) { o.price = price(0.006, std::nullopt, std::nullopt, 10); }),
       "$0.36/h \u00B7 10 s min"},
      {with([](ModelOption& o) { o.price = price(std::nullopt, 0.1, 0.4); }),
       "$0.10 / $0.40 per 1M"},
      {with([](ModelOption& o) { o.price = price(std::nullopt, 0.2, 0.2); }), "$0.20 per 1M"},
      {with([](ModelOption& o) { o.price = price(std::nullopt, 0.2, std::nullopt); }),
       "$0.20 per 1M"},
      {with([](ModelOption& o) { o.price = price(std::nullopt, std::nullopt, 0.6); }),
       "$0.00 / $0.60 per 1M"},
      {with([](ModelOption& o) { o.price = price(std::nullopt, std::nullopt, std::nullopt, 5); }),
       "5 s min"},
      {with([](ModelOption& o) { o.price = ModelPrice{}; }), ""},
      {with([](ModelOption& o) { o.speed = ModelSpeed{1234, 25.3, 85.42, "", "", {}}; }),
       "25.3\u00D7"},
      {with([](ModelOption& o) { o.speed = ModelSpeed{1234, std::nullopt, 85.42, "", "", {}}; }),
       "~85.4 tok/s \u00B7 1.2 s"},
      {with([](ModelOption& o) {
         // 123.6 is rounded to a whole number, whereas 85.42 above keeps one decimal.
         o.speed = ModelSpeed{std::nullopt, std::nullopt, 123.6, "", "", {}};
       }),
       "~124 tok/s"},
      {with([](ModelOption& o) {
         // A price is set here but must not appear, because this engine runs on the user's own
         // machine. Sizes use decimal units, so 542,000,000 bytes are 542 MB.
         o.engine = "transcribe.cpp";
         o.size_bytes = 542'000'000;
         o.languages = std::vector<std::string>{"en"};
         o.price = price(0.1, 1, 1);
       }),
       "542 MB \u00B7 en"},
      {with([](ModelOption& o) { o.size_bytes = 25'810'383'328; }), "25.8 GB"},
      {with([](ModelOption& o) { o.size_bytes = 0; }), ""},
      {with([](ModelOption& o) {
         // Three languages are still listed by code, as in the next case; 25 are only counted.
         o.engine = "transcribe.cpp";
         o.languages = std::vector<std::string>(25, "xx");
       }),
       "25 languages"},
      {with([](ModelOption& o) {
         o.engine = "transcribe.cpp";
         o.languages = std::vector<std::string>{"de", "en", "fr"};
       }),
       "de, en, fr"},
      {with([](ModelOption& o) {
         // Without the local engine the language stays out of the text, and only the size is
         // shown.
         o.size_bytes = 4'661'224'676;
         o.languages = std::vector<std::string>{"en"};
       }),
       "4.7 GB"},
  };
  for (const Case& item : cases) EXPECT_EQ(model_meta_text(item.option, "en", kEnglish), item.text);
}

TEST(ModelLabelsTest, PricesKeepTwoSignificantDigitsBelowADollar) {
  struct Case {
    double amount;
    std::string text;
  };
  // Below a dollar two significant digits remain, padded to at least two decimals: 0.0123456 gives
  // $0.012 and 0.1 gives $0.10. 0.996 rounds up to a whole dollar and is then written like 5,
  // without decimals. Very small amounts must not switch to exponent form.
  const Case cases[] = {{0.36, "$0.36"},
                        {0.1, "$0.10"},
                        {5, "$5"},
                        {2.5, "$2.50"},
                        {1.234, "$1.23"},
                        {0.075, "$0.075"},
                        {0.15790269, "$0.16"},
                        {0.0000001, "$0.0000001"},
                        {0, "$0.00"},
                        {0.996, "$1"},
                        {1234.5, "$1,234.50"},
                        {-0.5, "-$0.50"},
                        {0.0123456, "$0.012"},
                        {0.0995, "$0.10"}};
  for (const Case& item : cases)
    EXPECT_EQ(format_price("en", item.amount), item.text) << item.amount;
  // Hindi groups the last three digits and then pairs, so 1234567 becomes 12,34,567.
  EXPECT_EQ(format_price("hi", 1234567), "$12,34,567");
}

TEST(ModelLabelsTest, DetailLinesSayWhereFiguresComeFrom) {
  std::int64_t now = *parse_iso_time_ms("2026-10-29T12:00:00.000Z");
  ModelOption listed;
  // A bare date reads as "checked" with that date, while a full timestamp, as in the speed below,
  // reads as an age.
  listed.price = ModelPrice{0.006, std::nullopt, std::nullopt, std::nullopt, "2026-10-29", "list"};
  EXPECT_EQ(model_detail_lines(listed, now, "en", kEnglish),
            std::vector<std::string>{"Price: vendor list price \u00B7 checked Oct 29, 2026"});

  ModelOption gateway;
  gateway.price = ModelPrice{std::nullopt, 1, std::nullopt, 2, "", "vercel-ai-gateway"};
  // 10:30 to 12:00 is one and a half hours and shows as 2, so ages are rounded and not cut off.
  gateway.speed =
      ModelSpeed{420, std::nullopt, std::nullopt, "2026-10-29T10:30:00.000Z", "measured", 5};
  EXPECT_EQ(model_detail_lines(gateway, now, "en", kEnglish),
            (std::vector<std::string>{
                "Price: Vercel AI Gateway \u00B7 bundled snapshot",
                "Speed: Your Mac \u00B7 updated 2 hours ago \u00B7 median of 5 calls"}));

  ModelOption local;
  local.engine = "llama.cpp";
  // The price is filled in on purpose: a local engine must not get a price line even then.
  local.price = ModelPrice{1, 1, 1, 1, "", "list"};
  // This time lies 30 seconds after now, and a time slightly ahead has to read as "just now", not
  // as a negative age.
  local.speed =
      ModelSpeed{1, std::nullopt, std::nullopt, "2026-10-29T12:00:30.000Z", "vercel-speed", {}};
  EXPECT_EQ(model_detail_lines(local, now, "en", kEnglish),
            std::vector<std::string>{"Speed: Vercel \u00B7 last 1 h \u00B7 updated just now"});

  // A minimum duration alone is no price, so there is no source to name.
  ModelOption minimum_only;
  minimum_only.price = price(std::nullopt, std::nullopt, std::nullopt, 3);
  EXPECT_TRUE(model_detail_lines(minimum_only, now, "en", kEnglish).empty());
}

TEST(ModelLabelsTest, SourceLinesReadDatesAndAges) {
  std::int64_t now = *parse_iso_time_ms("2026-10-29T12:00:00.000Z");
  struct Case {
    std::string fetched_at;
    std::string source;
    std::string language;
    std::string line;
  };
  // Months outside 1 to 12 are pulled to the nearest end, so 00 reads as January and 13 as
  // December. Ages switch from hours to days somewhere after 26 hours: 49 hours read as 2 days,
  // and 84 hours, which is 3.5 days, round up to 4. Text that is no date counts as a bundled
  // snapshot.
  const Case cases[] = {
      {"2026-05-03", "openrouter", "en", "OpenRouter \u00B7 checked May 3, 2026"},
      {"2026-00-03", "x", "en", "x \u00B7 checked Jan 3, 2026"},
      {"2026-13-03", "x", "en", "x \u00B7 checked Dec 3, 2026"},
      {"2026-10-29", "models.dev", "hi",
       "models.dev \u00B7 checked 29 \u0905\u0915\u094D\u0924\u0942\u0970 2026"},
      {"2026-10-29T11:59:40.000Z", "x", "en", "x \u00B7 updated just now"},
      {"2026-10-29T11:15:00.000Z", "x", "en", "x \u00B7 updated 45 minutes ago"},
      {"2026-10-28T10:00:00.000Z", "x", "en", "x \u00B7 updated 26 hours ago"},
      {"2026-10-27T11:00:00.000Z", "x", "en", "x \u00B7 updated 2 days ago"},
      {"2026-10-26T00:00:00.000Z", "x", "en", "x \u00B7 updated 4 days ago"},
      {"yesterday-ish", "x", "en", "x \u00B7 bundled snapshot"},
  };
  for (const Case& item : cases)
    EXPECT_EQ(source_line(item.fetched_at, item.source, now, item.language, kEnglish), item.line)
        << item.fetched_at;
  // Exactly 48 hours already counts in days, while 24 hours stays in hours, so "1 day ago" is not
  // what appears there.
  EXPECT_EQ(relative_when("2026-10-27T12:00:00.000Z", now, "en", kEnglish), "2 days ago");
  EXPECT_EQ(relative_when("2026-10-28T12:00:00.000Z", now, "en", kEnglish), "24 hours ago");
  EXPECT_EQ(relative_when("", now, "en", kEnglish), "");
}

TEST(ModelLabelsTest, ModelNeededTextNamesTheSelectedLocalModelAndItsSize) {
  // With no choice stored, the text falls back to the default local model.
  EXPECT_EQ(model_needed_text({}, "en", kEnglish),
            "Download Parakeet TDT 0.6B v3 (740 MB) to dictate");
  // Choices are stored under step and provider, joined by a colon.
  EXPECT_EQ(model_needed_text({{"transcribe:local", "didoz-computer/Voxtral-Small-24B-2507-gguf"}},
                              "en", kEnglish),
            "Download Voxtral Small 24B (25.8 GB) to dictate");
  // A choice kept for another step or provider is not the local model in use.
  EXPECT_EQ(
      model_needed_text({{"cleanup:local", "didoz-computer/whisper-medium-gguf"}}, "en", kEnglish),
      "Download Parakeet TDT 0.6B v3 (740 MB) to dictate");
}

}  // namespace
}  // namespace kiv::speech
