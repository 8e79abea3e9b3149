#pragma once
// A setup host for tests: tasks run at once on the calling thread, and
// every call is counted or recorded.

#include <deque>

#include "kiv-win-setup/onboard_state.h"

namespace kiv::setup::testing {

class FakeSetupHost final : public SetupHost {
 public:
  core::PermissionStatus status{.microphone = "granted",
                                .screen = "granted",
                                .accessibility = true,
                                .input_monitoring = true,
                                .screen_asked = false};
  std::string identity = "2.3.3+1700000000";
  bool forced = false;
  LoginItemState login = LoginItemState::off;
  std::vector<bool> login_writes;
  std::vector<ConflictApp> recording;
  std::optional<EngineProbe> engine = EngineProbe{EngineKind::on_device};
  std::vector<ModelDownloadStatus> download_steps;
  int engine_probes = 0;
  int fn_probes = 0;
  int cancels = 0;
  int restarts = 0;
  bool permission_answer = false;

  void spawn_task(std::function<void()> task) override { task(); }
  core::PermissionStatus permission_status(bool asked) override {
    core::PermissionStatus copy = status;
    copy.screen_asked = asked;
    return copy;
  }
  bool request_permission(core::PermissionKind, bool) override { return permission_answer; }
  std::optional<std::uint8_t> query_fn_usage() override {
    ++fn_probes;
    return std::nullopt;
  }
  std::vector<ConflictApp> list_recording_apps() override { return recording; }
  LoginItemState login_item_state() override { return login; }
  void set_login_item(bool on) override { login_writes.push_back(on); }
  void open_url(const std::string&) override {}
  void open_folder(const std::string&) override {}
  void restart() override { ++restarts; }
  std::string build_identity() override { return identity; }
  bool onboarding_forced() override { return forced; }
  std::optional<std::filesystem::path> app_bundle_path() override { return std::nullopt; }
  bool is_dev_build() override { return false; }
  std::optional<EngineProbe> probe_engine(const core::Settings&) override {
    ++engine_probes;
    return engine;
  }
  ModelDownloadStatus download_model(const core::Settings&,
                                     DownloadProgressCallback progress) override {
    for (const ModelDownloadStatus& step : download_steps) progress(step);
    return download_steps.empty() ? ModelDownloadStatus{} : download_steps.back();
  }
  void cancel_model_download(const core::Settings&) override { ++cancels; }
};

// A state wired to a fake host, with posted closures queued until `drain`
// and every commit and ending recorded.
struct Harness {
  std::shared_ptr<FakeSetupHost> host = std::make_shared<FakeSetupHost>();
  std::shared_ptr<std::deque<std::function<void(OnboardState&)>>> posted =
      std::make_shared<std::deque<std::function<void(OnboardState&)>>>();
  std::shared_ptr<std::vector<core::Settings>> commits =
      std::make_shared<std::vector<core::Settings>>();
  std::shared_ptr<std::vector<bool>> endings = std::make_shared<std::vector<bool>>();
  std::shared_ptr<int> hides = std::make_shared<int>(0);
  OnboardState state;

  explicit Harness(core::Settings settings = {}, core::Vault vault = {}) {
    state.shared_model =
        std::make_shared<ui::AppModel>(ui::AppModelFields{settings, vault, 0, 0, i18n::kEnglish});
    state.host = host;
    state.post = [posted = posted](std::function<void(OnboardState&)> f) {
      posted->push_back(std::move(f));
    };
    state.hide = [hides = hides] { ++*hides; };
    state.host_sink.commit = [commits = commits](core::Settings s) { commits->push_back(s); };
    state.host_sink.ended = [endings = endings](bool skipped) { endings->push_back(skipped); };
  }

  void drain() {
    while (!posted->empty()) {
      auto f = std::move(posted->front());
      posted->pop_front();
      f(state);
    }
  }
};

}  // namespace kiv::setup::testing
