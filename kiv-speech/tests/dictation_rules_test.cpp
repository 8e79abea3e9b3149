// The pipeline's pure rules: prompt bytes, cost arithmetic and texts, the
// language and provider choice, reply cleaning, result tags, summary pieces
// and points, and tag replies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "dictation_test_support.h"
#include "kiv-speech/dictation/ask_model.h"
#include "kiv-speech/dictation/credential_values.h"
#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/dictation/note_summary.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/dictation/tag_suggestions.h"
#include "kiv-speech/dictation/transcript_cleanup.h"
#include "kiv-speech/dictation/transcription_dispatch.h"

namespace kiv::speech {
namespace {

// A text without a closing newline still counts its last line: "a\nb" has one newline and gives 2,
// and an empty text gives 1.
std::size_t line_count(std::string_view text) {
  return dictation_test::count_of(text, "\n") + 1;
}

// Pins the prompts down to the byte, so even one added space fails here until the table is changed
// on purpose. The sizes are bytes, not characters.
TEST(DictationPrompts, HaveTheirExactSizes) {
  struct Case {
    std::string_view text;
    std::size_t bytes;
    std::size_t lines;
  };
  const Case cases[] = {{kCleanupSystemPrompt, 4152, 72}, {kVoiceEditSystemPrompt, 680, 9},
                        {kSummaryPartPrompt, 382, 6},     {kSummaryNotePrompt, 407, 6},
                        {kSummaryPointsPrompt, 457, 6},   {kTagSystemPrompt, 504, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.size(), c.bytes) << c.text.substr(0, 40);
    EXPECT_EQ(line_count(c.text), c.lines) << c.text.substr(0, 40);
    EXPECT_FALSE(c.text.ends_with("\n"));
  }
  EXPECT_TRUE(kCleanupSystemPrompt.ends_with("\n\nI think that's about it."));
}

TEST(DictationCost, FormatsAndRoundsAmounts) {
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, negative, infinite and NaN amounts share the plain "$0", while a positive amount under a
  // millionth shows as a bound instead of vanishing. From a cent up there are two decimals, and
  // 0.0099996 rounds across that border to "$0.01".
  const std::pair<double, const char*> texts[] = {{0, "$0"},
                                                  {-0.5, "$0"},
                                                  {inf, "$0"},
                                                  {std::nan(""), "$0"},
                                                  {0.0000005, "<$0.000001"},
                                                  {0.000001, "$0.000001"},
                                                  {0.0001, "$0.0001"},
                                                  {0.00123, "$0.0012"},
                                                  {0.00005, "$0.00005"},
                                                  {0.0099996, "$0.01"},
                                                  {0.01, "$0.01"},
                                                  {1.5, "$1.50"}};
  for (auto [amount, text] : texts) EXPECT_EQ(format_cost(amount), text) << amount;
  EXPECT_DOUBLE_EQ(round_cost(0.1234567851), 0.12345679);
  // Costs are rounded to eight decimals, and 4e-9 is under half of the last place, so it becomes
  // 0. The total has to be rounded too: an unrounded 4e-9 would print as "<$0.000001".
  DictationFigures tiny = build_dictation_figures(StepCost{"m", 0.000000004}, std::nullopt);
  EXPECT_EQ(tiny.cleanup->cost, 0);
  EXPECT_EQ(format_cost(tiny.cost), "$0");
}

TEST(DictationCost, PricesCleanupsAndTranscriptions) {
  ModelPricing tokens;
  tokens.input = "0.000001";
  tokens.output = "0.000002";
  // The reply comes first and the input third, at four characters a token: 1000 / 4 = 250 output
  // tokens cost 0.0005 and 4000 / 4 = 1000 input tokens cost 0.001.
  EXPECT_DOUBLE_EQ(cleanup_cost(std::string(1000, 'o'), tokens, std::string(4000, 'i'), {}),
                   0.0015);
  EXPECT_DOUBLE_EQ(cleanup_cost("\U0001F600", tokens, "", {}), 0.000002);  // one emoji: one token
  Usage reported;
  // A reported cost of 0 is a real answer and beats the estimate, which would be above zero for
  // these texts.
  reported.cost_usd = 0;
  EXPECT_EQ(cleanup_cost("text", tokens, "input", reported), 0);

  ModelPricing per_second;
  per_second.transcription_duration_cost_per_second = "0.0001";
  // 15 * 0.0001 = 0.0015; the 5 neither adds to the 15 seconds nor replaces them.
  EXPECT_DOUBLE_EQ(transcription_cost(per_second, {}, 15, 5), 0.0015);
  ModelPricing audio_tokens;
  // An audio price of "0" does not make the audio free: the plain input price steps in, and 100
  // tokens * 0.00001 = 0.001.
  audio_tokens.audio_input_token_cost = "0";
  audio_tokens.input = "0.00001";
  Usage usage;
  usage.prompt_tokens = 100;
  EXPECT_DOUBLE_EQ(transcription_cost(audio_tokens, usage, 0, 0), 0.001);
  EXPECT_EQ(transcription_cost(std::nullopt, {}, 0, 30), 0);

  // The gateway's own listing, or nothing when the gateway does not list the model.
  RemoteModel listed;
  listed.id = "openai/gpt-4o-transcribe";
  listed.pricing.transcription_duration_cost_per_second = "0.0001";
  EXPECT_TRUE(step_pricing("gateway", "openai/gpt-4o-transcribe", {listed}, std::nullopt));
  EXPECT_FALSE(step_pricing("gateway", "other/model", {listed}, std::nullopt));
  ModelPrice price;
  // The per-minute price becomes a per-second one written as decimal text, 0.006 / 60 = "0.0001",
  // and the minimum is carried over in seconds.
  price.per_minute = 0.006;
  price.minimum = 15;
  auto catalog = step_pricing("openai", "gpt-4o-transcribe", {}, price);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->pricing.transcription_duration_cost_per_second, "0.0001");
  EXPECT_EQ(catalog->minimum_seconds, 15);
  EXPECT_FALSE(catalog->pricing.input);
}

TEST(DictationCost, ReadsNoteFiguresDefensively) {
  auto item = [](const char* text) {
    json::Json value = json::parse_json(text).value();
    return cost_item(&value);
  };
  // Numeric text is read as a number, null as 0 and true as 1; other text, an array or an empty
  // model name drops the item. A missing cost differs from a null one: the first gives nothing,
  // the second 0.
  EXPECT_EQ(item(R"({"model":"m","cost":"0.0031"})")->second, 0.0031);
  EXPECT_EQ(item(R"({"model":"m","cost":null})")->second, 0);
  EXPECT_EQ(item(R"({"model":"m","cost":true})")->second, 1);
  EXPECT_FALSE(item(R"({"model":"m","cost":"abc"})"));
  EXPECT_FALSE(item(R"({"model":"","cost":1})"));
  EXPECT_FALSE(item(R"({"model":"m","cost":[1]})"));
  EXPECT_FALSE(item(R"({"model":"m"})"));
  EXPECT_FALSE(item(R"("m")"));

  json::Json only_cleanup =
      json::parse_json(R"({"cleanup":{"model":"gpt-5-mini","cost":0.0012}})").value();
  auto figures = figures_from_note(only_cleanup);
  ASSERT_TRUE(figures);
  EXPECT_FALSE(figures->transcription);
  EXPECT_EQ(cost_breakdown_text(*figures), "Cleanup gpt-5-mini $0.0012");
  EXPECT_EQ(figures_from_note(figures_to_note(*figures)), figures);
  EXPECT_FALSE(figures_from_note(json::parse_json(R"({"cleanup":{"cost":1}})").value()));
  EXPECT_FALSE(figures_from_note(json::parse_json("[1]").value()));

  // The cleanup is passed first, yet the text lists the transcription first. The total is 0.001 +
  // 0.0005.
  DictationFigures both = build_dictation_figures(StepCost{"c", 0.001}, StepCost{"t", 0.0005});
  EXPECT_DOUBLE_EQ(both.cost, 0.0015);
  EXPECT_EQ(cost_breakdown_text(both), "Transcription t $0.0005\nCleanup c $0.001");
}

TEST(SpeechChoice, ResolvesTheSpeechLanguage) {
  struct Case {
    const char* setting;
    std::vector<std::string> tags;
    const char* language;
  };
  // "system" takes the first environment tag, or en-US when there is none. A bare language borrows
  // the region of the first tag in the same language, so "de" passes over en-US and becomes de-AT.
  // A setting with its own region stays as it is, and so does upper-case "FR".
  const Case cases[] = {{"system", {"fr-CA", "en-US"}, "fr-CA"},
                        {"system", {}, "en-US"},
                        {"fr", {"fr-CA"}, "fr-CA"},
                        {"FR", {"fr-CA"}, "FR"},
                        {"pt-BR", {"pt-PT"}, "pt-BR"},
                        {"de", {"en-US", "de-AT"}, "de-AT"}};
  for (const Case& c : cases)
    EXPECT_EQ(resolve_speech_language(c.setting, c.tags), c.language) << c.setting;
  EXPECT_EQ(language_part("EN_gb"), "en");
}

TEST(SpeechChoice, OrdersProvidersAndPicksModels) {
  const std::vector<ProviderInfo>& catalog = provider_catalog();
  using V = std::vector<std::string>;
  // Transcription falls back on the local provider, which is listed once when it is itself the
  // choice; "auto" and an unknown id leave just that fallback. Cleanup has no such fallback, so
  // its list can be empty.
  EXPECT_EQ(step_providers(catalog, Step::transcription, "openai"), (V{"openai", "local"}));
  EXPECT_EQ(step_providers(catalog, Step::transcription, "local"), V{"local"});
  EXPECT_EQ(step_providers(catalog, Step::transcription, "auto"), V{"local"});
  EXPECT_EQ(step_providers(catalog, Step::transcription, "nonsense"), V{"local"});
  EXPECT_EQ(step_providers(catalog, Step::cleanup, "openai"), V{"openai"});
  EXPECT_EQ(step_providers(catalog, Step::cleanup, ""), V{});
  EXPECT_EQ(step_providers(catalog, Step::cleanup, "apple-speech"), V{});
  EXPECT_EQ(step_providers(catalog, Step::cleanup, "duzazareru"), V{});  // excluded entry

  // Saved models are keyed by step and provider. A malformed id such as "../etc" gives way to the
  // provider's default, while an unknown provider has no default and yields empty text.
  std::map<std::string, std::string, std::less<>> models = {{"transcribe:openai", "../etc"},
                                                            {"cleanup:openai", "gpt-5-nano"},
                                                            {"cleanup:anthropic", "a//b"}};
  EXPECT_EQ(selected_model(models, catalog, Step::transcription, "openai"), "gpt-4o-transcribe");
  EXPECT_EQ(selected_model(models, catalog, Step::cleanup, "openai"), "gpt-5-nano");
  EXPECT_EQ(selected_model(models, catalog, Step::cleanup, "nonsense"), "");

  SpeechBackends backends;
  backends.environment_languages = std::vector<std::string>{};
  SpeechChain chain = speech_chain(backends, "edit", "openai", "system");
  EXPECT_TRUE(chain.order.empty());
  EXPECT_EQ(chain.language, "en-US");
  DictationPrefs prefs;
  prefs.transcribe_provider = "openai";
  // The kind follows the setting here: this test sets no credential loader, and "openai" still
  // counts as elsewhere.
  EXPECT_EQ(transcription_engine_kind(backends, prefs), EngineKind::elsewhere);
  prefs.transcribe_provider = "auto";
  EXPECT_EQ(transcription_engine_kind(backends, prefs), EngineKind::on_this_machine);
}

TEST(SpeechChoice, CandidatesNeedUsableCredentials) {
  SpeechBackends backends;
  backends.load_credentials =
      dictation_test::api_keys({{"openai", "sk-test-1234567"}, {"anthropic", "short"}});
  DictationPrefs prefs;
  prefs.transcribe_provider = "groq";  // no key saved
  auto ids = [&](Step step) {
    std::vector<std::string> out;
    for (const SpeechCandidate& c : speech_candidates(backends, prefs, step))
      out.push_back(c.provider.id);
    return out;
  };
  EXPECT_EQ(ids(Step::transcription), std::vector<std::string>{"local"});
  prefs.transcribe_provider = "openai";
  EXPECT_EQ(ids(Step::transcription), (std::vector<std::string>{"openai", "local"}));
  prefs.cleanup_provider = "anthropic";  // a stored key that no longer passes the check
  // Cleanup has no local provider behind it, so a key that fails the check leaves nothing.
  EXPECT_TRUE(ids(Step::cleanup).empty());
}

TEST(SpeechChoice, WarnsAboutUnlistedLanguages) {
  SpeechCandidate candidate;
  candidate.provider.name = "Polyglot";
  // The transcription part is optional and must exist before its models are assigned below.
  candidate.provider.transcription.emplace();
  ModelOption model;
  model.id = "m1";
  model.languages = std::vector<std::string>{"de", "fr"};
  candidate.provider.transcription->models = {model};
  candidate.model_id = "m1";
  ::testing::internal::CaptureStderr();
  // en-GB matches neither "de" nor "fr" and is reported; fr-CA is covered by the bare "fr" and
  // adds no line.
  warn_unlisted_language(candidate, "en-GB");
  warn_unlisted_language(candidate, "fr-CA");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Polyglot does not list en-GB\n");
}

TEST(CredentialValues, SavesOnlyWholeValidForms) {
  std::vector<std::pair<std::string, std::size_t>> saved;
  // The saver accepts whatever it gets, so a false from store comes from the checks before it, and
  // saved shows which forms got through.
  CredentialSaver save = [&](std::string_view id, const Credentials& list) {
    saved.emplace_back(std::string(id), list.size());
    return true;
  };
  const auto& catalog = provider_catalog();
  auto store = [&](const char* id, const char* text) {
    // A null pointer and a JSON null are separate inputs, and both clear the provider by saving an
    // empty list.
    if (!text) return store_provider_credentials(save, catalog, id, nullptr);
    json::Json value = json::parse_json(text).value();
    return store_provider_credentials(save, catalog, id, &value);
  };
  EXPECT_FALSE(store("openai", R"({"apiKey":"sk-1234"})"));  // 7 characters
  // A space inside the key is refused, whereas the outer ones further down are trimmed off first.
  EXPECT_FALSE(store("openai", R"({"apiKey":"sk-12 34567"})"));
  EXPECT_FALSE(store("openai", R"({"apiKey":"sk-1234567\u00e9"})"));
  EXPECT_FALSE(store("openai", R"(["sk-12345678"])"));
  EXPECT_FALSE(store("nonsense", "null"));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(store("openai", R"({"apiKey":"  sk-12345678 "})"));
  EXPECT_TRUE(store("openai", "null"));
  EXPECT_TRUE(store("openai", nullptr));
  EXPECT_EQ(saved, (std::vector<std::pair<std::string, std::size_t>>{
                       {"openai", 1}, {"openai", 0}, {"openai", 0}}));

  Credentials list;
  // Setting a name again replaces its value in place, so "c" takes over the first slot and the
  // list stays at two entries.
  set_credential_value(list, "apiKey", "a");
  set_credential_value(list, "baseUrl", "b");
  set_credential_value(list, "apiKey", "c");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value.reveal(), "c");
}

