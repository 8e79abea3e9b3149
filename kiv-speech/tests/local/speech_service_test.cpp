// The speech service as start-up builds it: its parts over temporary
// folders, the hosts it is pointed at, and the price lookup of the cost
// figures.

#include "kiv-speech/local/speech_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../catalog_state/catalog_state_test_support.h"
#include "kiv-speech/catalog_state/model_options.h"
#include "kiv-speech/local/local_speech.h"

namespace kiv::speech {
namespace {

using test::json_answer;
using test::TempFolder;
using testkit::HttpServer;
using testkit::RecordedRequest;

// Every folder lies under one that does not exist, so a single existence check at the end shows
// whether building the service created anything.
TEST(SpeechServiceTest, BuildsEveryPartWithoutTouchingTheDisk) {
  TempFolder folder;
  const std::filesystem::path home = folder.path() / "not-yet";
  SpeechServiceConfig config;
  config.companion_folder = home / "bin";
  config.models_folder = home / "config" / "models";
  config.config_folder = home / "config";
  config.temporary_folder = home / "tmp";
  config.credentials = default_credential_store(config.config_folder);
  // Names under .example are reserved and lead to no real host. Here they serve only to be found
  // again in the parts.
  config.model_host = "https://models.example";
  config.gateway_models_address = "https://gateway.example/v1/models";

  SpeechService service = new_speech_service(config);
  EXPECT_EQ(service.credentials.base_folder, config.config_folder);
  EXPECT_EQ(service.credentials.service_name, config.credentials.service_name);

  ASSERT_TRUE(service.local);
  const LocalSpeech& local = *service.local;
  EXPECT_EQ(local.config.companion_folder, config.companion_folder);
  EXPECT_EQ(local.config.models_folder, config.models_folder);
  EXPECT_EQ(local.config.temporary_folder, config.temporary_folder);
  EXPECT_EQ(local.config.model_host, "https://models.example");
  EXPECT_EQ(local.downloads->models_folder, config.models_folder);
  EXPECT_EQ(local.downloads->host, "https://models.example");
  // Nothing installed: the worker is expected in the companion folder and
  // there is no engine folder; both show up only when used.
  EXPECT_EQ(local.engine->worker_program, (config.companion_folder / "kiv-transcribe").string());
  EXPECT_FALSE(local.engine->engine_folder);
  // Ten minutes, the same for both local engines.
  EXPECT_EQ(local.engine->idle_delay, std::chrono::seconds(600));
  EXPECT_EQ(local.apple->idle_delay, std::chrono::seconds(600));
  EXPECT_EQ(local.apple->languages, (std::vector<std::string>{"de", "en", "es", "fr", "it", "ja",
                                                              "ko", "pt", "yue", "zh"}));
  EXPECT_TRUE(local.vocabulary->phrases.empty());
  EXPECT_EQ(local.engine->current, nullptr);

  ASSERT_TRUE(service.catalog);
  EXPECT_EQ(service.catalog->folder, config.config_folder);
  EXPECT_EQ(service.catalog->gateway_models_address, "https://gateway.example/v1/models");
  // No list is held until one is fetched or set. Until then gateway prices come from the shipped
  // list, as the price test below shows.
  EXPECT_FALSE(service.catalog->gateway_list);
  EXPECT_TRUE(service.transport);
  // Compares addresses, not content: without configured provider hosts the service refers to the
  // shared catalogue rather than to a copy of it.
  EXPECT_EQ(&service_providers(service), &provider_catalog());
  EXPECT_FALSE(std::filesystem::exists(home));

  // Copies share the parts, the once-set cell included.
  SpeechService copy = service;
  EXPECT_EQ(copy.local, service.local);
  EXPECT_EQ(copy.catalog, service.catalog);
  // The first call stores true. The second goes through the copy and finds the cell filled, so its
  // own callback, which would give false, has no effect. With separate cells the second check
  // would fail.
  EXPECT_TRUE(service.speech_helper_present->get_or_init([] { return true; }));
  EXPECT_TRUE(copy.speech_helper_present->get_or_init([] { return false; }));
}

TEST(SpeechServiceTest, FindsTheInstalledWorkerAndEngineOnceAtStart) {
  TempFolder folder;
  SpeechServiceConfig config = test::key_file_service_config(folder.path(), "");
  std::filesystem::create_directories(config.companion_folder);
  std::ofstream(config.companion_folder / "kiv-transcribe") << "#!/bin/sh\n";
  // The engine is looked for in a transcribe folder beside the companion folder, not inside it.
  std::filesystem::path packaged = folder.path() / "transcribe" / "linux-x64-cpu-vulkan";
  std::filesystem::create_directories(packaged);
  // An empty file is enough, because the library is looked up here but not loaded.
  std::ofstream(packaged / "libtranscribe.so") << "";

  SpeechService service = new_speech_service(config);
  EXPECT_EQ(service.local->engine->worker_program,
            (config.companion_folder / "kiv-transcribe").string());
  // The path is compared as text and keeps its ".." part, so tidying the path in the service would
  // break this check.
  EXPECT_EQ(service.local->engine->engine_folder,
            (config.companion_folder / ".." / "transcribe" / "linux-x64-cpu-vulkan").string());
  // The folder that was found is also written into the local configuration, so both places agree.
  EXPECT_EQ(service.local->config.engine_folder,
            config.companion_folder / ".." / "transcribe" / "linux-x64-cpu-vulkan");
}

// One server plays both the provider and the gateway, and the tests tell the two apart by the key
// sent with the request.
TEST(SpeechServiceTest, ProviderRequestsGoToTheConfiguredHostsWithStoredKeys) {
  HttpServer server([](const RecordedRequest& request) {
    // The gateway list is requested without a key, the provider list with one. Both use the same
    // target, so the Authorization header is what selects the reply.
    if (request.target == "/v1/models" && request.header("authorization").empty())
      return json_answer(R"({"data":[{"id":"z/listed","name":"Listed","type":"language"}]})");
    return json_answer(R"({"data":[{"id":"whisper-1"}]})");
  });
  TempFolder folder;
  SpeechServiceConfig config =
      test::key_file_service_config(folder.path(), server.url("/v1/models"));
  // Sends the provider requests to the local server. The gateway address was already set through
  // the configuration.
  config.provider_hosts = test::loopback_hosts(server);
  SpeechService service = new_speech_service(config);

  // The key file is written after the service was built, so the key must be read when it is needed
  // and not at start.
  std::filesystem::create_directories(folder.path() / "keys");
  // The first line marks the file format. Only what follows it may appear in the Authorization
  // header checked below.
  std::ofstream(folder.path() / "keys" / "openai") << "KIVSEAL1\nsk-test-12345678";
  auto options = list_model_options(service, "openai", "transcribe", {});
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].id, "whisper-1");
  // Listing the options of one provider takes one request and does not fetch the gateway list as
  // well.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-test-12345678");

