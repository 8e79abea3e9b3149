// The pipeline wired to the speech service's real parts: the speed log file
// in the configuration folder, prices from the catalogue, the price list and
// the gateway list, and the readiness overview of every provider.

#include <gtest/gtest.h>

#include "dictation_test_support.h"
#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/dictation/dictation_job.h"
#include "kiv-speech/dictation/service_backends.h"

namespace kiv::speech {
namespace {

using namespace dictation_test;

TEST(DictationService, ADictationLeavesItsRunsInTheSpeedLogFile) {
  TempDir config;
  ProviderServer server;
  auto catalog = new_catalog_state(config.path(), server.origin() + "/v1/models");
  SpeechBackends backends = loopback_backends(server, {{"openai", "sk-test-12345678"}});
  backends.record_speed = speed_recorder(catalog);
  backends.model_price = price_lookup(catalog, backends.providers);
  server.on("/v1/audio/transcriptions", json_reply(R"({"text":"buy milk and eggs tomorrow. then call the bank"})"));
  server.on("/v1/chat/completions", chat_reply("Buy milk and eggs tomorrow. Then call the bank.", 900, 12));
  DictationPrefs prefs;
  prefs.transcribe_provider = "openai";
  prefs.cleanup_provider = "openai";
  const std::string recording = spoken_wav("buy_milk");

  DictationOutcome outcome = run_dictation_job(backends, prefs, recording, nullptr, CancelToken());
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done);

  json::Json log = json::parse_json(read_bytes(config.path() / "speed-log.json")).value();
  ASSERT_TRUE(log.is_object());
  const json::Json& transcribe = log["transcribe:openai:gpt-4o-transcribe"];
  const json::Json& cleanup = log["cleanup:openai:gpt-5-mini"];
  ASSERT_EQ(transcribe.size(), 1u);
  ASSERT_EQ(cleanup.size(), 1u);
  EXPECT_GT(transcribe[0]["ms"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(transcribe[0]["audioSeconds"].get<double>(), static_cast<double>(recording.size() - 44) / 32000);
  EXPECT_EQ(cleanup[0]["completionTokens"], 12);
  EXPECT_FALSE(cleanup[0].contains("audioSeconds"));

  // The catalogue's price of the transcription model (0.006 $ a minute) reached the figures.
  ASSERT_TRUE(outcome.figures.transcription);
  EXPECT_DOUBLE_EQ(outcome.figures.transcription->cost,
                   round_cost(outcome.transcription.recording_seconds * 0.0001));
  EXPECT_FALSE(outcome.cost_text.empty());
}

TEST(DictationService, PricesComeFromTheCatalogueAndTheGatewayList) {
  const auto& catalog = provider_catalog();
  auto price = price_for_model_step(catalog, "openai", true, "gpt-4o-mini-transcribe", {}, {});
  ASSERT_TRUE(price);
  EXPECT_EQ(price->per_minute, 0.003);
  EXPECT_FALSE(price_for_model_step(catalog, "nonsense", true, "x", {}, {}));

  RemoteModel listed;
  listed.id = "openai/gpt-4o-transcribe";
  listed.model_type = "transcription";
  listed.pricing.transcription_duration_cost_per_second = "0.0001";
  auto gateway = price_for_model_step(catalog, "gateway", true, "openai/gpt-4o-transcribe", {}, {listed});
  ASSERT_TRUE(gateway);
  ASSERT_TRUE(gateway->per_minute);
  EXPECT_NEAR(*gateway->per_minute, 0.006, 1e-12);
  EXPECT_FALSE(price_for_model_step(catalog, "gateway", true, "other/model", {}, {listed}));
}

TEST(DictationService, TheReadinessOverviewCoversEveryProviderInOrder) {
  TempDir config;
  ProviderServer server;
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.origin();
  std::vector<ProviderInfo> providers = build_provider_catalog(hosts);
  ProviderServices services;
  services.credentials.base_folder = config.path();
  services.credentials.mode = StoreMode::NoSecureStore;
  services.catalog = new_catalog_state(config.path(), server.origin() + "/v1/models");
  services.transport = new_http_transport();
  services.providers = &providers;
  auto overview = provider_readiness_overview(services);
  ASSERT_EQ(overview.size(), providers.size());
  for (std::size_t i = 0; i < providers.size(); ++i) EXPECT_EQ(overview[i].first, providers[i].id);
  for (const auto& [id, readiness] : overview) {
    if (id == "openai") {
      EXPECT_EQ(readiness.state, ReadinessState::NeedsKey);
    }
  }
}

TEST(DictationService, TestsAProviderForTheSettingsButton) {
  TempDir config;
  ProviderServer server;
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.origin();
  hosts["lmstudio"] = "http://127.0.0.1:9";  // nothing listens there
  std::vector<ProviderInfo> providers = build_provider_catalog(hosts);
  ProviderServices services;
  services.credentials.base_folder = config.path();
  services.credentials.mode = StoreMode::NoSecureStore;
  services.transport = new_http_transport();
  services.providers = &providers;
  server.on("/v1/models", json_reply(R"({"data":[]})"));
  DictationPrefs prefs;

  EXPECT_EQ(test_provider(services, "nonsense", prefs), (ProviderTest{"", 7}));
  EXPECT_EQ(test_provider(services, "duzazareru", prefs), (ProviderTest{"", 7}));
  EXPECT_EQ(test_provider(services, "openai", prefs), (ProviderTest{"", 1}));
  EXPECT_EQ(test_provider(services, "lmstudio", prefs).kind, 2);
  EXPECT_EQ(test_provider(services, "ollama", prefs).kind, 0);  // 404: the server answered wrongly
  server.on("/api/tags", json_reply(R"({"models":[]})"));
  EXPECT_EQ(test_provider(services, "ollama", prefs), (ProviderTest{"", 3}));
}

}  // namespace
}  // namespace kiv::speech
