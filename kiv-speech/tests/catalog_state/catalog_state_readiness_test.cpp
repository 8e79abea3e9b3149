// The voice AI page's badges: flags, the local engine on disk, local servers
// on loopback, and credentials in key files.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/model_receipt.h"

namespace kiv::speech {
namespace {

using test::json_answer;
using test::read_file;
using test::TempFolder;
using testkit::HttpServer;
using testkit::RecordedRequest;

// Each instance is a complete service of its own. Keys live in files under `folder`, every
// provider address points at `server`, and the default handler answers each request with status
// 200 and an empty JSON object.
struct Badges {
  explicit Badges(HttpServer::Handler handler =
                      [](const RecordedRequest&) { return json_answer("{}"); })
      : server(std::move(handler)) {
    SpeechServiceConfig config = test::key_file_service_config(folder.path(), "");
    config.provider_hosts = test::loopback_hosts(server);
    service = new_speech_service(config);
  }
  // The provider is looked up again on each call, so a test that swaps `service` or
  // `service.providers` sees the change in the next badge. The lookup result is dereferenced
  // unchecked, so `id` must be in the catalogue.
  ProviderReadiness of(std::string_view id) {
    return provider_readiness(service, *find_provider_in(service_providers(service), id));
  }

  // The order of these members matters: the constructor body reads the folder path and the server
  // address, so both must exist before the service is made. Destruction runs in reverse, so the
  // service goes while its folder and server are still there.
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
  // These files must exist before the second service is made, because the first one started with
  // no engine folder and would keep reporting it missing. An empty library file is enough to be
  // found.
  std::filesystem::create_directories(badges.folder.path() / "transcribe");
  std::ofstream(badges.folder.path() / "transcribe" / "libtranscribe.so") << "";
  // Creating this folder also creates the parent `bin`, without which the stream that later writes
  // the worker file could not open it.
  std::filesystem::create_directories(worker);  // a folder is no program
  SpeechServiceConfig config = test::key_file_service_config(badges.folder.path(), "");
  config.provider_hosts = test::loopback_hosts(badges.server);
  badges.service = new_speech_service(config);
  ASSERT_TRUE(badges.service.local->engine->engine_folder);
  EXPECT_EQ(badges.service.local->engine->worker_program, worker.string());
  EXPECT_EQ(badges.of("local"), missing);
  std::filesystem::remove(worker);
  EXPECT_EQ(badges.of("local"), missing);
  // The file gets no execute permission and the badge still turns ready, so the check does not
  // depend on that bit.
  std::ofstream(worker) << "#!/bin/sh\n";
  EXPECT_EQ(badges.of("local"), kReady);
  // With the worker file still in place, losing the engine folder alone brings the error back:
  // both halves are needed.
  badges.service.local->engine->engine_folder.reset();
  EXPECT_EQ(badges.of("local"), missing);
}

TEST(ReadinessTest, LocalServersAreReadyOnlyWhenTheyAnswer) {
  // Both providers get this one body. It has no "models" list, yet ollama still counts as ready.
  Badges badges([](const RecordedRequest&) { return json_answer(R"({"data":[{"id":"qwen"}]})"); });
  EXPECT_EQ(badges.of("lmstudio"), kReady);
  EXPECT_EQ(badges.of("ollama"), kReady);
  // ollama was asked last, so the newest request is its own.
  EXPECT_EQ(badges.server.requests().back().target, "/api/tags");

  Badges refused;
  {
    // The inner scope ends this server while the provider list keeps its address, so the later
    // probe reaches a port where nothing listens.
    HttpServer gone([](const RecordedRequest&) { return json_answer("{}"); });
    refused.service.providers =
        std::make_shared<const std::vector<ProviderInfo>>(test::loopback_providers(gone));
  }
  EXPECT_EQ(refused.of("ollama"), (ProviderReadiness{ReadinessState::NotRunning, ""}));

  // A server that answers with status 500 gets the same badge as one that does not answer.
  Badges failing([](const RecordedRequest&) { return json_answer("{}", 500); });
  EXPECT_EQ(failing.of("lmstudio"), (ProviderReadiness{ReadinessState::NotRunning, ""}));
}

TEST(ReadinessTest, CloudBadgesFollowWhatTheStoreHolds) {
  Badges badges;
  EXPECT_EQ(badges.of("openai"), (ProviderReadiness{ReadinessState::NeedsKey, ""}));
  std::filesystem::create_directories(badges.folder.path() / "keys");
  // A key file without the expected first line gives an error rather than "needs key", which tells
  // a damaged entry apart from an absent one.
  std::ofstream(badges.folder.path() / "keys" / "openai") << "sk-no-magic-line";
  EXPECT_EQ(badges.of("openai"), (ProviderReadiness{ReadinessState::Error, ""}));
  // Opening the stream again truncates the file, so the earlier content is gone and the key now
  // follows the marker line.
  std::ofstream(badges.folder.path() / "keys" / "openai") << "KIVSEAL1\nsk-rejected-later";
  EXPECT_EQ(badges.of("openai"), kReady);
  EXPECT_TRUE(badges.server.requests().empty());  // nothing is sent to check a cloud key

  // An empty credential form needs nothing stored.
  ProviderInfo open = *find_provider_in(service_providers(badges.service), "groq");
  open.auth.kind = AuthKind::None;
  open.fields.clear();
  // With the store pointed at a folder that does not exist, the ready badge cannot come from a
  // stored credential.
  badges.service.credentials.base_folder = "/nonexistent";
  EXPECT_EQ(provider_readiness(badges.service, open), kReady);
}

TEST(ReadinessTest, OnlyTheLocalEngineIsWarmedAhead) {
  Badges badges;
  LocalSpeech& local = *badges.service.local;
  // A worker that keeps what it is sent, and an engine folder.
  const std::filesystem::path requests = badges.folder.path() / "requests";
  const std::filesystem::path worker = badges.folder.path() / "worker.sh";
  // `cat` copies its input as it arrives, so the file grows with each message and can be read
  // while the worker is still running.
  std::ofstream(worker) << "#!/bin/sh\ncat > '" << requests.string() << "'\n";
  std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
  local.engine->worker_program = worker.string();
  local.engine->engine_folder = badges.folder.path().string();

  DictationPrefs settings;
  // The model choice stays the same for all three calls below; between them just the provider and
  // the files on disk change.
  settings.speech_models["transcribe:local"] = "didoz-computer/whisper-medium-gguf";
  settings.transcribe_provider = "local";
  prepare_speech_engine(badges.service, settings, "en");
  EXPECT_EQ(local.engine->current, nullptr);  // the model is not downloaded

  const LocalModel& whisper = *local_model_or_default("didoz-computer/whisper-medium-gguf");
  const std::filesystem::path model_file = model_file_path(*local.downloads, whisper);
  std::filesystem::create_directories(model_file.parent_path());
  // `resize_file` needs an existing file, so an empty one is made first and then stretched to the
  // size the catalogue lists.
  std::ofstream(model_file).close();
  std::filesystem::resize_file(model_file, whisper.size);  // sparse
  write_receipt(*local.downloads, whisper);

  // The model is on disk by now, so a null worker here is due to the provider choice and not to a
  // missing download.
  settings.transcribe_provider = "openai";  // cloud providers need nothing
  prepare_speech_engine(badges.service, settings, "en");
  EXPECT_EQ(local.engine->current, nullptr);

  settings.transcribe_provider = "auto";  // falls back to the local engine
  prepare_speech_engine(badges.service, settings, "en");
  std::shared_ptr<WorkerClient> started;
  {
    // The worker is moved out under the engine's lock, which leaves the engine without one and
    // makes this test responsible for stopping it.
    std::lock_guard lock(local.engine->worker_mutex);
    started = std::move(local.engine->current);
  }
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->model_id, whisper.id);
  std::string sent;
  // The worker writes from another process, so its output is polled: 400 rounds of 5 ms give it
  // about two seconds, and the loop ends early once the warm message shows up.
  for (int i = 0; i < 400 && sent.find("\"warm\"") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sent = read_file(requests);
  }
  // Stopping comes before the text checks, and those do not abort the test.
  stop_worker(*started);
  EXPECT_NE(sent.find("\"type\":\"load\""), std::string::npos) << sent;
  EXPECT_NE(sent.find(model_file.string()), std::string::npos) << sent;
  EXPECT_NE(sent.find("{\"type\":\"warm\"}"), std::string::npos) << sent;
}

TEST(ReadinessTest, BadgeKeys) {
  // The pairs are pinned by bare number, so reordering the keys fails here.
  EXPECT_EQ(readiness_badge_key(0), "voiceAi.status.error");
  EXPECT_EQ(readiness_badge_key(2), "voiceAi.status.needsKey");
  EXPECT_EQ(readiness_badge_key(5), "voiceAi.status.soon");
  EXPECT_EQ(readiness_badge_key(6), "voiceAi.status.checking");
  EXPECT_EQ(device_speech_readiness(), (ProviderReadiness{ReadinessState::Error, "unavailable"}));
}

}  // namespace
}  // namespace kiv::speech