  refresh_gateway_models(*service.catalog);
  EXPECT_EQ(server.requests().back().target, "/v1/models");
  ASSERT_EQ(gateway_models(*service.catalog)->size(), 1u);
  EXPECT_EQ(gateway_models(*service.catalog)->front().id, "z/listed");
}

RemoteModel priced_gateway_model(std::string id, std::string type, RemotePricing pricing) {
  RemoteModel model;
  // The id is copied here and moved on the next line. Swapping the two would leave the id empty or
  // unspecified.
  model.id = id;
  model.name = std::move(id);
  model.model_type = std::move(type);
  model.pricing = std::move(pricing);
  return model;
}

// Walks through the sources of a price: the catalogue's own figure, the shipped price list, the
// shipped gateway list, and last a gateway list set at run time.
TEST(SpeechServiceTest, ModelPricesComeFromTheCatalogueThePriceListAndTheGatewayList) {
  TempFolder folder;
  SpeechService service = new_speech_service(test::key_file_service_config(folder.path(), ""));
  // Transcription rows expect a price per minute, the others prices per million tokens for input
  // and output. An empty field means that the price must be absent.
  struct Case {
    std::string provider;
    bool transcription;
    std::string model;
    std::optional<double> per_minute;
    std::optional<double> input;
    std::optional<double> output;
  };
  const Case cases[] = {
      // The catalogue's own price for the step's model.
      {"openai", true, "gpt-4o-transcribe", 0.006, {}, {}},
      // Models the catalogue does not price: the shipped price list.
      {"anthropic", false, "claude-opus-4-5", {}, 5, 25},
      {"openai", false, "gpt-4.1-nano", {}, 0.1, 0.4},
      // The shipped gateway list: per-second prices become per minute.
      {"gateway", true, "openai/whisper-1", 0.006, {}, {}},
      {"gateway", false, "alibaba/qwen-3-14b", {}, 0.12, 0.24},
  };
  for (const Case& item : cases) {
    auto price = model_price_facts(service, item.provider, item.transcription, item.model);
    ASSERT_TRUE(price) << item.model;
    // Presence is checked before the value, so a price of zero can't pass for an absent one. The
    // small tolerance allows for rounding in the conversion: 0.0001 a second times 60 is 0.006 a
    // minute.
    auto same = [&](std::optional<double> got, std::optional<double> want) {
      EXPECT_EQ(got.has_value(), want.has_value()) << item.model;
      if (got && want) {
        EXPECT_NEAR(*got, *want, 1e-9) << item.model;
      }
    };
    same(price->per_minute, item.per_minute);
    same(price->input_per_million, item.input);
    same(price->output_per_million, item.output);
  }
  // The provider counts as well as the model: gpt-4o-transcribe has a price under openai above but
  // none under an unknown provider.
  for (const auto& [provider, model] : std::vector<std::pair<std::string, std::string>>{
           {"openai", "no-such-model"}, {"nobody", "gpt-4o-transcribe"}, {"gateway", "z/unknown"}})
    EXPECT_FALSE(model_price_facts(service, provider, true, model)) << provider << model;

  // A fetched gateway list replaces the shipped one.
  RemotePricing tokens;
  // Gateway prices are decimal text per token. 0.000002 times 1,000,000 gives the 2 per million
  // expected below.
  tokens.input = "0.000002";
  set_gateway_models(*service.catalog, {priced_gateway_model("z/fresh", "language", tokens)});
  auto fresh = model_price_facts(service, "gateway", false, "z/fresh");
  ASSERT_TRUE(fresh);
  EXPECT_NEAR(*fresh->input_per_million, 2, 1e-9);
  // No output price was given, so it stays empty instead of becoming zero.
  EXPECT_FALSE(fresh->output_per_million);
  // This model had a price from the shipped list earlier in the test. It is gone now because the
  // new list takes the old one's place and is not merged with it.
  EXPECT_FALSE(model_price_facts(service, "gateway", true, "openai/whisper-1"));
}

}  // namespace
}  // namespace kiv::speech