TEST(TranscriptText, NormalisesAndCleansReplies) {
  EXPECT_EQ(normalize_transcript("  buy \n milk  "), "buy milk");
  EXPECT_FALSE(normalize_transcript("..."));
  EXPECT_FALSE(normalize_transcript(" \t"));
  EXPECT_EQ(normalize_transcript("42"), "42");

  // Wrapping is removed when it encloses the whole reply: the closing fence needs its own line,
  // and the quotes around "a" and "b" are two pairs, not one. Spaces at line ends go while blank
  // lines stay. A reply with nothing left gives no value.
  const std::pair<std::string, std::optional<std::string>> replies[] = {
      {"```markdown\nI need to grab:\n- Milk\n```", "I need to grab:\n- Milk"},
      {"\"Ship it\"", "Ship it"},
      {"\"a\" and \"b\"", "\"a\" and \"b\""},
      {"\u201CShip it\u201D", "Ship it"},
      {"\"", "\""},
      {"\"\"", std::nullopt},
      {"line one   \n\n\nline two \t", "line one\n\n\nline two"},
      {"   \n ", std::nullopt},
      {"```\nx```", "```\nx```"},
  };
  for (const auto& [reply, cleaned] : replies)
    EXPECT_EQ(clean_model_reply(reply), cleaned) << reply;
  EXPECT_EQ(cleanup_user_message(" a ", ""), "<transcript>\na\n</transcript>");
  EXPECT_EQ(cleanup_user_message("a", " Maren "),
            "<transcript>\na\n</transcript>\n<dictionary>\nMaren\n</dictionary>");
}

