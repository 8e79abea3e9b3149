// The voice AI page's badges: flags, the local engine on disk, local servers
// on loopback, and credentials in key files.

#include <gtest/gtest.h>

#include <fstream>

#include "kiv-speech/catalog_state/readiness.h"
#include "catalog_state_test_support.h"

namespace kiv::speech {
namespace {

using test::json_answer;
using test::TempFolder;
using testkit::HttpServer;
using testkit::RecordedRequest;

struct Badges {
  explicit Badges(HttpServer::Handler handler = [](const RecordedRequest&) { return json_answer("{}"); })
      : server(std::move(handler)) {
    services.credentials = default_credential_store(folder.path());
    services.credentials.mode = StoreMode::NoSecureStore;
    services.catalog = new_catalog_state(folder.path(), "");
    services.transport = new_http_transport();
    services.providers = &catalog;
  }
  ProviderReadiness of(std::string_view id) {
    return provider_readiness(services, *find_provider_in(catalog, id));
  }

  TempFolder folder;
  HttpServer server;
  std::vector<ProviderInfo> catalog = test::loopback_providers(server);
  ProviderServices services;
};

const ProviderReadiness kReady{ReadinessState::Ready, ""};

TEST(ReadinessTest, FlagsAndTheLocalEngineDecideLocalBadges) {
  Badges badges;
  EXPECT_EQ(badges.of("duzazareru"), (ProviderReadiness{ReadinessState::Soon, ""}));
  EXPECT_EQ(badges.of("auto"), kReady);

  const ProviderReadiness missing{ReadinessState::Error, "missing"};
  EXPECT_EQ(badges.of("local"), missing);
  std::filesystem::path engine = badges.folder.path() / "engine";
  std::filesystem::create_directories(engine);
  badges.services.engine_folder = engine;
  badges.services.worker_program = badges.folder.path() / "kiv-transcribe";
  EXPECT_EQ(badges.of("local"), missing);
  std::filesystem::create_directories(badges.services.worker_program);
  EXPECT_EQ(badges.of("local"), missing);
  std::filesystem::remove(badges.services.worker_program);
  std::ofstream(badges.services.worker_program) << "#!/bin/sh\n";
  EXPECT_EQ(badges.of("local"), kReady);
  badges.services.engine_folder.reset();
  EXPECT_EQ(badges.of("local"), missing);
}

TEST(ReadinessTest, LocalServersAreReadyOnlyWhenTheyAnswer) {
  Badges badges([](const RecordedRequest&) { return json_answer(R"({"data":[{"id":"qwen"}]})"); });
  EXPECT_EQ(badges.of("lmstudio"), kReady);
  EXPECT_EQ(badges.of("ollama"), kReady);
  EXPECT_EQ(badges.server.requests().back().target, "/api/tags");

  Badges refused;
  { HttpServer gone([](const RecordedRequest&) { return json_answer("{}"); });
    refused.catalog = test::loopback_providers(gone); }
  EXPECT_EQ(refused.of("ollama"), (ProviderReadiness{ReadinessState::NotRunning, ""}));

  Badges failing([](const RecordedRequest&) { return json_answer("{}", 500); });
  EXPECT_EQ(failing.of("lmstudio"), (ProviderReadiness{ReadinessState::NotRunning, ""}));
}

TEST(ReadinessTest, CloudBadgesFollowWhatTheStoreHolds) {
  Badges badges;
  EXPECT_EQ(badges.of("openai"), (ProviderReadiness{ReadinessState::NeedsKey, ""}));
  std::filesystem::create_directories(badges.folder.path() / "keys");
  std::ofstream(badges.folder.path() / "keys" / "openai") << "sk-no-magic-line";
  EXPECT_EQ(badges.of("openai"), (ProviderReadiness{ReadinessState::Error, ""}));
  std::ofstream(badges.folder.path() / "keys" / "openai") << "KIVSEAL1\nsk-rejected-later";
  EXPECT_EQ(badges.of("openai"), kReady);
  EXPECT_TRUE(badges.server.requests().empty());  // nothing is sent to check a cloud key

  // An empty credential form needs nothing stored.
  ProviderInfo open = *find_provider_in(badges.catalog, "groq");
  open.auth.kind = AuthKind::None;
  open.fields.clear();
  badges.services.credentials.base_folder = "/nonexistent";
  EXPECT_EQ(provider_readiness(badges.services, open), kReady);
}

TEST(ReadinessTest, OnlyTheLocalEngineIsWarmedAhead) {
  TempFolder folder;
  auto local = new_local_speech(folder.path(), folder.path() / "models", folder.path());
  ProviderServices services = provider_services(default_credential_store(folder.path()),
                                                new_catalog_state(folder.path(), ""),
                                                new_http_transport(), *local);
  EXPECT_EQ(services.worker_program, local->config.worker_program);
  const LocalModel* model = &local_models().front();
  prepare_speech_engine(*local, "openai", model);
  prepare_speech_engine(*local, "local", nullptr);
  prepare_speech_engine(*local, "apple-speech", model);
  // No engine library was found, so even the local choice starts nothing.
  prepare_speech_engine(*local, "local", model);
  EXPECT_EQ(local->engine->current, nullptr);
}

TEST(ReadinessTest, BadgeKeys) {
  EXPECT_EQ(readiness_badge_key(0), "voiceAi.status.error");
  EXPECT_EQ(readiness_badge_key(2), "voiceAi.status.needsKey");
  EXPECT_EQ(readiness_badge_key(5), "voiceAi.status.soon");
  EXPECT_EQ(readiness_badge_key(6), "voiceAi.status.checking");
  EXPECT_EQ(device_speech_readiness(), (ProviderReadiness{ReadinessState::Error, "unavailable"}));
}

}  // namespace
}  // namespace kiv::speech
