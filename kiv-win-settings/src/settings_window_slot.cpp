/*
 * Describes the settings window as a slot and posts the application's work into it once it runs.
 * The slot's frame factory builds the window state, gives it an image pool, a posting function and
 * a job runner, then installs the tick, focus and key hooks on the frames that own it. The show,
 * save, update and zoom functions reach that same state through oskel::post_to_window, so they
 * change it inside a posted step and not on the caller's side. The parts of the factory depend on
 * one another in order: poster, runner, first status load, then the move into the frames.
 */
#include "kiv-win-settings/settings_window_slot.h"

#include <cstdio>
#include <cstdlib>

#include "kiv-i18n/translate.h"
#include "kiv-ui/window_list.h"
#include "kiv-win-settings/capture_recording.h"
#include "kiv-win-settings/general_actions.h"
#include "kiv-win-settings/local_model_actions.h"
#include "kiv-win-settings/permission_probe.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"

namespace kiv::settings_window {

namespace {

using SettingsFrames = oskel::RuntimeFrames<SettingsWindowState>;

// Writes the page straight into the state and marks the frames dirty afterwards. Frames of another
// type fail the cast and are left untouched.
oskel::WindowScene scene(std::string_view name, SettingsPage page) {
  return {std::string(name), [page](oskel::WindowFrames& frames) {
            if (auto* settings = oskel::frames_as<SettingsFrames>(frames)) {
              settings->state().page = page;
              settings->mark_dirty();
            }
          }};
}

}  // namespace

oskel::WindowSlot settings_window_slot(const core::Settings& settings, SettingsWindowSetup setup) {
  oskel::WindowSlot slot;
  slot.key = "settings";
  const auto [width, height] = settings_default_size(settings.zoom);
  slot.spec.title =
      i18n::i18n_translate(i18n::resolve_ui_language(settings.locale), "common.settings");
  slot.spec.default_size = {width, height};
  oskel::set_opened_on_demand(slot);
  slot.options.min_size =
      oskel::LogicalSize{kSettingsMinimumSize.first, kSettingsMinimumSize.second};
  slot.options.always_on_top = settings.always_on_top;
  // Copied once both options are filled in; a change made to slot.options below this line would
  // not reach the spec.
  slot.spec.options = slot.options;
  // Replaces the spec's handle only when the setup brings one. The weak pointer taken further down
  // must come after this, or it would watch the wrong handle.
  if (setup.app) slot.spec.app = setup.app;
  const std::string family = settings_font_stack(settings.font);
  // Taken before the state factory takes the setup.
  slot.handle = setup.handle ? setup.handle : std::make_shared<oskel::WindowHandle>();
  // The window joins the list the always-on-top setting is sent to; the
  // runner keeps the OS window when it is closed, so this runs once.
  slot.on_created = [handle = slot.handle,
                     live = setup.live_settings](const std::shared_ptr<kiv::window::Window>&) {
    // Reads the setting at creation time, because it may have changed since the slot was built.
    // Without a live source the window is registered with false.
    ui::register_window(handle, "settings", live ? live().always_on_top : false);
  };
  // The app handle is captured weakly, so neither this factory nor the closures made from it keep
  // it alive. Work meant for a handle that is gone is quietly dropped.
  slot.spec.make_frames = [setup = std::move(setup), app = std::weak_ptr(slot.spec.app),
                           family]() -> std::unique_ptr<oskel::WindowFrames> {
    // The state has no other source than the live settings, so a setup without them ends the
    // process here.
    if (!setup.live_settings) {
      std::fputs("internal error: entered unreachable code: state comes from init\n", stderr);
      std::abort();
    }
    // Takes the settings as they stand when the frames are made, while the font family captured
    // above dates from the building of the slot.
    SettingsWindowState state = new_settings_state(setup.live_settings(), setup.host_sink);
    state.live_settings = setup.live_settings;
    // Decoded pictures ask the window for a frame; the pool lives with the
    // state, so its workers end when the window's runtime does.
    state.image_pool = std::make_shared<ImagePool>([app] {
      if (const auto handle = app.lock()) handle->request_frame();
    });
    load_provider_logos(state.provider_logos, *state.image_pool);
    state.host = setup.host;
    state.portal_shortcuts = current_display_kind() == DisplayKind::wayland;
    // The voice page opens on the chosen transcription provider's details.
    state.expanded_provider = state.settings.transcribe_provider;
    // Turns a step that takes the state into one that takes the frames. Jobs bring their results
    // back by this route.
    state.post_to_window = [app](SettingsUiStep step) {
      if (const auto handle = app.lock())
        oskel::post_to_window<SettingsFrames>(
            *handle, [step = std::move(step)](SettingsFrames& frames, oskel::WindowRequests&) {
              step(frames.state());
            });
    };
    // The runner is built from the poster, so post_to_window has to be assigned before this line.
    state.job_runner = threaded_job_runner(state.post_to_window);
    // Runs when host, poster and runner are in place, and before the state is moved away on the
    // next line.
    initial_status_load(state);
    auto frames = oskel::make_runtime_frames<SettingsWindowState>(family, std::move(state),
                                                                  &settings_frame_view);
    // The hooks below are stored inside the frames they point to, so a plain pointer lasts as long
    // as they do. It is also the way to the state, which has been moved in.
    SettingsFrames* raw = frames.get();
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore&, oskel::WindowRequests& requests,
                                      double) {
      const Clock::time_point now = Clock::now();
      poll_downloads_tick(raw->state(), now, requests);
      const bool polled = poll_update_tick(raw->state(), requests);
      const bool stored = recording_tick(raw->state(), now, requests);
      // The two earlier results are kept in variables, and settings_tick stands first, because ||
      // stops at the first true value. Written as one chain of calls, a busy poll would keep the
      // later ticks from running.
      return settings_tick(raw->state(), now, requests) || stored || polled;
    };
    frames->core().hub.focus_hook = [raw](oskel::WindowRuntimeCore&, bool focused,
                                          oskel::WindowRequests&) {
      settings_focus_changed(raw->state(), focused);
    };
    frames->core().keys.window_key_handler =
        oskel::KeyHandler([](const oskel::StateAccess& access, const oskel::KeyInput& key) {
          auto& state = oskel::resolve_state<SettingsWindowState>(access);
          // The key handler needs a place to put its requests; without one the key is reported as
          // not handled.
          if (!access.context || !access.context->requests) return false;
          return settings_key_handler(state, key, *access.context->requests);
        });
    return frames;
  };
  for (const SettingsScene& entry : settings_scene_table())
    slot.spec.scenes.push_back(scene(entry.name, entry.page));
  return slot;
}

