// The model choices of a provider and step: where they come from, what
// completes them, and the orders the settings show them in.

#include <gtest/gtest.h>

#include <fstream>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/model_options.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/catalog_state/speed_log.h"

namespace kiv::speech {
namespace {

using test::ids;
using test::json_answer;
using test::TempFolder;
using testkit::HttpServer;
using testkit::RecordedRequest;

// Builds model choices on a service whose providers, keys and gateway all live in the test, and
// compares the ids in order along with the facts attached to them. list_model_options is the full
// path: it takes an account list, the gateway's list or the built-in models, drops what does not
// fit, and completes the rest with prices and speeds. gateway_options, apply_model_facts,
// sorted_model_options and the price snapshot reader are also called alone with values made by
// hand. Account lists are asked for only once a key is stored, so the order of store_key and the
// listing matters.
RemoteModel remote(std::string id, std::string type, std::vector<std::string> tags = {},
                   RemotePricing pricing = {}) {
  RemoteModel model;
  model.id = id;
  model.name = id;
  model.model_type = std::move(type);
  model.tags = std::move(tags);
  model.pricing = std::move(pricing);
  return model;
}

// A service around loopback providers, a key-file-only credential store and
// a gateway whose list address answers nothing.
struct ServicesFixture {
  explicit ServicesFixture(HttpServer::Handler handler =
                               [](const RecordedRequest&) { return json_answer("{}"); })
      : server(std::move(handler)) {
    // Uses the folder and the server, which are ready by now because they are declared above the
    // service.
    service = new_speech_service(
        test::key_file_service_config(folder.path(), server.url("/gateway-down")));
    // The service and the fixture share this list, so a test can change a provider after the
    // service was built.
    service.providers = catalog;
  }
  // Writes a key file named after the provider: a marker line first, then the key. The stream is a
  // temporary that closes at the end of the statement, so the file is complete before the next
  // listing reads it.
  void store_key(std::string_view provider, std::string_view key) {
    std::filesystem::create_directories(folder.path() / "keys");
    std::ofstream(folder.path() / "keys" / std::string(provider)) << "KIVSEAL1\n" << key;
  }

