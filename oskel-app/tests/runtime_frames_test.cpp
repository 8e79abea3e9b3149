// The element runtime as the window host sees it, without a display: the
// view is committed and painted with real text, a resize lays it out again,
// the appearance reaches the view, and the runtime's own wakes become
// instants the loop can sleep until.

#include "oskel-app/runtime_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "oskel-app/pacing.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_hooks.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/window_tick.h"
#include "oskel-text/text_system.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

struct Label {
  std::string text;
};

Element label_view(Cx&, const Label& label, WindowAppearance appearance) {
  const Color background =
      appearance == WindowAppearance::light ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
  return Element()
      .key("root")
      .fill()
      .background(background)
      .centred()
      .child(text_element(label.text).key("text").font_size(20));
}

size_t glyphs(const PaintList& list) {
  size_t n = 0;
  for (const Instance& i : list.instances) n += i.kind() == InstanceKind::glyph;
  return n;
}

// The painted rectangle of the first glyph, in device pixels.
Vec4 first_glyph(const PaintList& list) {
  for (const Instance& i : list.instances) {
    if (i.kind() == InstanceKind::glyph) return i.rect;
  }
  return {};
}

TEST(RuntimeFrames, PaintsTheViewWithTextAndLaysItOutAgainWhenResized) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"Kiv"}, &label_view);
  EXPECT_TRUE(frames->window_resized(1, 200, 100));
  EXPECT_TRUE(frames->has_pending_work());
  frames->frame_tick(0, 1.0 / 120);
  EXPECT_EQ(glyphs(frames->paint_list()), 3u);
  EXPECT_FALSE(frames->glyph_pages().empty());
  // The tooling's figures: the root and its text; three glyphs rasterised.
  EXPECT_EQ(frames->layout_node_count(), 2u);
  EXPECT_EQ(frames->glyph_count(), 3u);
  EXPECT_EQ(frames->clear_color(), (std::array<float, 4>{0, 0, 0, 1}));
  const Vec4 small = first_glyph(frames->paint_list());

  // The same size again is no change; a larger one moves the centred text,
  // and a scale of 2 doubles the device pixels.
  EXPECT_FALSE(frames->window_resized(1, 200, 100));
  EXPECT_TRUE(frames->window_resized(1, 400, 300));
  frames->frame_tick(0, 1.0 / 120);
  const Vec4 large = first_glyph(frames->paint_list());
  EXPECT_NEAR(large.x - small.x, 100, 0.5f);
  EXPECT_NEAR(large.y - small.y, 100, 0.5f);
  EXPECT_TRUE(frames->window_resized(2, 400, 300));
  frames->frame_tick(0, 1.0 / 120);
  EXPECT_NEAR(first_glyph(frames->paint_list()).x, 2 * large.x, 2.0f);

  // A scale below 1 (or not a number) counts as 1.
  EXPECT_TRUE(frames->window_resized(0.5f, 400, 300));
  EXPECT_EQ(frames->core().window.device_scale, 1.0f);
  EXPECT_FALSE(frames->window_resized(std::nanf(""), 400, 300));
}

Element zoomed_label_view(Cx& cx, const Label& label, WindowAppearance appearance) {
  cx.content_zoom = 2;
  return label_view(cx, label, appearance);
}

TEST(RuntimeFrames, AContentZoomDrawsGlyphsRasterisedAtTheZoomedSize) {
  auto plain = make_runtime_frames<Label>("Inter", Label{"Kiv"}, &label_view);
  plain->window_resized(1, 400, 300);
  plain->frame_tick(0, 1.0 / 120);
  const Vec4 normal = first_glyph(plain->paint_list());

  auto zoomed = make_runtime_frames<Label>("Inter", Label{"Kiv"}, &zoomed_label_view);
  zoomed->window_resized(1, 400, 300);
  zoomed->frame_tick(0, 1.0 / 120);
  zoomed->frame_tick(0, 1.0 / 120);
  // The window keeps its size; its content is 200 × 150 points at scale 2.
  EXPECT_EQ(zoomed->core().window.viewport_size, (std::array<float, 2>{200, 150}));
  const Vec4 large = first_glyph(zoomed->paint_list());
  EXPECT_NEAR(large.w, 2 * normal.w, 2.0f);
  EXPECT_NEAR(large.z, 2 * normal.z, 2.0f);
  // Still centred in the window.
  EXPECT_NEAR(large.x + large.z / 2, normal.x + normal.z / 2, 12.0f);
  // The host's pointer positions are window points.
  zoomed->handle_pointer_move(100, 60);
  EXPECT_EQ(zoomed->core().pointer.pointer_position, (std::array<float, 2>{50, 30}));
  // A resize keeps the zoom.
  EXPECT_TRUE(zoomed->window_resized(2, 600, 300));
  EXPECT_EQ(zoomed->core().window.viewport_size, (std::array<float, 2>{300, 150}));
  EXPECT_EQ(zoomed->core().window.device_scale, 4.0f);
}

