/*
 * Runs the overlay in which the user drags out part of a screenshot. open_region_window posts the
 * PNG and its decoded pixels into the window's state and lays the window over the monitor under
 * the pointer. The drag and key handlers then work on that state, and crop_region turns the
 * selection into image pixels, clears the state, hides the window and gives the cutting to a
 * detached thread, which opens the annotate window. Selection points are in window points, so the
 * size stored by the layout handler decides how they scale to the image.
 */
#include "kiv-app/region_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "kiv-app/draw_window.h"
#include "kiv-ui/text_utilities.h"
#include "oskel-app/displays.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel-render/clipboard_snapshot.h"
#include "oskel/state_access.h"

namespace kiv::app {

namespace {

using RegionFrames = oskel::RuntimeFrames<RegionWindowState>;

// A NaN coordinate takes the other corner's value, so the box has no extent on that axis instead
// of spreading the NaN.
float or_other(float value, float other) {
  return std::isnan(value) ? other : value;
}

// A negative size counts as 0, because std::clamp requires an upper bound that is not below the
// lower one.
float clamp_to(float value, float size) {
  return std::clamp(value, 0.0f, std::max(size, 0.0f));
}

std::uint32_t to_pixel(float value) {
  const double rounded = std::round(static_cast<double>(value));
  // Written as a negation so that NaN lands here too. Both bounds are tested before the cast
  // because converting an out-of-range floating value to an integer is undefined. 2.5 gives 3 and
  // -7 gives 0.
  if (!(rounded > 0)) return 0;
  if (rounded >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

// One side of the crop: from the low pixel, at least one pixel, ending at
// the image edge at most.
std::uint32_t crop_side(std::uint32_t low, std::uint32_t high, std::uint32_t size) {
  // The sums are 64-bit so that low + 1 cannot wrap. With low 10 and size 40, a high of 50 ends at
  // 40 and gives 30 pixels, while a high of 10 gives 1.
  const std::uint64_t end =
      high > low
          ? std::min<std::uint64_t>(high, std::max<std::uint64_t>(std::uint64_t{low} + 1, size))
          : std::uint64_t{low} + 1;
  return static_cast<std::uint32_t>(end - low);
}

// Drops both forms of the picture and the drag. The stored sizes and window links stay for the
// next screenshot.
void region_reset(RegionWindowState& state) {
  state.screenshot.reset();
  state.shot_image.reset();
  state.selecting = false;
}

void hide_window(oskel::WindowRequests& requests) {
  // A dismissal that was already requested is kept, not overwritten with a plain hide.
  if (requests.dismissal == oskel::WindowDismissal::none)
    requests.dismissal = oskel::WindowDismissal::hide;
}

void cancel_region(RegionWindowState& state, oskel::WindowRequests& requests) {
  region_reset(state);
  hide_window(requests);
}

// One finished selection's work, owned by its thread.
struct CropJob {
  // Shared ownership of constant bytes lets the thread go on reading after the window has dropped
  // its screenshot.
  std::shared_ptr<const std::vector<std::uint8_t>> shot;
  WindowLink annotate;
  CropRect rect;
};

// A picture that does not decode or encode posts nothing.
void region_crop_thread(const CropJob& job) {
  // This runs on the detached thread, so decoding and encoding do not hold up the window. An empty
  // crop also ends here without opening anything.
  if (auto png = crop_png(*job.shot, job.rect)) open_annotate_window(job.annotate, std::move(*png));
}

void crop_region(RegionWindowState& state, oskel::WindowRequests& requests) {
  // Enter or a release with no screenshot stored acts as a cancel.
  if (!state.screenshot) return cancel_region(state, requests);
  // The rectangle must be computed before region_reset clears selecting, or region_crop_rect would
  // return the whole screenshot. Braced initialisers run left to right, so the screenshot is
  // already moved out by then; region_crop_rect does not read it, only the stored sizes and the
  // selection.
  CropJob job{std::move(state.screenshot), state.annotate, region_crop_rect(state)};
  region_reset(state);
  hide_window(requests);
  try {
    std::thread([job = std::move(job)] { region_crop_thread(job); }).detach();
  } catch (const std::system_error&) {
    // The screenshot has already left the window: there is no state to go
    // back to, and a crop that silently never arrives is worse than a stop.
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

// If the PNG does not decode, the pixels come back as pixels_new made them, and callers store them
// all the same.
oskel::Pixels pixels_of_png(const std::vector<std::uint8_t>& png) {
  oskel::Pixels pixels = oskel::pixels_new();
  if (auto decoded = oskel::decode_png(png))
    oskel::pixels_set_rgba(pixels, static_cast<std::uint32_t>(decoded->width),
                           static_cast<std::uint32_t>(decoded->height), std::move(decoded->rgba));
  return pixels;
}

void store_screenshot(RegionWindowState& state, std::vector<std::uint8_t> png,
                      oskel::Pixels image) {
  // The size is read before image is moved away. Keeping it in the state lets region_crop_rect
  // work without decoding the PNG again, and clearing selecting discards a drag begun over an
  // earlier screenshot.
  const auto [width, height] = oskel::pixels_size(image);
  state.screenshot = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
  state.shot_width = width;
  state.shot_height = height;
  state.shot_image = std::move(image);
  state.selecting = false;
}

bool region_key_handler(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  auto& state = oskel::resolve_state<RegionWindowState>(access);
  oskel::WindowRequests* requests = access.context ? access.context->requests : nullptr;
  // Both keys end in a hide request, so without a requests object the key is reported as unhandled
  // and the state stays untouched.
  if (!requests) return false;
  if (key.value.kind == oskel::KeyKind::escape) {
    cancel_region(state, *requests);
    return true;
  }
  if (key.value.kind == oskel::KeyKind::enter) {
    crop_region(state, *requests);
    return true;
  }
  return false;
}

// Down puts both ends at the pointer, so a click has zero length. Moves count only while
// selecting, which ignores what remains of a drag after a reset. Up leads to the crop, where a
// movement under 4 points yields the whole screenshot.
oskel::EventHandler region_drag() {
  return oskel::on_state<RegionWindowState>(
      [](RegionWindowState& state, oskel::HandlerContext& cx, oskel::Point p) {
        if (!cx.requests || !cx.requests->drag) return;
        switch (cx.requests->drag->phase) {
          case oskel::DragPhase::down:
            state.selecting = true;
            state.select_start = state.select_end = {p.x, p.y};
            break;
          case oskel::DragPhase::move:
            if (state.selecting) state.select_end = {p.x, p.y};
            break;
          case oskel::DragPhase::up:
            // A drag that ended without a release loses its selection only. The screenshot and the
            // window stay, so the user can drag again.
            if (cx.requests->drag->ended_without_release != 0) {
              state.selecting = false;
              break;
            }
            if (state.selecting) state.select_end = {p.x, p.y};
            crop_region(state, *cx.requests);
            break;
        }
      });
}

// The synthetic screenshot of the tooling's scenes.
void synthetic_screenshot(RegionWindowState& state, bool dragging) {
  constexpr std::uint32_t kWidth = 1600, kHeight = 1200;
  oskel::ClipboardPixels pixels{kWidth, kHeight, std::vector<std::uint8_t>(kWidth * kHeight * 4)};
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Rows are packed without padding at 4 bytes a pixel. Red grows to the right and green
      // downwards, so a crop shows which part it came from.
      std::uint8_t* p = &pixels.rgba[(std::size_t{y} * kWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
      p[2] = 180;
      p[3] = 255;
    }
  auto png = oskel::encode_png(pixels);
  // A picture that does not encode leaves the window as it was.
  if (!png) return;
  oskel::Pixels image = pixels_of_png(*png);
  store_screenshot(state, std::move(*png), std::move(image));
  // The image is twice the window size each way, so the drag below, from (180, 140) to (520, 360),
  // crops 680 by 440 pixels starting at (360, 280).
  state.window_width = 800;
  state.window_height = 600;
  if (dragging) {
    state.selecting = true;
    state.select_start = {180, 140};
    state.select_end = {520, 360};
  }
}

oskel::WindowScene region_scene(std::string name, bool dragging) {
  return {std::move(name), [dragging](oskel::WindowFrames& frames) {
            // Frames of another type are left alone. The state is changed directly here, so the
            // frames are marked dirty afterwards.
            if (auto* region = oskel::frames_as<RegionFrames>(frames)) {
              synthetic_screenshot(region->state(), dragging);
              region->mark_dirty();
            }
          }};
}

}  // namespace

// Orders the two ends, so a drag in any direction gives the same box: from (520, 360) back to
// (180, 140) gives x 180 to 520 and y 140 to 360. Ends outside the window are pulled to its edge.
RegionBox region_box(const RegionWindowState& state) {
  const RegionPoint a = state.select_start, b = state.select_end;
  const float ax = or_other(a.x, b.x), bx = or_other(b.x, a.x);
  const float ay = or_other(a.y, b.y), by = or_other(b.y, a.y);
  return {clamp_to(std::min(ax, bx), state.window_width),
          clamp_to(std::min(ay, by), state.window_height),
          clamp_to(std::max(ax, bx), state.window_width),
          clamp_to(std::max(ay, by), state.window_height)};
}

bool region_is_selection(const RegionWindowState& state) {
  // Uses the raw points, not the clamped box. A movement of 3 by 2 is about 3.6 and counts as a
  // click; 3 by 3 is about 4.2 and counts as a selection.
  return std::hypot(state.select_end.x - state.select_start.x,
                    state.select_end.y - state.select_start.y) >= 4.0f;
}

CropRect region_crop_rect(const RegionWindowState& state) {
  const std::uint32_t width = state.shot_width, height = state.shot_height;
  if (!state.selecting || !region_is_selection(state)) return {0, 0, width, height};
  const RegionBox box = region_box(state);
  // Each axis has its own scale from window points to image pixels. A window size below 1 counts
  // as 1, which avoids dividing by zero while no layout has been stored.
  const float sx = static_cast<float>(width) / std::max(state.window_width, 1.0f);
  const float sy = static_cast<float>(height) / std::max(state.window_height, 1.0f);
  std::uint32_t x0 = to_pixel(box.x0 * sx), y0 = to_pixel(box.y0 * sy);
  const std::uint32_t x1 = to_pixel(box.x1 * sx), y1 = to_pixel(box.y1 * sy);
  // A box lying on the right edge starts at x0 equal to width, one past the last pixel. With width
  // 1600, x0 goes from 1600 to 1599 and crop_side then gives 1 pixel. The first test keeps width -
  // 1 from wrapping when width is 0.
  x0 = std::min(x0, width > 0 ? width - 1 : 0);
  y0 = std::min(y0, height > 0 ? height - 1 : 0);
  return {x0, y0, crop_side(x0, x1, width), crop_side(y0, y1, height)};
}

std::optional<std::vector<std::uint8_t>> crop_png(const std::vector<std::uint8_t>& png,
                                                  CropRect rect) {
  auto image = oskel::decode_png(png, kCropDecodeLimitBytes);
  if (!image) return std::nullopt;
  // A crop of the full image returns the original bytes and skips the encoding.
  if (rect == CropRect{0, 0, static_cast<std::uint32_t>(image->width),
                       static_cast<std::uint32_t>(image->height)})
    return png;
  // The start is limited first, so the subtractions below cannot go under zero. A rectangle wholly
  // outside the image ends up with no width or height and gives no result.
  const std::uint64_t x = std::min<std::uint64_t>(rect.x, image->width);
  const std::uint64_t y = std::min<std::uint64_t>(rect.y, image->height);
  const std::uint64_t w = std::min<std::uint64_t>(rect.width, image->width - x);
  const std::uint64_t h = std::min<std::uint64_t>(rect.height, image->height - y);
  if (w == 0 || h == 0) return std::nullopt;
  oskel::ClipboardPixels cut{w, h, std::vector<std::uint8_t>(w * h * 4)};
  // Copies one row at a time, since source rows are longer than cut rows. In an image 10 pixels
  // wide, x 2 and y 3 start at byte (3 * 10 + 2) * 4 = 128.
  for (std::uint64_t row = 0; row < h; ++row)
    std::copy_n(
        image->rgba.begin() + static_cast<std::ptrdiff_t>(((y + row) * image->width + x) * 4),
        w * 4, cut.rgba.begin() + static_cast<std::ptrdiff_t>(row * w * 4));
  return oskel::encode_png(cut);
}

void open_region_window(const WindowLink& link, std::vector<std::uint8_t> png) {
  if (!link.app) return;
  // Decoding comes first because the closure below takes the PNG bytes away. The closure is
  // mutable so that it can move both captures on into the state.
  oskel::Pixels image = pixels_of_png(png);
  oskel::post_to_window<RegionFrames>(*link.app, [png = std::move(png), image = std::move(image)](
                                                     RegionWindowState& state) mutable {
    store_screenshot(state, std::move(png), std::move(image));
  });
  // The screenshot is of the monitor under the pointer: the window covers
  // that one, so window points map linearly onto its pixels.
  link.app->place(oskel::make_placement(oskel::OutputUnderPointer{}, oskel::CoverPlacement{}));
  link.app->activate();
}

oskel::WindowSlot region_window_slot(HostSender host, WindowLink annotate) {
  oskel::WindowSlot slot;
  slot.key = "region";
  slot.spec.title = "Kiv";
  slot.spec.default_size = {800, 600};
  oskel::set_opened_on_demand(slot);
  // The overlay stands for the screen itself: no frame of its own, and over
  // every other window (Kiv's included) while the user picks a region.
  slot.options.undecorated = true;
  slot.options.always_on_top = true;
  slot.handle = std::make_shared<oskel::WindowHandle>();
  std::shared_ptr<oskel::WindowAppHandle> self = slot.spec.app;
  // The links are held by value and copied into a new state on each call, so frames can be made
  // more than once.
  slot.spec.make_frames = [host, annotate, self]() -> std::unique_ptr<oskel::WindowFrames> {
    RegionWindowState state;
    state.host = host;
    state.annotate = annotate;
    state.self = self;
    auto frames = oskel::make_runtime_frames<RegionWindowState>("Inter", std::move(state),
                                                                &region_window_view);
    frames->core().keys.window_key_handler = oskel::KeyHandler(&region_key_handler);
    return frames;
  };
  // A close from the window manager drops the screenshot, as Escape does.
  slot.spec.on_close = [](oskel::WindowFrames& frames, oskel::WindowRequests&) {
    if (auto* region = oskel::frames_as<RegionFrames>(frames)) {
      region_reset(region->state());
      frames.mark_dirty();
    }
  };
  slot.spec.scenes = {region_scene("idle", false), region_scene("drag", true)};
  return slot;
}

oskel::EventHandler region_pointer_handler() {
  return region_drag();
}

oskel::ReadBackHandler region_layout_handler() {
  return oskel::read_back_handler<RegionWindowState>(
      [](RegionWindowState& state, oskel::HandlerContext&, const std::array<float, 4>& rect) {
        // The third and fourth values are the root element's width and height. region_box clamps
        // to them and region_crop_rect divides by them.
        state.window_width = rect[2];
        state.window_height = rect[3];
      });
}

}  // namespace kiv::app
