// The region capture window's crop: the dragged rectangle in screenshot
// pixels, and the cut PNG.

#include <gtest/gtest.h>

#include <cmath>

#include "kiv-app/region_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel-render/clipboard_snapshot.h"

namespace kiv::app {
namespace {

// The screenshot size and the view size are set apart from each other because the crop scales by
// their ratio: 2880 pixels over a 1440 point view is two pixels per point. No screenshot is
// attached, so a test that needs one adds it.
RegionWindowState shown(std::uint32_t width, std::uint32_t height, float view_width,
                        float view_height) {
  RegionWindowState state;
  state.shot_width = width;
  state.shot_height = height;
  state.window_width = view_width;
  state.window_height = view_height;
  return state;
}

TEST(RegionCrop, TheDragMapsOntoScreenshotPixels) {
  // Every ordered comparison with NaN is false, so a check written as "distance below 4" would let
  // such a drag through. The last row pins that it counts as no drag.
  const float nan = std::nanf("");
  // Each row holds the two drag ends in window points and the rectangle wanted in screenshot
  // pixels. In the first row x 10.2 doubles to 20.4 and rounds to 20, and y 20.7 doubles to 41.4
  // and rounds to 41. In the row from 1400 to 2000, the far end is clamped to 1440, which leaves
  // 40 points or 80 pixels.
  const struct {
    RegionPoint start, end;
    bool selecting;
    CropRect want;
  } cases[] = {
      // Scaled by two, rounded half away from zero.
      {{10.2f, 20.7f}, {110.6f, 220.2f}, true, {20, 41, 201, 399}},
      // Dragged the other way round: the same rectangle.
      {{110.6f, 220.2f}, {10.2f, 20.7f}, true, {20, 41, 201, 399}},
      // A click, or a drag under 4 points, takes the whole screenshot.
      {{50, 50}, {50, 50}, true, {0, 0, 2880, 1800}},
      {{50, 50}, {53.9f, 50}, true, {0, 0, 2880, 1800}},
      // Enter without a drag.
      {{10, 10}, {300, 300}, false, {0, 0, 2880, 1800}},
      // Leaving the window clamps to its edge; along the right edge at least a pixel.
      {{1400, 100}, {2000, 1200}, true, {2800, 200, 80, 1600}},
      {{1440, 100}, {1500, 300}, true, {2879, 200, 1, 400}},
      {{-50, -50}, {2000, 2000}, true, {0, 0, 2880, 1800}},
      // A NaN distance is no selection.
      {{nan, 10}, {100, 100}, true, {0, 0, 2880, 1800}},
  };
  for (const auto& row : cases) {
    RegionWindowState state = shown(2880, 1800, 1440, 900);
    state.selecting = row.selecting;
    state.select_start = row.start;
    state.select_end = row.end;
    const CropRect got = region_crop_rect(state);
    // The rows have no names, so a failure prints the drag and the rectangle it gave.
    EXPECT_EQ(got, row.want) << row.start.x << "," << row.start.y << " → " << row.end.x << ","
                             << row.end.y << ": " << got.x << " " << got.y << " " << got.width
                             << " " << got.height;
  }
}

TEST(RegionCrop, TheCutIsEncodedAndTheWholeImageIsTheCapturedBytes) {
  oskel::ClipboardPixels pixels{40, 30, std::vector<std::uint8_t>(40 * 30 * 4)};
  for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
    const std::size_t x = (i / 4) % 40;
    // Red encodes the column, so one decoded pixel tells where the cut began. The last column
    // gives 39 * 6 = 234, which still fits in a byte.
    pixels.rgba[i] = static_cast<std::uint8_t>(x * 6);
    pixels.rgba[i + 3] = 255;
  }
  const auto png = oskel::encode_png(pixels);
  ASSERT_TRUE(png);

  // A rectangle covering the full image must give back the very same bytes, so the comparison is
  // on the encoded PNG and not on its pixels.
  const auto whole = crop_png(*png, {0, 0, 40, 30});
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, *png);

  // The rectangle asks for 100 rows from row 5, but the image has 30, so the height has to shrink
  // to 25 while the width of 20 fits.
  const auto cut = crop_png(*png, {10, 5, 20, 100});
  ASSERT_TRUE(cut);
  const auto decoded = oskel::decode_png(*cut);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 20u);
  EXPECT_EQ(decoded->height, 25u);  // what is left of the image below row 5
  EXPECT_EQ(decoded->rgba[0], 60);  // column 10

  // Bytes that are not a PNG give an empty result.
  EXPECT_FALSE(crop_png({1, 2, 3}, {0, 0, 1, 1}));
}

