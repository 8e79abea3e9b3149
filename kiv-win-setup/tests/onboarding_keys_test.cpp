// Enter and Escape in the onboarding window as a person presses them: in a
// text box they stay with the box, elsewhere they move the walk-through.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "fake_setup_host.h"
#include "kiv-win-setup/hide_aware_frames.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_window.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_entry.h"

namespace kiv::setup {
namespace {

using OnboardFrames = HideAwareFrames<OnboardState>;

// The onboarding window built from its slot, stepped by hand.
class OnboardingKeys : public ::testing::Test {
 protected:
  OnboardingKeys() { frames->window_resized(1, 494, 594); }

  OnboardState& state() { return dynamic_cast<OnboardFrames&>(*frames).state(); }
  oskel::WindowRuntimeCore& core() { return *frames->runtime_core(); }
  void frame() { frames->frame_tick(0, 1.0 / 60); }

  // The welcome step as it is when the desktop has no folder chooser: the
  // vault's path is typed into a box.
  void welcome_with_typed_vault_path() {
    apply_onboard_scene(state(), "welcome");
    state().folder_chooser_error = "no portal";
    core().tree.dirty = 1;
    frame();
  }

  bool focus(std::string_view key) {
    for (const oskel::RetainedNode& node : core().tree.nodes)
      if (node.key && *node.key == key) {
        oskel::focus_element(core(), node.path);
        frame();
        return true;
      }
    return false;
  }

  void press(oskel::KeyKind kind, std::uint8_t code) {
    oskel::input::KeyEvent event;
    event.signal = oskel::KeySignal::key({}, true, false, code);
    event.key = oskel::KeyInput{oskel::KeyValue::of(kind), {}};
    oskel::key_event_entry(core(), std::move(event));
    frame();
  }

  // The window's own key handler, offered a key as the runtime offers one
  // that no element took.
  bool window_takes(oskel::KeyKind kind) {
    oskel::WindowRequests requests;
    oskel::HandlerContext cx{&requests};
    const oskel::KeyInput key{oskel::KeyValue::of(kind), {}};
    oskel::StateAccess access{core().hub.app_state, core().hub.secondary_state, {}, &cx};
    access.event.key = &key;
    return core().keys.window_key_handler(access, key);
  }

  std::shared_ptr<testing::FakeSetupHost> host = std::make_shared<testing::FakeSetupHost>();
  oskel::WindowSlot slot = onboarding_window_slot(
      {std::make_shared<ui::AppModel>(ui::AppModelFields{{}, {}, 0, 0, 0}), {}, host, nullptr});
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();
};

constexpr std::uint8_t kEnterCode = 36;

TEST_F(OnboardingKeys, EnterInTheVaultPathBoxStaysWithTheBox) {
  welcome_with_typed_vault_path();
  ASSERT_TRUE(focus("vault-path"));
  ASSERT_TRUE(state().vault_path_entry.focused);
  press(oskel::KeyKind::enter, kEnterCode);
  EXPECT_EQ(current_step(state()), core::OnboardStep::welcome);
  // Nor does the window's handler take Enter or Escape while the box has
  // focus, whichever way a key reaches it.
  EXPECT_FALSE(window_takes(oskel::KeyKind::enter));
  EXPECT_FALSE(window_takes(oskel::KeyKind::escape));
  EXPECT_EQ(current_step(state()), core::OnboardStep::welcome);

  // With the box left, Enter is Continue again.
  oskel::focus_element(core(), std::nullopt);
  frame();
  press(oskel::KeyKind::enter, kEnterCode);
  EXPECT_EQ(current_step(state()), core::OnboardStep::capture);
}

}  // namespace
}  // namespace kiv::setup
