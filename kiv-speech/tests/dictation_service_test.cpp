// The pipeline wired to the speech service's real parts: the speed log file
// in the configuration folder, prices from the catalogue, the readiness
// overview of every provider and the settings window's provider test.

#include <gtest/gtest.h>

#include "dictation_test_support.h"
#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/dictation/dictation_job.h"
#include "kiv-speech/dictation/service_backends.h"

namespace kiv::speech {
namespace {

using namespace dictation_test;

// A service on loopback hosts whose keys live in key files (no keyring).
SpeechService loopback_service(const TempDir& config, const ProviderServer& server,
                               std::map<std::string, std::string> host_overrides = {}) {
  SpeechServiceConfig settings;
  // The service's folders lie in or under the test's own, which is how a test can read
  // speed-log.json back from there.
  settings.companion_folder = config.path() / "bin";
  settings.models_folder = config.path() / "models";
  settings.config_folder = config.path();
  settings.temporary_folder = config.path();
  settings.credentials = default_credential_store(config.path());
  // Set after the line above, which assigns the whole store and would undo it.
  settings.credentials.mode = StoreMode::NoSecureStore;
  settings.gateway_models_address = server.origin() + "/v1/models";
  ProviderHosts hosts;
  // Sends each default provider to the test server. Just the address is copied, so the server has
  // to outlive the service's requests. The overrides come second so that they win, as the one for
  // lmstudio does in the last test.
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.origin();
  for (const auto& [id, host] : host_overrides) hosts[id] = host;
  settings.provider_hosts = hosts;
  return new_speech_service(settings);
}

TEST(DictationService, ADictationLeavesItsRunsInTheSpeedLogFileAndPricesItsSteps) {
  TempDir config;
  ProviderServer server;
  SpeechBackends backends = speech_backends(loopback_service(config, server));
  // Keys come from the test; the rest is the service's.
  backends.load_credentials =
      loopback_backends(server, {{"openai", "sk-test-12345678"}}).load_credentials;
  // A fixed language keeps the run independent of the machine's own.
  backends.environment_languages = std::vector<std::string>{"en-US"};
  server.on("/v1/audio/transcriptions",
            json_reply(R"({"text":"buy milk and eggs tomorrow. then call the bank"})"));
  // The 12 completion tokens reported here are what the cleanup entry of the log must show.
  server.on("/v1/chat/completions",
            chat_reply("Buy milk and eggs tomorrow. Then call the bank.", 900, 12));
  DictationPrefs prefs;
  prefs.transcribe_provider = "openai";
  prefs.cleanup_provider = "openai";
  const std::string recording = spoken_wav("buy_milk");

  DictationOutcome outcome = run_dictation_job(backends, prefs, recording, nullptr, CancelToken());
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done) << display_text(outcome.error);

  // The log is read from the file, not from memory, so its entries must have been written by the
  // time the job returns.
  json::Json log = json::parse_json(read_file(config.path() / "speed-log.json")).value();
  ASSERT_TRUE(log.is_object());
  // Entries are keyed by step, provider and model; prefs names no model, so the default ones
  // appear here.
  const json::Json& transcribe = log["transcribe:openai:gpt-4o-transcribe"];
  const json::Json& cleanup = log["cleanup:openai:gpt-5-mini"];
  ASSERT_EQ(transcribe.size(), 1u);
  ASSERT_EQ(cleanup.size(), 1u);
  EXPECT_GT(transcribe[0]["ms"].get<double>(), 0);
  // The first 44 bytes are the WAV header and the samples take 32000 bytes a second, so a file of
  // 64044 bytes would last 2 seconds.
  EXPECT_DOUBLE_EQ(transcribe[0]["audioSeconds"].get<double>(),
                   static_cast<double>(recording.size() - 44) / 32000);
  EXPECT_EQ(cleanup[0]["completionTokens"], 12);
  EXPECT_FALSE(cleanup[0].contains("audioSeconds"));

  // The catalogue's price of the transcription model (0.006 $ a minute) reached the figures.
  ASSERT_TRUE(outcome.figures.transcription);
  // 0.006 / 60 = 0.0001 a second. The expected value needs the same rounding that the figures went
  // through.
  EXPECT_DOUBLE_EQ(outcome.figures.transcription->cost,
                   round_cost(outcome.transcription.recording_seconds * 0.0001));
  EXPECT_FALSE(outcome.cost_text.empty());
}

TEST(DictationService, TheReadinessOverviewCoversEveryProviderInOrder) {
  TempDir config;
  ProviderServer server;
  SpeechService service = loopback_service(config, server);
  auto overview = provider_readiness_overview(service);
  const std::vector<ProviderInfo>& providers = service_providers(service);
  // Stops here on a different size, since the loop below uses one index on both lists.
  ASSERT_EQ(overview.size(), providers.size());
  for (std::size_t i = 0; i < providers.size(); ++i) EXPECT_EQ(overview[i].first, providers[i].id);
  for (const auto& [id, readiness] : overview) {
    if (id == "openai") {
      // No key has been saved in the fresh folder.
      EXPECT_EQ(readiness.state, ReadinessState::NeedsKey);
    }
  }
}

TEST(DictationService, TestsAProviderForTheSettingsButton) {
  TempDir config;
  ProviderServer server;
  SpeechService service = loopback_service(config, server, {{"lmstudio", "http://127.0.0.1:9"}});
  server.on("/v1/models", json_reply(R"({"data":[]})"));
  DictationPrefs prefs;

  // An unknown id and the excluded provider give the same kind, 7, while a known provider without
  // a key gives 1.
  EXPECT_EQ(test_provider(service, "nonsense", prefs), (ProviderTest{"", 7}));
  EXPECT_EQ(test_provider(service, "duzazareru", prefs), (ProviderTest{"", 7}));
  EXPECT_EQ(test_provider(service, "openai", prefs), (ProviderTest{"", 1}));
  EXPECT_EQ(test_provider(service, "lmstudio", prefs).kind, 2);  // nothing listens there
  EXPECT_EQ(test_provider(service, "ollama", prefs).kind, 0);    // 404: the server answered wrongly
  // The order matters: until this route exists ollama gets the server's 404 and kind 0; with it,
  // the empty model list gives kind 3.
  server.on("/api/tags", json_reply(R"({"models":[]})"));
  EXPECT_EQ(test_provider(service, "ollama", prefs), (ProviderTest{"", 3}));
}

}  // namespace
}  // namespace kiv::speech
