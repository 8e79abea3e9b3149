/*
 * Builds the slot for the fixed-size onboarding window and lets other code reach its state once it
 * runs. The factory stored in the slot creates one OnboardState, wires host, post and hide into
 * it, resets it to its hidden opening and wraps it in frames whose view, tick and key callbacks
 * all work on that state. Code outside the frames changes the state through closures handed to
 * post_to_window, and the frame type named there has to match the one the factory makes.
 */
#include "kiv-win-setup/onboarding_window.h"

#include <cstdio>
#include <cstdlib>

#include "kiv-win-setup/hide_aware_frames.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_tasks.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::setup {

namespace {

enum class SetupWake : std::uint32_t { poll = 1 };

constexpr oskel::LogicalSize kOnboardingSize{494, 594};

// The desktop closing (hiding) the window while the onboarding runs ends
// it as skipped.
using OnboardFrames = HideAwareFrames<OnboardState>;

oskel::WindowScene scene(std::string_view name) {
  // The closure owns a copy of the name, because the string_view parameter need not outlive this
  // call.
  return {std::string(name), [name = std::string(name)](oskel::WindowFrames& frames) {
            if (auto* onboarding = oskel::frames_as<OnboardFrames>(frames)) {
              apply_onboard_scene(onboarding->state(), name);
              onboarding->mark_dirty();
            }
          }};
}

// Every text box of the pages: Enter and Escape typed into one stay with
// it instead of moving the walk-through.
bool text_field_focused(const OnboardState& state) {
  return state.try_text.focused || state.vault_path_entry.focused;
}

}  // namespace

oskel::WindowSlot onboarding_window_slot(OnboardingWindowSetup setup) {
  oskel::WindowSlot slot;
  slot.key = "onboarding";
  slot.spec.title = "Kiv";
  slot.spec.default_size = kOnboardingSize;
  oskel::set_opened_on_demand(slot);
  slot.options.min_size = kOnboardingSize;
  slot.options.max_size = kOnboardingSize;
  slot.options.resizable = false;
  // This is a copy, so it has to come after the size limits and the resizable flag are set; later
  // edits to slot.options would not reach spec.
  slot.spec.options = slot.options;
  if (setup.app) slot.spec.app = setup.app;
  slot.spec.make_frames =
      [setup = std::move(setup),
       weak = std::weak_ptr(slot.spec.app)]() -> std::unique_ptr<oskel::WindowFrames> {
    // The check runs when the frames are made, not when the slot is built, so a setup without a
    // host aborts only then.
    if (!setup.host) {
      std::fputs("internal error: entered unreachable code: state comes from init\n", stderr);
      std::abort();
    }
    OnboardState state;
    state.shared_model = setup.model;
    state.host_sink = setup.sink;
    state.host = setup.host;
    // This callback and hide hold the app weakly and so do not keep it alive; once it is gone,
    // posted changes are dropped and hide does nothing.
    state.post = [weak](std::function<void(OnboardState&)> apply) {
      if (auto app = weak.lock()) oskel::post_to_window<OnboardFrames>(*app, std::move(apply));
    };
    state.hide = [weak] {
      if (auto app = weak.lock()) app->hide();
    };
    // Comes after host, post and hide are wired, so that anything the reset starts through them
    // finds them in place. show_onboarding later resets again without the hidden opening.
    reset_onboarding(state, OnboardOpening::hidden);
    auto frames = std::make_unique<OnboardFrames>(
        "system-ui, Inter", std::move(state),
        [](const OnboardState& s, bool dark) { return onboarding_view(s, dark); },
        [](OnboardState& s) { onboard_close_requested(s); });
    // The callbacks below are stored inside the frames object itself, so a plain pointer back to
    // it stays valid as long as they do, also after the unique_ptr is returned.
    OnboardFrames* raw = frames.get();
    // The menu over the sample's selected text speaks the onboarding's language.
    frames->core().frame.view = [raw, view = std::move(frames->core().frame.view)](oskel::Cx& cx) {
      raw->core().selection.copy_label = onboard_text(raw->state(), "action.copy");
      return view(cx);
    };
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore&, oskel::WindowRequests& requests,
                                      double) {
      // The window looks at the permissions again every second, one
      // deadline at a time.
      requests.wake_after.push_back({1, 0, oskel::wake_key(SetupWake::poll)});
      return onboard_tick(raw->state(), Clock::now());
    };
    frames->core().keys.window_key_handler =
        oskel::KeyHandler([](const oskel::StateAccess& access, const oskel::KeyInput& key) {
          auto& state = oskel::resolve_state<OnboardState>(access);
          return onboard_key(state, key, text_field_focused(state));
        });
    return frames;
  };
  for (std::string_view name : onboard_scene_names()) slot.spec.scenes.push_back(scene(name));
  slot.handle = std::make_shared<oskel::WindowHandle>();
  return slot;
}

void show_onboarding(oskel::WindowAppHandle& app) {
  oskel::post_to_window<OnboardFrames>(app, [](OnboardState& state) { reset_onboarding(state); });
  app.activate();
}

void post_reload_settings(oskel::WindowAppHandle& app) {
  oskel::post_to_window<OnboardFrames>(app,
                                       [](OnboardState& state) { reload_settings_copy(state); });
}

}  // namespace kiv::setup
