/*
 * Builds the small window that asks the user to drag the app tile to grant one permission, and
 * closes it when the grant arrives. Two fields of the shared state steer it: shown_kind picks the
 * text, while watched_kind being set means a watch is running. Each tick asks for another wake and
 * lets permission_window_tick poll the host; a grant, a timeout, the close button or the desktop's
 * close ends the watch by clearing watched_kind. Starting a drag sets a flag that the view reads
 * to add a restart note for the screen permission.
 */
#include "kiv-win-setup/permission_window.h"

#include "kiv-i18n/translate.h"
#include "kiv-icon/program_icon.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::setup {

namespace {

enum class SetupWake : std::uint32_t { poll = 1 };

using core::PermissionKind;
using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using PermissionFrames = oskel::RuntimeFrames<PermissionWindowState>;

std::string_view title_key(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::access:
      return "grant.access.title";
    case PermissionKind::input:
      return "grant.input.title";
    case PermissionKind::microphone:
      return "grant.microphone.title";
    case PermissionKind::screen:
      return "grant.screen.title";
  }
  // Reached only for a value outside the four enumerators; the heading then falls back to the
  // access title.
  return "grant.access.title";
}

// Two permissions arrive as booleans and two as strings. For the strings only the exact text
// "granted" counts, so an empty or different status keeps the watch going.
bool kind_granted(const core::PermissionStatus& status, PermissionKind kind) {
  switch (kind) {
    case PermissionKind::access:
      return status.accessibility;
    case PermissionKind::input:
      return status.input_monitoring;
    case PermissionKind::microphone:
      return status.microphone == "granted";
    case PermissionKind::screen:
      return status.screen == "granted";
  }
  return false;
}

// Sets what the view shows but leaves watched_kind alone, so applying a scene does not start
// polling or make the window hide itself.
oskel::WindowScene scene(std::string name, PermissionKind kind, bool dragged) {
  return {std::move(name), [kind, dragged](oskel::WindowFrames& frames) {
            if (auto* grant = oskel::frames_as<PermissionFrames>(frames)) {
              grant->state().shown_kind = kind;
              if (dragged) grant->state().dragged = true;
              grant->mark_dirty();
            }
          }};
}

Element app_tile(const PermissionWindowState& state, const ui::Palette& p) {
  Element tile = Element()
                     .key("grant-tile")
                     .size(48, 48)
                     .radius(11)
                     .background(p.background)
                     .shadow({.x = 0,
                              .y = 1,
                              .blur = 2,
                              .spread = 0,
                              .color = oskel::with_alpha(oskel::Color{0, 0, 0, 1}, 0.16f)})
                     .child(icon::program_icon(48, 11));
  // Nothing to drag without a bundle (every Linux install): the tile stays
  // dimmed and takes no pointer.
  if (!state.bundle_path) return std::move(tile).opacity(0.6f);
  // The drag has two halves: on_drag_start records that it happened, which the view needs for the
  // restart note, and drag_out supplies the path. The path is copied while the tile is built, so
  // the closure does not depend on bundle_path later.
  return std::move(tile)
      .cursor(oskel::CursorKind::Grab)
      .on<PermissionWindowState>(
          &oskel::ElementProps::on_drag_start,
          [](PermissionWindowState& s, HandlerContext&, Point) { s.dragged = true; })
      .drag_out<PermissionWindowState>(
          [path = state.bundle_path->string()](const PermissionWindowState&) { return path; });
}

}  // namespace

// Translates twice: the permission's own title first, then the sentence that takes it as a
// parameter, so both are in the same language. Without a shown kind the heading is empty.
std::string permission_heading(const PermissionWindowState& state, i18n::UiLanguage language) {
  if (!state.shown_kind) return "";
  return i18n::i18n_translate(
      language, "grant.drag",
      {{"product", "Kiv"},
       {"permission", i18n::i18n_translate(language, title_key(*state.shown_kind))}});
}

Element permission_window_view(const PermissionWindowState& state, bool system_dark) {
  core::Settings settings;
  i18n::UiLanguage language = i18n::kEnglish;
  if (state.shared_model) {
    // The result of lock() lives only in this block. Settings and language are copied out so the
    // rest of the view is built after it is released; without a model, default settings and
    // English remain.
    auto model = state.shared_model->lock();
    settings = model->settings;
    language = model->language;
  }
  const ui::Palette p = onboard_palette(settings, system_dark);
  const float weight = settings.weight == "medium" ? 500.0f : 400.0f;
  Element texts =
      ui::flex_fill(Element().column())
          .min_width(0)
          .child(ui::text_line(permission_heading(state, language), 13, weight, 17.875f, p.text)
                     .key("grant-heading")
                     .wrap());
  // The restart note needs both conditions: the other three kinds do not show it after a drag, and
  // the screen kind shows it only once a drag has begun.
  if (state.shown_kind == PermissionKind::screen && state.dragged)
    texts = std::move(texts).child(
        ui::text_line(i18n::i18n_translate(language, "grant.restart"), 11, weight, 15.125f, p.muted)
            .wrap()
            .padding_top(4));
  if (state.dev_build && state.bundle_path)
    texts = std::move(texts).child(
        ui::text_line(i18n::i18n_translate(language, "grant.devNote"), 11, weight, 15.125f, p.muted)
            .key("grant-dev-note")
            .wrap()
            .padding_top(4));
  Element close =
      onboarding_button("grant-close", "", ButtonStyle::plain, ButtonSize::square, false, p)
          .kind_name("button")
          .child(close_icon(14, p.text))
          .on_press<PermissionWindowState>([](PermissionWindowState& s, HandlerContext&, Point) {
            // Ends the watch before hiding; otherwise the tick would go on polling the host for a
            // window the user has dismissed.
            s.watched_kind.reset();
            if (s.hide) s.hide();
          });
  Element row = Element()
                    .key("grant")
                    .row()
                    .fill()
                    .padding_x(12)
                    .gap(10)
                    .align_items(AlignKeyword::center)
                    .child(app_tile(state, p))
                    .child(std::move(texts))
                    .child(std::move(close));
  return ui::panel_backdrop(p, std::move(row)).fill();
}