TEST(RuntimeFrames, AnAnimatingWindowWantsFramesButHasNoWork) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  frames->window_resized(1, 100, 100);
  frames->frame_tick(0, 1.0 / 120);
  frames->frame_tick(0, 1.0 / 120);
  EXPECT_FALSE(frames->wants_another_frame());
  EXPECT_FALSE(frames->has_pending_work());
  // Live values changed by another thread keep the window drawing.
  frames->core().live.window.waker->pending.store(1);
  frames->frame_tick(0, 1.0 / 120);
  EXPECT_TRUE(frames->wants_another_frame());
  EXPECT_FALSE(frames->has_pending_work());
  // Input is work.
  frames->core().pending_input.push_back({input::WindowFocus{true}, {}});
  EXPECT_TRUE(frames->has_pending_work());
}

// New default fonts installed by another window of the thread (on the
// virtual desktop every window shares it) are work for this one: it must
// lay its text out again even though nothing of its own changed.
TEST(RuntimeFrames, FontsAnotherWindowInstalledAreWorkUntilAFrameTakesThem) {
  // The defaults belong to the thread: a thread of its own keeps them from
  // the other tests.
  std::jthread([] {
    auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    frames->window_resized(1, 100, 100);
    frames->frame_tick(0, 1.0 / 120);
    ASSERT_FALSE(frames->has_pending_work());
    set_text_defaults("DejaVu Sans", "DejaVu Sans Mono");
    EXPECT_TRUE(frames->has_pending_work());
    frames->frame_tick(0, 1.0 / 120);
    EXPECT_EQ(frames->core().text->default_family_list, "DejaVu Sans");
    EXPECT_FALSE(frames->has_pending_work());
  }).join();
}

// A view that reads the appearance from its context alone.
Element context_look_view(Cx& cx, const Label& label, WindowAppearance) {
  return label_view(cx, label,
                    cx.appearance == 0 ? WindowAppearance::light : WindowAppearance::dark);
}

TEST(RuntimeFrames, TheAppearanceReachesTheView) {
  for (auto* view : {&label_view, &context_look_view}) {
    auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, view);
    frames->window_resized(1, 100, 100);
    frames->frame_tick(0, 1.0 / 120);
    EXPECT_EQ(frames->clear_color()[0], 0);
    EXPECT_FALSE(frames->set_appearance(WindowAppearance::dark));
    EXPECT_TRUE(frames->set_appearance(WindowAppearance::light));
    EXPECT_TRUE(frames->has_pending_work());
    // The fill changes through a transition; once it settles the window is white.
    frames->frame_tick(0, 1.0 / 120);
    for (int frame = 0; frame < 600 && frames->wants_another_frame(); ++frame)
      frames->frame_tick(0, 1.0 / 120);
    EXPECT_EQ(frames->clear_color()[0], 1);
  }
}

// A motion that starts later wakes a shown window; once the window is
// hidden (or covered) nothing shows it, and the loop is not woken for it.
TEST(RuntimeFrames, AHiddenWindowForgetsTheFrameItsMotionAskedFor) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  frames->window_resized(1, 100, 100);
  frames->set_frame_instant(std::chrono::steady_clock::now());
  frames->set_visible(true);
  frames->frame_tick(0, 1.0 / 120);
  frames->core().frame.earliest_wake = WakeDeadline{5, 5};
  EXPECT_NE(frames->next_wake(), std::nullopt);
  frames->set_visible(false);
  EXPECT_EQ(frames->next_wake(), std::nullopt);
}

