// What a start tidies before the vault jobs, on real files and a loopback
// gateway: the vault trash, the agent skill file and the gateway's models.

#include "kiv-app/start_housekeeping.h"

#include <gtest/gtest.h>

#include <future>

#include "kiv-core/skill.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;
using testkit::read_file;

class StartHousekeeping : public testing::Test {
 protected:
  testkit::TempFolder folder;
  // The desktop trash and the skill file live under these; GIO reads them
  // on first use, so they are set before anything runs.
  testkit::ScopedEnv data{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
  testkit::ScopedEnv home{"HOME", folder.path().c_str()};

  core::Vault vault() {
    auto opened = core::open_vault(folder.path() / "vault");
    EXPECT_TRUE(opened) << opened.error().message;
    return std::move(*opened);
  }
  fs::path skill() const { return folder.path() / ".agents/skills/kiv/SKILL.md"; }
};

TEST_F(StartHousekeeping, TheTrashLeavesTheVaultAndOnlyAnOldSkillFileIsRewritten) {
  fs::create_directories(folder.path() / "vault");
  const core::Vault opened = vault();
  folder.write("vault/.trash/k3x9qa/2026-03-14-k3x9qa.md", "gone\n");
  folder.write("vault/2026-03-14-a1b2c3.md", "---\n---\nstays\n");
  folder.write(".agents/skills/kiv/SKILL.md", "old text naming Contents/Helpers/drov\n");

  start_housekeeping(opened, {}, std::nullopt);
  EXPECT_FALSE(fs::exists(folder.path() / "vault/.trash/k3x9qa"));
  EXPECT_EQ(read_file(folder.path() / "vault/2026-03-14-a1b2c3.md"), "---\n---\nstays\n");
  EXPECT_EQ(read_file(skill()), core::agent_skill_document());

  // A skill file someone edited stays theirs; none is never created.
  folder.write(".agents/skills/kiv/SKILL.md", "my own guide\n");
  start_housekeeping(opened, {}, std::nullopt);
  EXPECT_EQ(read_file(skill()), "my own guide\n");
  fs::remove(skill());
  start_housekeeping(opened, {}, std::nullopt);
  EXPECT_FALSE(fs::exists(skill()));
}

TEST_F(StartHousekeeping, AVaultThatDidNotOpenIsLeftAlone) {
  folder.write("vault/.trash/k3x9qa/2026-03-14-k3x9qa.md", "kept\n");
  start_housekeeping(core::Vault{folder.path() / "vault", nullptr}, {}, std::nullopt);
  EXPECT_EQ(read_file(folder.path() / "vault/.trash/k3x9qa/2026-03-14-k3x9qa.md"), "kept\n");
}

TEST_F(StartHousekeeping, TheGatewayListIsFetchedOnlyWhenAProviderUsesIt) {
  auto asked = std::make_shared<std::promise<void>>();
  auto once = std::make_shared<std::once_flag>();
  testkit::HttpServer server([asked, once](const testkit::RecordedRequest&) {
    std::call_once(*once, [&] { asked->set_value(); });
    return testkit::ScriptedReply{200, {{"Content-Type", "application/json"}}, R"({"data":[]})"};
  });
  speech::SpeechServiceConfig config;
  config.config_folder = folder.path() / "config";
  config.models_folder = folder.path() / "models";
  config.temporary_folder = folder.path();
  config.credentials.base_folder = folder.path() / "config";
  config.gateway_models_address = server.url("/v1/models");
  const std::optional<speech::SpeechService> speech = speech::new_speech_service(config);

  core::Settings settings;
  settings.transcribe_provider = "openai";
  settings.cleanup_provider = "openai";
  start_housekeeping(core::Vault{folder.path() / "none", nullptr}, settings, speech);
  settings.cleanup_provider = "gateway";
  start_housekeeping(core::Vault{folder.path() / "none", nullptr}, settings, speech);

  ASSERT_EQ(asked->get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Only the list itself counts: the speech service may ask the same host
  // for other things on its own threads.
  std::string targets;
  int list_requests = 0;
  for (const auto& request : server.requests()) {
    targets += request.target + " ";
    list_requests += request.target == "/v1/models";
  }
  EXPECT_EQ(list_requests, 1) << "requests: " << targets;
}

}  // namespace
}  // namespace kiv::app