TEST(VoiceEditText, UnwrapsResultsAndKeepsSpacing) {
  struct Case {
    const char* reply;
    bool lenient;
    std::optional<std::string> text;
  };
  // Strict mode wants both tags and drops the text around them. Lenient mode takes a reply without
  // tags or cut off midway, and removes even a partial closing tag such as "</resu" or "</".
  const Case cases[] = {
      {"<result>Hello</result>", false, "Hello"},
      {"Sure! <result> Hello </result> Done.", false, "Hello"},
      {"Hello", false, std::nullopt},
      {"<result>Hello", false, std::nullopt},
      {"Hello", true, "Hello"},
      {"Hello </resu", true, "Hello"},
      {"<result>Hello</", true, "Hello"},
      {"Hello</result>", true, "Hello"},
      {"<result>  </result>", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(unwrap_result_tags(c.reply, c.lenient), c.text) << c.reply;
  // The old selection's outer white space is put around the new text, whose own is trimmed. A
  // selection of white space alone counts as both ends, hence two spaces on each side of the x
  // below.
  EXPECT_EQ(keep_selection_spacing("  old text\n", " new text "), "  new text\n");
  EXPECT_EQ(keep_selection_spacing("  ", "x"), "  x  ");
  EXPECT_EQ(voice_edit_user_message("  keep me ", "  shorter \n"),
            "<instruction>\nshorter\n</instruction>\n<text>\n  keep me \n</text>");
}

TEST(SummaryText, SplitsOnBoundariesAndCleansPoints) {
  std::string plain(7000, 'a');
  auto pieces = split_for_summary(plain, 6000);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 6000u);

  // The two-byte letters start at even offsets, so a cut at the odd limit 6001 would halve one;
  // the piece has to stop earlier, at 6000.
  std::string wide;
  while (wide.size() < 6100) wide += "\u00E9";  // two bytes each
  wide += "x";
  for (const std::string& piece : split_for_summary(wide, 6001)) {
    EXPECT_LE(piece.size(), 6001u);
    EXPECT_TRUE(is_valid_utf8(piece));
  }
  // The blank line at 4000 is preferred to a cut at the 6000 limit, and it belongs to neither
  // piece. Without one, as in the next case, the cut follows the sentence end and keeps its full
  // stop.
  std::string paragraphs = std::string(4000, 'a') + "\n\n" + std::string(3000, 'b');
  pieces = split_for_summary(paragraphs, 6000);
  EXPECT_EQ(pieces, (std::vector<std::string>{std::string(4000, 'a'), std::string(3000, 'b')}));
  std::string sentences = std::string(3500, 'a') + ". " + std::string(3000, 'b');
  pieces = split_for_summary(sentences, 6000);
  EXPECT_EQ(pieces.front(), std::string(3500, 'a') + ".");

  // Markers are stripped repeatedly, so "- - item" gives "item"; headings, rules and markers
  // without text vanish. A number needs a dot and a space to count as a marker, which spares
  // "2023" and "3.no".
  EXPECT_EQ(summary_points("1. Ship the build\n## Points\n====\n- - item\n* \n2023\n3.no", 7),
            "Ship the build\nitem\n2023\n3.no");
  EXPECT_EQ(summary_points("a\nb\nc\nd\ne\nf", 4), "a\nb\nc\nd");
  EXPECT_EQ(summary_points("\u2022 dot\r\n\u2013 dash", 7), "dot\ndash");
}

TEST(TagText, ParsesRepliesDefensively) {
  using V = std::vector<std::string>;
  struct Case {
    std::string reply;
    V known, own, tags;
  };
  // Three words, 31 characters, an ampersand, an apostrophe or a control character rule a
  // candidate out; a hyphen and an accent do not. New tags are lower-cased and listed once, but a
  // known tag keeps its own spelling, so "worklog" comes back as "WorkLog". A tag in the own list
  // is left out even when the known spelling differs in case.
  const Case cases[] = {
      {"none", {}, {}, {}},
      {"a, b, c, d", {}, {}, {}},
      {"#Work\n- travel plans", {}, {}, {"work", "travel plans"}},
      {"new york trip\n" + std::string(31, 'x'), {}, {}, {}},
      {"q&a\ndon't\ne-mail", {}, {}, {"e-mail"}},
      {"caf\u00E9", {}, {}, {"caf\u00E9"}},
      {"worklog", {"WorkLog"}, {}, {"WorkLog"}},
      {"worklog", {"WorkLog"}, {"worklog"}, {}},
      {"Work, work", {}, {}, {"work"}},
      {"\"`Ideas`\".", {}, {}, {"ideas"}},
      {"", {}, {}, {}},
      {std::string("\xFF\xFE junk"), {}, {}, {"\uFFFD\uFFFD junk"}},
      {"tag\x01", {}, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_tag_reply(c.reply, c.known, c.own), c.tags) << c.reply;
  // The length is measured after trimming: 42 bytes here, but 39 of text, one short of the 40 that
  // pass.
  EXPECT_FALSE(worth_suggesting_tags("  " + std::string(39, 'x') + "\n"));
  EXPECT_TRUE(worth_suggesting_tags(std::string(40, 'x')));
  // The note is cut to 2000 of its 2500 bytes and the tags to 40 of 45; 40 one-letter tags need 39
  // two-byte separators, hence 40 + 39 * 2 in the sum.
  ChatPrompt prompt = tag_request(std::string(2500, 'n'), V(45, "t"));
  EXPECT_EQ(prompt.system, kTagSystemPrompt);
  EXPECT_EQ(prompt.user.size(), 7 + 2000 + 8 + 12 + 40 + 39 * 2 + 12);
  EXPECT_EQ(tag_request(" body ", {}).user, "<note>\nbody\n</note>");
}

}  // namespace
}  // namespace kiv::speech