// Queues the refresh first and activates the window afterwards, so the state is brought up to date
// for the page about to be shown.
void show_settings_at(oskel::WindowAppHandle& app, std::optional<std::string> section) {
  oskel::post_to_window<SettingsFrames>(
      app, [section = std::move(section)](SettingsFrames& frames,
                                          oskel::WindowRequests& requests) mutable {
        // Posted work runs before the show itself: a window not drawing now was
        // closed (or never opened) since the last show.
        if (!frames.core().frame.active) settings_closed(frames.state());
        refresh_from_app(frames.state());
        refresh_provider_statuses(frames.state());
        refresh_recording_apps(frames.state());
        // Applied last, on the state that the reset and the refreshes above have left; a reset
        // after it would work on what the request had just set.
        apply_show_request(frames.state(), std::move(section), requests);
      });
  app.activate();
}

// Applies the result and runs the settings tick in the same step, so its effects need not wait for
// the next frame's tick.
void post_save_result(oskel::WindowAppHandle& app, bool saved, core::Settings kept) {
  oskel::post_to_window<SettingsFrames>(
      app,
      [saved, kept = std::move(kept)](SettingsFrames& frames, oskel::WindowRequests& requests) {
        apply_save_result(frames.state(), saved, kept, Clock::now());
        settings_tick(frames.state(), Clock::now(), requests);
      });
}

void post_update_state(oskel::WindowAppHandle& app, account::UpdateState update) {
  oskel::post_to_window<SettingsFrames>(
      app, [update = std::move(update)](SettingsFrames& frames, oskel::WindowRequests&) mutable {
        frames.state().update_state = std::move(update);
      });
}

void post_zoom_resize(oskel::WindowAppHandle& app, double old_zoom, double new_zoom) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative zooms.
  if (!(old_zoom > 0)) return;
  oskel::post_to_window<SettingsFrames>(
      app, [old_zoom, new_zoom](SettingsFrames& frames, oskel::WindowRequests& requests) {
        // A window that is not drawing gets no size request.
        if (!frames.core().frame.active) return;
        if (auto size = zoom_resize(old_zoom, new_zoom, last_settings_window_size())) {
          oskel::WindowSizeRequest request;
          request.width = size->first;
          request.height = size->second;
          request.animate = true;
          // A size request may already be waiting in this round. Its keep flag is carried over,
          // since the assignment below replaces the whole request.
          request.keep = requests.size && requests.size->keep;
          requests.size = request;
        }
      });
}

}  // namespace kiv::settings_window