void permission_window_tick(PermissionWindowState& state,
                            std::chrono::steady_clock::time_point now) {
  // Without a watch or a host there is nothing to ask. This return also leaves last_poll
  // untouched.
  if (!state.watched_kind || !state.host) return;
  // Ticks can come more often than the one-second wake, so polls are spaced here. With a poll at
  // 10.0 s, a tick at 10.4 s returns and one at 11.0 s polls; the first tick with no last_poll
  // polls at once.
  if (state.last_poll && now - *state.last_poll < std::chrono::seconds(1)) return;
  state.last_poll = now;
  const bool granted = kind_granted(state.host->permission_status(false), *state.watched_kind);
  // The timeout is tested only on a tick that polls, so it can take effect late: with polls at
  // 119.6 s and 120.6 s after the start, the watch ends at 120.6 s. If watch_started is empty
  // there is no time limit.
  const bool expired =
      state.watch_started && now - *state.watch_started >= std::chrono::seconds(120);
  if (granted || expired) {
    // Clearing the kind first makes the hide happen once per watch, as later ticks stop at the
    // first check.
    state.watched_kind.reset();
    if (state.hide) state.hide();
  }
}

oskel::WindowSlot permission_window_slot(ui::SharedAppModel model, std::shared_ptr<SetupHost> host,
                                         std::shared_ptr<oskel::WindowAppHandle> app) {
  oskel::WindowSlot slot;
  slot.key = "grant";
  slot.spec.title = "Kiv";
  // A dev build gets 22 more units of height for its extra note, which takes 15.125 of line height
  // plus 4 of padding, or 19.125 on one line. A missing host counts as a normal build.
  const oskel::LogicalSize size{394, host && host->is_dev_build() ? 132.0f : 110.0f};
  slot.spec.default_size = size;
  oskel::set_opened_on_demand(slot);
  slot.options.min_size = size;
  slot.options.max_size = size;
  slot.options.resizable = false;
  slot.spec.options = slot.options;
  // Has to precede the factory below, whose weak pointer is made from slot.spec.app and not from
  // the parameter, which is moved from here.
  if (app) slot.spec.app = std::move(app);
  slot.spec.make_frames =
      [model, host, weak = std::weak_ptr(slot.spec.app)]() -> std::unique_ptr<oskel::WindowFrames> {
    PermissionWindowState state;
    state.shared_model = model;
    state.host = host;
    if (host) {
      state.bundle_path = host->app_bundle_path();
      state.dev_build = host->is_dev_build();
    }
    state.hide = [weak] {
      if (auto app = weak.lock()) app->hide();
    };
    auto frames = oskel::make_runtime_frames<PermissionWindowState>(
        "system-ui, Inter", std::move(state),
        [](oskel::Cx&, const PermissionWindowState& s, oskel::WindowAppearance appearance) {
          return permission_window_view(s, appearance == oskel::WindowAppearance::dark);
        });
    // The tick closure is stored in the object this points to, so the pointer cannot outlive its
    // target there.
    PermissionFrames* raw = frames.get();
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore&, oskel::WindowRequests& requests,
                                      double) {
      // The window looks at the permissions again every second, one
      // deadline at a time.
      requests.wake_after.push_back({1, 0, oskel::wake_key(SetupWake::poll)});
      permission_window_tick(raw->state(), std::chrono::steady_clock::now());
      return false;
    };
    return frames;
  };
  // The desktop's close button ends a watch as the window's own one does.
  slot.spec.on_close = [](oskel::WindowFrames& frames, oskel::WindowRequests&) {
    if (auto* grant = oskel::frames_as<PermissionFrames>(frames))
      grant->state().watched_kind.reset();
  };
  slot.spec.scenes = {scene("screen", PermissionKind::screen, false),
                      scene("screen-dragged", PermissionKind::screen, true),
                      scene("access", PermissionKind::access, false),
                      scene("input", PermissionKind::input, false)};
  slot.handle = std::make_shared<oskel::WindowHandle>();
  return slot;
}

}  // namespace kiv::setup