// A screenshot of several large monitors decodes to more than a clipboard
// image may hold; the crop still cuts it.
TEST(RegionCrop, AScreenshotBeyondTheClipboardsLimitIsStillCut) {
  // This is 72,000,000 pixels, or 288,000,000 bytes at four bytes each.
  const std::uint64_t width = 9000, height = 8000;
  // These two checks keep the image between the limits, too large for the clipboard and small
  // enough for the crop. If either constant moves past it, the test stops here instead of passing
  // without proving anything.
  ASSERT_GT(width * height * 4, oskel::kMaxClipboardImagePixels * 4);
  ASSERT_LE(width * height * 4, kCropDecodeLimitBytes);
  auto png = oskel::encode_png({width, height, std::vector<std::uint8_t>(width * height * 4)});
  ASSERT_TRUE(png);
  // The clipboard's decoder refuses this image, so a crop that succeeds must be decoding under its
  // own limit.
  EXPECT_FALSE(oskel::decode_png(*png));
  const auto cut = crop_png(*png, {100, 200, 30, 20});
  ASSERT_TRUE(cut);
  const auto decoded = oskel::decode_png(*cut);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 30u);
  EXPECT_EQ(decoded->height, 20u);
}

// The slot has to be declared before the frames: members are initialised in order, and the frames
// are made from the slot's spec.
struct BuiltRegionWindow {
  oskel::WindowSlot slot = region_window_slot(HostSender{}, WindowLink{});
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();

  RegionWindowState& state() {
    // The cast is to a reference, so frames built for another state type throw here instead of
    // yielding a null pointer.
    return dynamic_cast<oskel::RuntimeFrames<RegionWindowState>&>(*frames).state();
  }
};

TEST(RegionWindow, AWindowManagerCloseDropsTheScreenshot) {
  BuiltRegionWindow window;
  ASSERT_TRUE(oskel::apply_start_scene(window.slot.spec.scenes, *window.frames, "drag"));
  // The scene has to hold a screenshot and a running selection first, or the checks after the
  // close would pass with nothing dropped.
  ASSERT_TRUE(window.state().screenshot);
  ASSERT_TRUE(window.state().selecting);
  oskel::WindowRequests requests;
  // The close handler is called directly, since no window manager takes part.
  window.slot.spec.on_close(*window.frames, requests);
  EXPECT_FALSE(window.state().screenshot);
  EXPECT_FALSE(window.state().shot_image);
  EXPECT_FALSE(window.state().selecting);
}

TEST(RegionWindow, AScreenshotCoversTheMonitorUnderThePointer) {
  BuiltRegionWindow window;
  oskel::ClipboardPixels pixels{40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 200)};
  open_region_window({window.slot.spec.app, window.slot.handle}, *oskel::encode_png(pixels));
  // No event loop runs here, so what was requested through the link is taken out by hand and
  // inspected: placement, visibility and the queued work.
  auto pending = window.slot.spec.app->take_all();
  ASSERT_TRUE(pending.placement);
  EXPECT_TRUE(std::holds_alternative<oskel::OutputUnderPointer>(pending.placement->selector));
  EXPECT_TRUE(std::holds_alternative<oskel::CoverPlacement>(pending.placement->mode));
  EXPECT_EQ(pending.visibility, oskel::VisibilityRequest::activate);
  // A bare overlay above everything, as the screen it stands for.
  EXPECT_TRUE(window.slot.options.undecorated);
  EXPECT_TRUE(window.slot.options.always_on_top);
  // The picture reaches the window first.
  ASSERT_EQ(pending.queue.size(), 1u);
  oskel::WindowRequests requests;
  // Until this queued task runs, the window's state has not received the picture. The width of 40
  // checked below comes from the PNG.
  pending.queue.front()(*window.frames, requests);
  EXPECT_EQ(window.state().shot_width, 40u);
}

// The hint and the size label in their line heights, the size in figures of
// equal width.
TEST(RegionWindow, TheHintAndTheSizeLabelKeepTheirLineHeights) {
  const struct {
    const char* scene;
    const char* label;
    float line_height;
    const char* features;
  } cases[] = {
      {"idle", "pick-hint", 18, ""},
      {"drag", "pick-size", 16, "\"tnum\" 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    BuiltRegionWindow window;
    ASSERT_TRUE(oskel::apply_start_scene(window.slot.spec.scenes, *window.frames, c.scene));
    window.frames->window_resized(1, 800, 600);
    for (int i = 0; i < 2; ++i) {
      window.frames->runtime_core()->tree.dirty = 1;
      window.frames->frame_tick(0, 1.0 / 60);
    }
    const oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
    // An index is kept, not a pointer, because nodes name their parent by index.
    std::optional<std::size_t> label;
    for (std::size_t i = 0; i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == c.label) label = i;
    ASSERT_TRUE(label);
    const oskel::RetainedNode* text = nullptr;
    // The text sits in a child of the labelled node. The label must be known to exist by now: an
    // empty one would compare equal to the empty parent of a root node and pick the wrong text.
    for (std::size_t i = 0; i < core.tree.live_node_count; ++i)
      if (core.tree.nodes[i].parent == label && core.tree.nodes[i].text) text = &core.tree.nodes[i];
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text->style.line_height, c.line_height);
    EXPECT_EQ(text->text->style.feature_text, c.features);
  }
}