  TempFolder folder;
  HttpServer server;
  // Filled from the server's address and therefore declared after it.
  std::shared_ptr<std::vector<ProviderInfo>> catalog =
      std::make_shared<std::vector<ProviderInfo>>(test::loopback_providers(server));
  SpeechService service;
};

TEST(ModelOptionsTest, AccountListReplacesBuiltInsOnlyWhenItHasEntries) {
  std::string reply = R"({"data":[{"id":"whisper-1"},{"id":"gpt-4o-transcribe"}]})";
  // The handler holds the reply text by reference, so assigning a new text later changes what the
  // server answers.
  ServicesFixture setup([&](const RecordedRequest&) { return json_answer(reply); });
  auto options = list_model_options(setup.service, "openai", "transcribe", {});
  EXPECT_EQ(ids(options),
            (std::vector<std::string>{"gpt-4o-transcribe", "gpt-4o-mini-transcribe"}));
  EXPECT_TRUE(setup.server.requests().empty());  // no key, no request

  setup.store_key("openai", "sk-test-12345678");
  options = list_model_options(setup.service, "openai", "transcribe", {});
  // Once the account has entries, they replace the built-in models entirely and keep the account's
  // order. "gpt-4o-mini-transcribe" is gone because the account did not list it.
  EXPECT_EQ(ids(options), (std::vector<std::string>{"whisper-1", "gpt-4o-transcribe"}));
  // The account's entry takes the catalogue's price; the unknown one has none.
  EXPECT_FALSE(options[0].price);
  ASSERT_TRUE(options[1].price);
  EXPECT_EQ(options[1].price->per_minute, 0.006);

  // An account that answers with an empty list falls back to the built-in models, so the user is
  // not left without a choice.
  reply = R"({"data":[]})";
  options = list_model_options(setup.service, "openai", "transcribe", {});
  EXPECT_EQ(ids(options),
            (std::vector<std::string>{"gpt-4o-transcribe", "gpt-4o-mini-transcribe"}));
}

TEST(ModelOptionsTest, UnknownProvidersAndStepsGiveNothing) {
  ServicesFixture setup;
  // Names are compared exactly, so a capital letter or a hyphen is enough to miss. "anthropic" is
  // a known provider but offers no transcription.
  for (const auto& [provider, step] :
       std::vector<std::pair<std::string, std::string>>{{"openai", "Transcribe"},
                                                        {"openai", "clean-up"},
                                                        {"nobody", "cleanup"},
                                                        {"anthropic", "transcribe"},
                                                        {"OpenAI", "cleanup"}})
    EXPECT_TRUE(list_model_options(setup.service, provider, step, {}).empty()) << provider << step;
  // The counterpart to the loop: the same provider does give choices for cleanup, so the empty
  // result above was due to the step.
  EXPECT_FALSE(list_model_options(setup.service, "anthropic", "cleanup", {}).empty());
}

TEST(ModelOptionsTest, InvalidBuiltInIdsNeverReachTheCaller) {
  ServicesFixture setup;
  // Changes the list the running service already holds, which reaches it through the shared
  // pointer.
  ProviderInfo& openai = *std::find_if(setup.catalog->begin(), setup.catalog->end(),
                                       [](const ProviderInfo& p) { return p.id == "openai"; });
  ModelOption bad;
  // The double slash makes the id invalid, and built-in models have to pass the same filter as
  // fetched ones.
  bad.id = "a//b";
  openai.transcription->models.push_back(bad);
  auto options = list_model_options(setup.service, "openai", "transcribe", {});
  EXPECT_EQ(ids(options),
            (std::vector<std::string>{"gpt-4o-transcribe", "gpt-4o-mini-transcribe"}));
}

TEST(ModelOptionsTest, GatewayTranscriptionFeaturesPreferredBatchModels) {
  ServicesFixture setup;
  RemotePricing per_second;
  per_second.transcription_duration_cost_per_second = "0.0001";
  RemotePricing cheap;
  cheap.transcription_duration_cost_per_second = "0.00001";
  RemotePricing tokens_only;
  tokens_only.input = "0.000001";
  // Replaces the gateway's list in memory, so no request is needed. The given order differs from
  // the expected one, so the sorting has to do the work.
  set_gateway_models(
      *setup.service.catalog,
      {remote("z/cheap", "transcription", {}, cheap),
       remote("openai/gpt-4o-transcribe", "transcription", {"websocket-transcription"}),
       remote("spacexai/grok-stt", "transcription", {}, per_second),
       remote("openai/gpt-4o-mini-transcribe", "transcription", {}, tokens_only),
       remote("a/unpriced", "transcription"), remote("microsoft/mai-transcribe-2", "transcription"),
       remote("x/chat", "language")});
  auto options = list_model_options(setup.service, "gateway", "transcribe", {});
  // The two preferred models lead whatever their price, even the first, which has none. The model
  // tagged for websocket transcription and the language model are left out, and "a/unpriced" goes
  // last because its cost is unknown.
  EXPECT_EQ(ids(options),
            (std::vector<std::string>{"microsoft/mai-transcribe-2", "spacexai/grok-stt",
                                      "openai/gpt-4o-mini-transcribe", "z/cheap", "a/unpriced"}));
  EXPECT_EQ(options[0].recommended, true);
  EXPECT_EQ(options[1].recommended, true);
  // Models outside the preferred ones leave the mark unset; they do not get false.
  EXPECT_EQ(options[2].recommended, std::nullopt);
  ASSERT_TRUE(options[1].price);
  // 0.0001 per second times 60 gives 0.006 per minute. The product may differ from the literal in
  // its last bits, so the comparison allows for that.
  EXPECT_DOUBLE_EQ(*options[1].price->per_minute, 0.006);
  EXPECT_EQ(options[1].price->source, "vercel-ai-gateway");
  EXPECT_FALSE(options[4].price);
  // A token price sorts the model but gives it no transcription price; the
  // catalogue's record of the gateway fills it.
  ASSERT_TRUE(options[2].price);
  EXPECT_EQ(options[2].price->per_minute, 0.003);
  EXPECT_EQ(options[2].price->input_per_million, std::nullopt);
}

TEST(ModelOptionsTest, GatewayCleanupSortsTheRestByPriceThenId) {
  RemotePricing one;
  one.input = "0.000001";
  one.output = "0.000002";
  RemotePricing same;
  same.input = "0.000002";
  same.output = "0.000001";
  // "openai/gpt-oss-120b" leads as a preferred model although it has a price. In this step a model
  // without a price comes before the priced ones, the reverse of transcription. The three "two"
  // models each add up to 3 per million and come out in id order, with "a/" before "ab/".
  RemoteModelList models = {remote("b/two", "language", {}, one),
                            remote("alibaba/qwen3.7-flash", "language", {"free"}),
                            remote("a/two", "language", {}, same),
                            remote("ab/two", "language", {}, same),
                            remote("openai/gpt-oss-120b", "language", {}, one),
                            remote("c/free", "language")};
  auto options = gateway_options(models, Step::cleanup, kPreferredGatewayCleanupModels, "");
  EXPECT_EQ(ids(options), (std::vector<std::string>{"openai/gpt-oss-120b", "alibaba/qwen3.7-flash",
                                                    "c/free", "a/two", "ab/two", "b/two"}));
  EXPECT_EQ(options[0].price->input_per_million, 1);
  EXPECT_EQ(options[0].price->output_per_million, 2);
  EXPECT_EQ(options[0].price->per_minute, std::nullopt);
  EXPECT_FALSE(options[1].price);
}

TEST(ModelOptionsTest, MeasuredSpeedsWinOverOtherFacts) {
  ServicesFixture setup;
  CatalogState& state = *setup.service.catalog;
  // 100 tokens in 2000 ms make the 50 tokens per second expected below.
  record_speed(state, Step::cleanup, "groq", "llama-3.3-70b-versatile", 2000, std::nullopt, 100);
  auto options = list_model_options(setup.service, "groq", "cleanup", {});
  ASSERT_EQ(options[0].id, "llama-3.3-70b-versatile");
  ASSERT_TRUE(options[0].speed);
  EXPECT_EQ(options[0].speed->source, "measured");
  EXPECT_EQ(options[0].speed->tokens_per_second, 50);
  // The measurement belongs to one model and must not spread to others of the same provider.
  EXPECT_FALSE(options[1].speed);

  ModelOption measured;
  measured.id = "m";
  // Already on the option before the facts are applied, so the fetched speed for the same model
  // must not replace it.
  measured.speed = ModelSpeed{1, std::nullopt, std::nullopt, "t", "measured", 1};
  ModelFacts speed_fact{std::nullopt,
                        ModelSpeed{2, std::nullopt, 5, "t", "vercel-speed", std::nullopt}, "m",
                        "gateway", std::nullopt};
  ModelFacts snapshot_price{ModelPrice{std::nullopt, 1, std::nullopt, 2, "", "models.dev"},
                            std::nullopt, "m", "gateway", std::nullopt};
  ModelFacts catalog_price{ModelPrice{0.5, std::nullopt, std::nullopt, std::nullopt, "", "list"},
                           std::nullopt, "m", "gateway", std::vector<std::string>{"en"}};
  // Same model id under another provider. It comes last in the list, so it would win if the
  // provider were not compared.
  ModelFacts other{ModelPrice{9, 9, 9, 9, "", "x"}, std::nullopt, "m", "openai", std::nullopt};
  // Between two prices for the same model the later fact wins, so the order of this list decides:
  // the "list" price replaces the one from the snapshot. Languages are filled in from whichever
  // fact has them.
  auto completed =
      apply_model_facts("gateway", {measured}, {speed_fact, snapshot_price, catalog_price, other});
  EXPECT_EQ(completed[0].speed, measured.speed);
  EXPECT_EQ(completed[0].price->source, "list");
  EXPECT_EQ(completed[0].languages, std::vector<std::string>{"en"});
}

TEST(ModelOptionsTest, SortingPutsUnknownFiguresLastAndKeepsTies) {
  auto option = [](std::string id, std::optional<ModelPrice> price,
                   std::optional<ModelSpeed> speed) {
    ModelOption out;
    out.id = std::move(id);
    out.price = std::move(price);
    out.speed = std::move(speed);
    return out;
  };
  // "tokens" costs 0.4 and "tie" 0.2 + 0.2, so they are equal and must keep this order. "minute"
  // is placed by its 0.5 per minute and not by its token prices of 100 each.
  std::vector<ModelOption> options = {
      option("none", std::nullopt, std::nullopt),
      option("empty", ModelPrice{}, ModelSpeed{}),
      option("minute", ModelPrice{0.5, 100, std::nullopt, 100, "", ""},
             ModelSpeed{std::nullopt, 3, 900, "", "", {}}),
      option("tokens", ModelPrice{std::nullopt, std::nullopt, std::nullopt, 0.4, "", ""},
             ModelSpeed{std::nullopt, std::nullopt, 40, "", "", {}}),
      option("tie", ModelPrice{std::nullopt, 0.2, std::nullopt, 0.2, "", ""},
             ModelSpeed{250, std::nullopt, std::nullopt, "", "", {}}),
  };
  // The default order is the order given, untouched.
  EXPECT_EQ(ids(sorted_model_options(options, ModelOrder::Default)), ids(options));
  EXPECT_EQ(ids(sorted_model_options(options, ModelOrder::Price)),
            (std::vector<std::string>{"tokens", "tie", "minute", "none", "empty"}));
  // "minute" follows the model with 40 tokens per second although its own figure is 900, so that
  // figure does not decide its place. An empty speed record ranks with no record at all.
  EXPECT_EQ(ids(sorted_model_options(options, ModelOrder::Speed)),
            (std::vector<std::string>{"tokens", "tie", "minute", "none", "empty"}));
}

TEST(PriceTableTest, SnapshotRowsAreCheckedOneByOne) {
  // A row needs two numbers that are not negative. "one" is too short, "neg" has a negative price,
  // and "text" and "obj" are of the wrong kind. The third number of "extra" is ignored, and a
  // price of zero is valid. Provider "b" holds an array where an object is needed, so it is
  // skipped without harming the others.
  json::Json snapshot = json::parse_json(R"({"providers":{
      "a":{"one":[0.5],"neg":[0.5,-1],"extra":[0.5,2,9],"text":["1",2],"obj":{}},
      "b":[["x",1,2]],
      "c":{"free":[0,0]}}})")
                            .value();
  auto read = price_snapshot_from_json(snapshot);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fetched_at, "");
  auto facts = snapshot_price_facts(*read);
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].model_id, "extra");
  EXPECT_EQ(facts[0].price, (ModelPrice{std::nullopt, 0.5, std::nullopt, 2, "", "models.dev"}));
  EXPECT_EQ(facts[1].provider_id, "c");
  // A wrong type at the top, unlike a bad row, rejects the whole snapshot.
  EXPECT_FALSE(price_snapshot_from_json(json::parse_json(R"({"providers":[]})").value()));

  TempFolder folder;
  CatalogState state(folder.path(), "");
  const auto& list = price_list(state);
  // The same address twice means that the list is built once per state and then reused, so the
  // reference stays usable for the lookups below.
  EXPECT_EQ(&list, &price_list(state));
  auto nano = std::find_if(list.begin(), list.end(), [](const ModelFacts& f) {
    return f.provider_id == "sarvam" && f.model_id == "sarvam-105b";
  });
  ASSERT_NE(nano, list.end());
  EXPECT_EQ(nano->price->input_per_million, 0.15790269);
  EXPECT_EQ(nano->price->fetched_at, "2026-10-28T20:50:27.284Z");
  // The catalogue's own prices follow the snapshot's, so they win in the index.
  auto listed = std::find_if(list.begin(), list.end(), [](const ModelFacts& f) {
    return f.provider_id == "openai" && f.model_id == "gpt-4o-transcribe";
  });
  ASSERT_NE(listed, list.end());
  EXPECT_GT(listed - list.begin(), nano - list.begin());
}

}  // namespace
}  // namespace kiv::speech