TEST(RuntimeFrames, WakesComeNoSoonerThanOneFrameAfterTheLast) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  frames->window_resized(1, 100, 100);
  // On virtual time (no frame instant yet) the runtime never asks for a wake.
  frames->frame_tick(0, 1.0 / 120);
  frames->pending_requests().wake_after.push_back({0, 1'000'000});
  frames->frame_tick(0, 1.0 / 120);
  EXPECT_EQ(frames->next_wake(), std::nullopt);

  auto timed = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  timed->window_resized(1, 100, 100);
  const Instant origin = std::chrono::steady_clock::now();
  timed->set_frame_instant(origin);
  timed->frame_tick(0, 1.0 / 120);
  EXPECT_EQ(timed->next_wake(), std::nullopt);
  // A timer 1 ms after the frame wakes the window one 60 Hz frame after it.
  timed->pending_requests().wake_after.push_back({0, 1'000'000});
  timed->frame_tick(0, 1.0 / 120);
  const double frame_time = timed->core().frame.wall_time;
  const Instant frame = origin + std::chrono::round<std::chrono::nanoseconds>(
                                     std::chrono::duration<double>(frame_time));
  EXPECT_EQ(timed->next_wake(), frame + kRuntimeWakeFloor);
  // A later timer wakes it at its own time.
  auto later = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  later->window_resized(1, 100, 100);
  later->set_frame_instant(origin);
  later->frame_tick(0, 1.0 / 120);
  later->pending_requests().wake_after.push_back({2, 0});
  later->frame_tick(0, 1.0 / 120);
  ASSERT_TRUE(later->next_wake());
  EXPECT_GT(*later->next_wake(), origin + std::chrono::seconds(2));
  EXPECT_LT(*later->next_wake(), origin + std::chrono::seconds(3));
}

// A frame that found its tick already run counts its floor from that tick,
// not from itself: the wake it asked for comes at its own time.
TEST(RuntimeFrames, AWakeAfterACarriedTickIsFlooredFromTheTick) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  frames->window_resized(1, 100, 100);
  const Instant origin = std::chrono::steady_clock::now() - std::chrono::seconds(5);
  frames->set_frame_instant(origin);
  frames->frame_tick(0, 1.0 / 120);
  WindowRuntimeCore& core = frames->core();
  core.hub.deferred_tick = core.frame.wall_time - 1.0;  // the tick ran a second before
  frames->pending_requests().wake_after.push_back({0, 1'000'000});
  frames->frame_tick(0, 1.0 / 120);
  ASSERT_TRUE(core.hub.carried_tick);
  ASSERT_EQ(core.frame.wake_times.size(), 1u);
  EXPECT_EQ(frames->next_wake(),
            origin + std::chrono::round<std::chrono::nanoseconds>(
                         std::chrono::duration<double>(core.frame.wake_times.front())));
}

// The wakes a runtime asks for land on its sorted list of frame times once,
// each after the given base, and the request list is used up.
TEST(RuntimeFrames, AskedWakesJoinTheSortedFrameTimesOnce) {
  auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  WindowRuntimeCore& core = frames->core();
  core.requests.wake_after = {{1, 500'000'000}, {1, 500'000'000}};
  schedule_wake_times(core, 0);
  core.requests.wake_after = {{1, 250'000'000}};
  schedule_wake_times(core, 0);
  core.requests.wake_after = {{0, 500'000'000}};
  schedule_wake_times(core, 2.0);
  EXPECT_EQ(core.frame.wake_times, (std::vector<double>{1.25, 1.5, 2.5}));
  EXPECT_TRUE(core.requests.wake_after.empty());
}