// The running window hands the root's laid-out size to the state, and hands
// it again after the window changes size.
TEST(RegionWindowHandlers, TheRootKeepsItsLaidOutSize) {
  BuiltRegionWindow window;
  ASSERT_TRUE(oskel::apply_start_scene(window.slot.spec.scenes, *window.frames, "idle"));
  // The second size differs from the first, so a size handed over just once would fail.
  const struct { std::uint32_t width, height; } sizes[] = {{640, 400}, {1000, 700}};
  for (const auto& size : sizes) {
    window.frames->window_resized(1, size.width, size.height);
    // The state gets its size from layout, so frames have to run between the resize and the
    // checks.
    for (int i = 0; i < 3; ++i) {
      window.frames->runtime_core()->tree.dirty = 1;
      window.frames->frame_tick(0, 1.0 / 60);
    }
    EXPECT_EQ(window.state().window_width, static_cast<float>(size.width));
    EXPECT_EQ(window.state().window_height, static_cast<float>(size.height));
  }
}

// A cancelled step is a drag that ended without a button release. The default of false makes a
// plain `up` a real release.
struct DragStep {
  oskel::DragPhase phase;
  float x, y;
  bool cancelled = false;
};

// Runs the root's drag handler through the steps; the requests of the last.
oskel::WindowRequests drag_root(RegionWindowState& state, std::initializer_list<DragStep> steps) {
  oskel::Cx cx;
  // The view is built once and its handler serves all the steps, reaching the changing state
  // through the access object passed to each call.
  const oskel::Element root = region_window_view(cx, state, oskel::WindowAppearance::dark);
  EXPECT_TRUE(root.props && root.props->on_drag);
  oskel::WindowRequests requests;
  for (const DragStep& step : steps) {
    // Cleared before each step, so the returned requests show the last step alone.
    requests = {};
    oskel::DragData drag;
    drag.phase = step.phase;
    drag.ended_without_release = step.cancelled ? 1 : 0;
    // The phase travels to the handler inside the requests, while the position is passed as an
    // argument.
    requests.drag = drag;
    oskel::HandlerContext context;
    context.requests = &requests;
    oskel::StateAccess access;
    access.primary = oskel::state_ref(state);
    access.context = &context;
    root.props->on_drag(access, context, oskel::Point{step.x, step.y});
  }
  return requests;
}

TEST(RegionWindowHandlers, TheDragFollowsThePointerAndFinishesOnRelease) {
  using enum oskel::DragPhase;
  {
    SCOPED_TRACE("a cancelled drag only clears the flag");
    RegionWindowState state = shown(2880, 1800, 1440, 900);
    // The vector is empty but the pointer is not null. The checks below ask whether the state
    // still holds the pointer, not what the bytes are.
    state.screenshot = std::make_shared<const std::vector<std::uint8_t>>();
    const auto requests =
        drag_root(state, {{down, 10, 10}, {move, 200, 150}, {up, 300, 200, true}});
    EXPECT_FALSE(state.selecting);
    EXPECT_TRUE(state.screenshot);  // still held: the window stays for another try
    EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
    // The end stays at the last move, 200; the cancelled `up` at 300 is not recorded.
    EXPECT_EQ(state.select_end.x, 200);
  }
  {
    SCOPED_TRACE("moves without a start leave the end alone");
    RegionWindowState state = shown(2880, 1800, 1440, 900);
    // Values no step uses, so an ignored move can be told from a recorded one.
    state.select_end = {5, 6};
    drag_root(state, {{move, 200, 150}});
    EXPECT_FALSE(state.selecting);
    EXPECT_EQ(state.select_end.x, 5);
    EXPECT_EQ(state.select_end.y, 6);
  }
  {
    SCOPED_TRACE("a press and move record start and end");
    RegionWindowState state = shown(2880, 1800, 1440, 900);
    drag_root(state, {{down, 10, 20}, {move, 30, 40}, {move, 50, 60}});
    EXPECT_TRUE(state.selecting);
    EXPECT_EQ(state.select_start.x, 10);
    EXPECT_EQ(state.select_start.y, 20);
    EXPECT_EQ(state.select_end.x, 50);
    EXPECT_EQ(state.select_end.y, 60);
  }
  {
    SCOPED_TRACE("a release finishes: the window goes and the screenshot leaves it");
    RegionWindowState state = shown(2880, 1800, 1440, 900);
    state.screenshot = std::make_shared<const std::vector<std::uint8_t>>();
    // The release hides the window and lets go of the screenshot even though the bytes held here
    // are empty and make no picture.
    const auto requests = drag_root(state, {{down, 10, 20}, {up, 3, 22}});
    EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::hide);
    EXPECT_FALSE(state.screenshot);
    EXPECT_FALSE(state.selecting);
  }
}

}  // namespace
}  // namespace kiv::app
