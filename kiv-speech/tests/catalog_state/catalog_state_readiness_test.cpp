// The voice AI page's badges: flags, the local engine on disk, local servers
// on loopback, and credentials in key files.

#include <gtest/gtest.h>

#include <fstream>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/local/local_speech.h"

namespace kiv::speech {
namespace {

using test::json_answer;
using test::TempFolder;
using testkit::HttpServer;
using testkit::RecordedRequest;

struct Badges {
  explicit Badges(HttpServer::Handler handler =
                      [](const RecordedRequest&) { return json_answer("{}"); })
      : server(std::move(handler)) {
    SpeechServiceConfig config = test::key_file_service_config(folder.path(), "");
    config.provider_hosts = test::loopback_hosts(server);
    service = new_speech_service(config);
  }
  ProviderReadiness of(std::string_view id) {
    return provider_readiness(service, *find_provider_in(service_providers(service), id));
  }

  TempFolder folder;
  HttpServer server;
  SpeechService service;
};

const ProviderReadiness kReady{ReadinessState::Ready, ""};

TEST(ReadinessTest, FlagsAndTheLocalEngineDecideLocalBadges) {
  Badges badges;
  EXPECT_EQ(badges.of("duzazareru"), (ProviderReadiness{ReadinessState::Soon, ""}));
  EXPECT_EQ(badges.of("auto"), kReady);

  const ProviderReadiness missing{ReadinessState::Error, "missing"};
  EXPECT_EQ(badges.of("local"), missing);
  // The engine folder is what start-up found; the worker program is looked
  // at on every call.
  std::filesystem::path worker = badges.folder.path() / "bin" / "kiv-transcribe";
  std::filesystem::create_directories(badges.folder.path() / "transcribe");
  std::ofstream(badges.folder.path() / "transcribe" / "libtranscribe.so") << "";
  std::filesystem::create_directories(worker);  // a folder is no program
  SpeechServiceConfig config = test::key_file_service_config(badges.folder.path(), "");
  config.provider_hosts = test::loopback_hosts(badges.server);
  badges.service = new_speech_service(config);
  ASSERT_TRUE(badges.service.local->engine->engine_folder);
  EXPECT_EQ(badges.service.local->engine->worker_program, worker.string());
  EXPECT_EQ(badges.of("local"), missing);
  std::filesystem::remove(worker);
  EXPECT_EQ(badges.of("local"), missing);
  std::ofstream(worker) << "#!/bin/sh\n";
  EXPECT_EQ(badges.of("local"), kReady);
  badges.service.local->engine->engine_folder.reset();
  EXPECT_EQ(badges.of("local"), missing);
}

TEST(ReadinessTest, LocalServersAreReadyOnlyWhenTheyAnswer) {
  Badges badges([](const RecordedRequest&) { return json_answer(R"({"data":[{"id":"qwen"}]})"); });
  EXPECT_EQ(badges.of("lmstudio"), kReady);
  EXPECT_EQ(badges.of("ollama"), kReady);
  EXPECT_EQ(badges.server.requests().back().target, "/api/tags");

  Badges refused;
  {
    HttpServer gone([](const RecordedRequest&) { return json_answer("{}"); });
    refused.service.providers =
        std::make_shared<const std::vector<ProviderInfo>>(test::loopback_providers(gone));
  }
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
  ProviderInfo open = *find_provider_in(service_providers(badges.service), "groq");
  open.auth.kind = AuthKind::None;
  open.fields.clear();
  badges.service.credentials.base_folder = "/nonexistent";
  EXPECT_EQ(provider_readiness(badges.service, open), kReady);
}

TEST(ReadinessTest, OnlyTheLocalEngineIsWarmedAhead) {
  Badges badges;
  DictationPrefs settings;
  for (std::string provider : {"openai", "auto", "apple-speech", "local", "unknown"}) {
    settings.transcribe_provider = provider;
    prepare_speech_engine(badges.service, settings, "en");
  }
  // The local model is not downloaded, so even the local choice starts nothing.
  EXPECT_EQ(badges.service.local->engine->current, nullptr);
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