// A window built for the virtual desktop: only the selected one opens the
// scene, the command line's size is the desktop's, the window's own
// arguments size and theme it, and its slot's options travel with it.
TEST(DesktopBuild, OnlyTheSelectedWindowOpensTheSceneAndOwnArgumentsSizeIt) {
  auto scened = std::make_shared<int>(0);
  auto created = std::make_shared<int>(0);
  auto slot = [&](std::optional<std::vector<std::string>> arguments) {
    WindowSlot s;
    s.key = "panel";
    s.spec.default_size = {640, 480};
    s.spec.make_frames = [] {
      return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    };
    s.spec.scenes.push_back({"busy", [scened](WindowFrames&) { ++*scened; }});
    s.spec.tooling_arguments = std::move(arguments);
    s.options.always_on_top = true;
    s.on_created = [created](const std::shared_ptr<kiv::window::Window>&) { ++*created; };
    return make_spawner(std::move(s));
  };
  ToolingOptions given;
  given.scene = "busy";
  given.size = std::pair(300.0f, 200.0f);
  given.theme = "light";
  given.playground = std::optional<std::string>("Cards/red");
  given.variant = "2";

  auto other = slot(std::nullopt)->build_window(given, false, 2.0f);
  ASSERT_TRUE(other) << other.error().message;
  EXPECT_EQ(*scened, 0);
  EXPECT_FALSE(other->options.playground);
  EXPECT_FALSE(other->options.variant);
  EXPECT_EQ(other->key, "panel");
  EXPECT_EQ(other->spec.default_size, (LogicalSize{640, 480}));
  EXPECT_TRUE(other->spec.options.always_on_top);
  const WindowRuntimeCore& core = *other->frames->runtime_core();
  EXPECT_EQ(core.window.device_scale, 2.0f);
  EXPECT_EQ(core.window.viewport_size, (std::array<float, 2>{640, 480}));
  EXPECT_EQ(core.window.window_appearance, 0);  // light

  auto chosen = slot(std::nullopt)->build_window(given, true, 1.0f);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*scened, 1);
  EXPECT_EQ(chosen->options.playground, given.playground);
  EXPECT_FALSE(chosen->options.size);

  auto own = slot(std::vector<std::string>{"--size", "300x200", "--theme", "Light"})
                 ->build_window(given, true, 1.0f);
  ASSERT_TRUE(own) << own.error().message;
  EXPECT_EQ(*scened, 1);  // the window's own arguments name no scene
  EXPECT_EQ(own->spec.default_size, (LogicalSize{300, 200}));
  EXPECT_EQ(own->frames->runtime_core()->window.window_appearance, 1);  // dark
  EXPECT_EQ(*created, 0);

  auto refused = slot(std::vector<std::string>{"--fps", "fast"})->build_window(given, true, 1.0f);
  EXPECT_FALSE(refused);
}

