// The onboarding window under the motion gate: a headless run of a step,
// with a press that moves to the next one, reports nothing about the footer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_setup_host.h"
#include "kiv-win-setup/onboarding_window.h"
#include "oskel-tooling/headless_run.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::setup {
namespace {

using kiv::testkit::ScopedEnv;

class OnboardingMotion : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }

  // The gate's report of `scene` with the primary button pressed at 0.3 s.
  std::string report_of_primary_press(const char* scene) {
    folder.write("script.json", R"([{"type": "click", "key": "primary", "t": 0.3}])");
    auto host = std::make_shared<testing::FakeSetupHost>();
    auto model = std::make_shared<ui::AppModel>(ui::AppModelFields{{}, {}, 0, 0, 0});
    oskel::WindowSlot slot = onboarding_window_slot({model, {}, host, nullptr});
    oskel::ToolingOptions options;
    options.scene = scene;
    options.script = (folder.path() / "script.json").string();
    options.snap = (folder.path() / "snap.png").string();
    options.at = 1.2;
    options.scale = 1;
    const std::string report = (folder.path() / "gate.txt").string();
    ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
    ScopedEnv dump("MOTION_GATE_DUMP", nullptr);
    ScopedEnv sheet("MOTION_GATE_SHEET", nullptr);
    oskel::run_headless(std::move(slot.spec), options);
    return kiv::testkit::read_file(report);
  }

  kiv::testkit::TempFolder folder;
};

// The last step's button reads "Open inbox" where the one before read
// "Continue": the words cross-fade instead of changing in one frame.
TEST_F(OnboardingMotion, TheFooterButtonsLabelFadesToTheNextSteps) {
  const std::string report = report_of_primary_press("preferences");
  EXPECT_THAT(report, ::testing::Not(::testing::HasSubstr("text-swap"))) << report;
  EXPECT_THAT(report, ::testing::Not(::testing::HasSubstr("footer/"))) << report;
}

}  // namespace
}  // namespace kiv::setup