// A built window's title-bar buttons cover its top: its views are told how
// far, so they keep their controls clear of them.
TEST(DesktopBuild, ViewsKeepClearOfTheTrafficLightsOfADecoratedWindow) {
  struct Case {
    bool undecorated;
    bool lights;
    std::optional<std::array<float, 2>> at;
    float inset;
  };
  const Case cases[] = {
      {false, true, std::nullopt, 67},
      {false, false, std::array<float, 2>{10, 12}, 70},
      {true, true, std::array<float, 2>{10, 12}, 0},
      {false, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    WindowSlot s;
    s.key = "panel";
    s.spec.default_size = {640, 480};
    s.spec.make_frames = [] {
      return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    };
    s.spec.traffic_lights = c.lights;
    s.spec.traffic_light_position = c.at;
    s.options.undecorated = c.undecorated;
    auto built = make_spawner(std::move(s))->build_window(ToolingOptions{}, true, 1.0f);
    ASSERT_TRUE(built) << built.error().message;
    WindowRuntimeCore& core = *built->frames->runtime_core();
    EXPECT_EQ(core.window.title_bar_inset, c.inset);
    EXPECT_EQ(view_context_new(core).top_inset, c.inset);
  }
}

// A tree dump of the desktop's selected window lists that window's events
// from its start; the other windows record none.
TEST(DesktopBuild, OnlyTheSelectedWindowOfATreeDumpStartsItsEventList) {
  for (const bool selected : {true, false}) {
    WindowSlot s;
    s.key = "panel";
    s.spec.default_size = {640, 480};
    s.spec.make_frames = [] {
      return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    };
    ToolingOptions options;
    options.tree = "tree.json";
    auto built = make_spawner(std::move(s))->build_window(options, selected, 1.0f);
    ASSERT_TRUE(built) << built.error().message;
    const InputTrace& trace = built->frames->runtime_core()->hub.trace;
    EXPECT_EQ(trace.recorder_events.has_value(), selected);
    if (selected) {
      EXPECT_TRUE(trace.recorder_events->empty());
    }
  }
}

// An auxiliary window takes the command line's scene and size only when
// `window` names its key, byte for byte, while its own argument list still
// picks its scene; a window that is not auxiliary takes them also when no
// window is named, never when another is.
TEST(SpawnerOpen, AWindowTakesTheStartSceneAndSizeOnlyWhenNamedOrTheMainOneWhenNoneIs) {
  struct Case {
    bool auxiliary;
    std::optional<std::string> named;
    std::optional<std::vector<std::string>> own;
    std::optional<std::string> scene;  // what the runner is given
    bool sized;
  };
  const Case cases[] = {
      {true, std::nullopt, std::nullopt, std::nullopt, false},
      {true, "other", std::nullopt, std::nullopt, false},
      {true, "Panel", std::nullopt, std::nullopt, false},
      {true, "panel", std::nullopt, "busy", true},
      {false, "other", std::nullopt, std::nullopt, false},
      {false, "panel", std::nullopt, "busy", true},
      {false, std::nullopt, std::nullopt, "busy", true},
      {true, "other", std::vector<std::string>{"--snap", "own.png", "--scene", "calm"}, "calm",
       false},
  };
  for (const Case& c : cases) {
    WindowSlot s;
    s.key = "panel";
    s.named_options_only = c.auxiliary;
    s.spec.tooling_arguments = c.own;
    auto seen = std::make_shared<ToolingOptions>();
    WindowHooks hooks;
    hooks.headless = [seen](WindowSpec, ToolingOptions options, std::shared_ptr<WindowHandle>,
                            std::uint8_t) { *seen = std::move(options); };
    ToolingOptions given;
    given.snap = "out.png";
    given.scene = "busy";
    given.size = std::pair(300.0f, 200.0f);
    given.window = c.named;
    OpenContext context{.proxy = kiv::window::EventProxy(nullptr),
                        .gpu = nullptr,
                        .launch = nullptr,
                        .hooks = &hooks};
    EXPECT_EQ(make_spawner(std::move(s))->open(given, context), nullptr);
    const std::string label = c.named.value_or("(none)") + (c.auxiliary ? " auxiliary" : "");
    EXPECT_EQ(seen->scene, c.scene) << label;
    EXPECT_EQ(seen->size.has_value(), c.sized) << label;
  }
}

// The program ends when the last window that keeps it running has closed:
// an auxiliary window's host does not keep it running.
TEST(SpawnerOpen, OnlyAWindowThatIsNotAuxiliaryKeepsTheProgramRunning) {
  for (const bool auxiliary : {false, true}) {
    WindowSlot s;
    s.key = "panel";
    s.named_options_only = auxiliary;
    s.spec.make_frames = [] {
      return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    };
    OpenContext context{
        .proxy = kiv::window::EventProxy(nullptr), .gpu = nullptr, .launch = nullptr};
    auto host = make_spawner(std::move(s))->open(ToolingOptions{}, context);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->keeps_app_running(), !auxiliary);
    EXPECT_EQ(host->window_state().keeps_app_running, !auxiliary);
  }
}

// A window's runtime starts at a scale of at least 1, whatever the desktop
// says, with the `WindowSpec`'s title unless it has one, and with the
// frame-request waker behind its live values and in its start hook's hands.
TEST(StartWindowRuntime, ClampsTheScaleKeepsAnOwnTitleAndHandsOutTheWaker) {
  const std::pair<float, float> scales[] = {
      {0.5f, 1.0f}, {2.0f, 2.0f}, {0.0f, 1.0f}, {std::nanf(""), 1.0f}, {-3.0f, 1.0f}};
  for (const auto& [given, started] : scales) {
    WindowSpec spec;
    spec.title = "Notes";
    spec.make_frames = [] { return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view); };
    RuntimeStart start;
    start.size = {300, 200};
    start.scale = given;
    auto frames = init_window_frames(spec, std::nullopt, start);
    ASSERT_TRUE(frames);
    const WindowRuntimeCore& core = *(*frames)->runtime_core();
    EXPECT_EQ(core.window.device_scale, started) << given;
    EXPECT_EQ(core.window.viewport_size, (std::array<float, 2>{300, 200})) << given;
    EXPECT_EQ((*frames)->title(), "Notes");
  }

  // An empty title in the `WindowSpec` gives the window none.
  WindowSpec untitled;
  untitled.make_frames = [] {
    return make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
  };
  auto plain = init_window_frames(untitled, std::nullopt, RuntimeStart{});
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)->title(), std::nullopt);

  auto requested = std::make_shared<int>(0);
  std::vector<std::string> seen;
  WindowSpec spec;
  spec.title = "Notes";
  spec.make_frames = [] {
    auto frames = make_runtime_frames<Label>("Inter", Label{"a"}, &label_view);
    frames->core().window.window_title = "Own title";
    return frames;
  };
  spec.on_start = [&seen](WindowFrames& frames, const std::function<void()>& request_frame) {
    seen.push_back(frames.title().value_or("none"));
    request_frame();
  };
  RuntimeStart start;
  start.dark = false;
  start.request_frame = [requested] { ++*requested; };
  auto frames = init_window_frames(spec, std::nullopt, start);
  ASSERT_TRUE(frames);
  EXPECT_EQ(seen, std::vector<std::string>{"Own title"});
  EXPECT_EQ(*requested, 1);
  auto& runtime = dynamic_cast<RuntimeFrames<Label>&>(**frames);
  EXPECT_EQ(runtime.appearance(), WindowAppearance::light);
  const auto& wake = runtime.core().live.window.waker->wake_target;
  ASSERT_TRUE(wake);
  wake();
  EXPECT_EQ(*requested, 2);
}

struct Log {
  size_t lines = 500;
};

Element log_view(Cx&, const Log& log, WindowAppearance) {
  VirtualRowSource source;
  source.count = log.lines;
  source.key = [](size_t i) { return "line" + std::to_string(i); };
  source.build = [](size_t i) {
    return text_element("line " + std::to_string(i)).height(20).fill_width();
  };
  source.version = 1;
  return Element().key("root").fill().child(
      Element().key("log").fill().column().scroll_pinned_to_end().child(
          Element()
              .key("lines")
              .column()
              .fill_width()
              .growth(GrowthSpec{})
              .virtual_rows(20, std::move(source))));
}

TEST(StartWindowRuntime, AWindowThatPinsItsListsShowsTheirEndsWhateverTheyScrolled) {
  for (const bool pin : {false, true}) {
    SCOPED_TRACE(pin);
    WindowSpec spec;
    spec.pin_lists_to_end = pin;
    spec.make_frames = [] { return make_runtime_frames<Log>("Inter", Log{}, &log_view); };
    RuntimeStart start;
    start.size = {300, 200};
    auto frames = init_window_frames(spec, std::nullopt, start);
    ASSERT_TRUE(frames);
    (*frames)->frame_tick(0, 1.0 / 60);
    WindowRuntimeCore& core = *(*frames)->runtime_core();
    const VirtualListState& list = core.scroll.virtual_lists.at("root/log/lines");
    ASSERT_EQ(list.last, 500u);
    // The user scrolls the log back to its first line.
    const auto viewport = find_live_node_by_key(core, "log");
    ASSERT_TRUE(viewport);
    ViewportScroll& scroll = viewport_scroll_entry(core, *viewport);
    scroll.y = 0;
    scroll.pinned_to_end = false;
    scroll.offset_changed = true;
    core.tree.dirty = 1;
    (*frames)->frame_tick(0, 1.0 / 60);
    EXPECT_EQ(list.last == 500u, pin);
    EXPECT_EQ(list.first == 0u, !pin);
  }
}

}  // namespace
}  // namespace oskel
