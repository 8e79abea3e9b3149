#pragma once
// The window host's view of a window's runtime: what it asks between
// frames and what a frame leaves behind to draw. The element runtime answers
// these (`RuntimeFrames`, runtime_frames.h); `FixedFrames` draws a paint
// list a plain function lays out, for tests of the host itself.

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "oskel-app/visibility_cell.h"
#include "oskel-render/instance.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/window_requests.h"
#include "window/events.h"
#include "window/keyboard.h"

namespace oskel {
struct WindowRuntimeCore;
}

namespace oskel {

using Instant = std::chrono::steady_clock::time_point;

// The close marker a window's handlers leave (Part of the runtime record).
enum class CloseMarker : std::uint8_t { close = 0, quit = 1, none = 2 };

// Whether a window draws itself dark or light.
enum class WindowAppearance : std::uint8_t { dark, light };

class WindowFrames {
 public:
  virtual ~WindowFrames() = default;

  // Stores the window's logical size and scale factor (floored at 1);
  // true when something changed.
  virtual bool window_resized(float scale, float width, float height) = 0;
  // Advances the window by rest + step seconds and runs its frame; returns
  // whether it wants another frame.
  virtual bool frame_tick(double rest, double step) = 0;
  virtual bool wants_another_frame() const = 0;
  // The instant of the frame being run; the paint build reads it.
  virtual void set_frame_instant(Instant instant) = 0;
  // Work for another frame: requests, input, a dirty mark.
  virtual bool has_pending_work() const = 0;
  // The window's paint list as the last frame built it, in device pixels.
  virtual const PaintList& paint_list() const = 0;
  // The window's glyph atlas pages with their dirty rows (none without text).
  virtual std::vector<GlyphPageUpload> glyph_pages() { return {}; }
  // Whether the window's frames are written as linear values rather than
  // sRGB-encoded (the host switches its surface when this changes).
  virtual bool linear_output() const { return false; }
  // The colour the frame's pass clears to (premultiplied linear RGBA).
  virtual std::array<float, 4> clear_color() const = 0;
  // The requests handlers and posted closures left for the next frame.
  virtual WindowRequests& pending_requests() = 0;
  // Takes the close marker a handler left, leaving `none`.
  virtual CloseMarker take_close_marker() { return CloseMarker::none; }
  // Whether a close or quit waits to be taken.
  virtual bool has_close_marker() const { return false; }
  // Takes a handler's wish to hide the window without closing it (a close
  // or quit, which wins over it, stays for `take_close_marker`).
  virtual bool take_hide_request() { return false; }
  // The title the application set, replacing its `WindowSpec`'s; none
  // until it sets one.
  virtual std::optional<std::string> title() const { return std::nullopt; }
  // Clears the title's changed mark; true when it was set.
  virtual bool take_title_changed() { return false; }
  // Takes a handler's wish to minimise the window; clearing drops it.
  virtual bool take_minimize_request() { return false; }
  // Whether the person can see the window's frames (shown, not covered
  // whole, not minimised), as the host last said. The cell hears it first,
  // so that what it runs for a window coming into view goes before the
  // frames hear of it.
  void set_visible(bool visible) {
    m_visibility->set(visible);
    visibility_changed(visible);
  }
  virtual bool visible() const { return true; }
  // Shared with the code that acts when the window comes into view again.
  const std::shared_ptr<VisibilityCell>& visibility_cell() const { return m_visibility; }
  // Keyboard input: a key (its text is wiped), the held modifiers changing,
  // and the keyboard state lost with the window's focus.
  virtual void key_event(kiv::window::KeyEvent& /*event*/, const kiv::window::Modifiers& /*held*/) {
  }
  virtual void modifiers_changed(const kiv::window::Modifiers& /*held*/) {}
  virtual void keyboard_cleared() {}
  // Input-method traffic; its text is wiped.
  virtual void ime_event(kiv::window::Ime& /*event*/) {}
  // When the window's runtime next needs a frame of its own accord (a timer
  // or a motion that starts later); none without such a wish.
  virtual std::optional<Instant> next_wake() const { return std::nullopt; }
  // A posted closure changed the window's state: the next frame builds the
  // view again.
  virtual void mark_dirty() {}
  // Stores the appearance; true when it changed (the window draws again).
  virtual bool set_appearance(WindowAppearance /*appearance*/) { return false; }
  // The window's surface shows what lies behind it where nothing is drawn:
  // frames clear to nothing instead of the root's fill.
  virtual void set_transparent(bool /*transparent*/) {}
  // For the tooling's statistics: laid-out nodes and glyphs the text system holds.
  virtual std::uint64_t layout_node_count() const { return 0; }
  virtual std::uint64_t glyph_count() const { return 0; }
  // The pointer's position in logical points, and a wheel step under it.
  virtual void handle_pointer_move(float /*x*/, float /*y*/) {}
  virtual void wheel(const kiv::window::MouseWheel& /*wheel*/) {}
  // The element runtime behind the frames, for the host's pointer input;
  // none for frames without one.
  virtual WindowRuntimeCore* runtime_core() { return nullptr; }

 protected:
  // The frames' own side of `set_visible`.
  virtual void visibility_changed(bool /*visible*/) {}

 private:
  std::shared_ptr<VisibilityCell> m_visibility = std::make_shared<VisibilityCell>();
};

// What a stand-in layout is given: the window's logical size, its scale and
// the seconds its frames have advanced.
struct FrameLayoutInput {
  float width = 0;
  float height = 0;
  float scale = 1;
  double time = 0;
};

// A window that draws the paint list a plain function lays out: again when
// the size changes, and on every frame while animating.
class FixedFrames final : public WindowFrames {
 public:
  using Layout = PaintList (*)(const FrameLayoutInput& input);
  FixedFrames(Layout layout, std::array<float, 4> clear, bool animating = false)
      : m_layout(layout), m_clear(clear), m_animating(animating) {}

  bool window_resized(float scale, float width, float height) override;
  bool frame_tick(double rest, double step) override;
  bool wants_another_frame() const override { return m_animating; }
  void set_frame_instant(Instant) override {}
  bool has_pending_work() const override { return m_dirty; }
  const PaintList& paint_list() const override { return m_list; }
  std::array<float, 4> clear_color() const override { return m_clear; }
  WindowRequests& pending_requests() override { return m_requests; }

  std::uint64_t frames_run() const { return m_frames; }
  double elapsed() const { return m_elapsed; }

 private:
  Layout m_layout;
  std::array<float, 4> m_clear;
  bool m_animating;
  bool m_dirty = true;
  float m_width = 0, m_height = 0, m_scale = 1;
  PaintList m_list;
  WindowRequests m_requests;
  std::uint64_t m_frames = 0;
  double m_elapsed = 0;
};

}  // namespace oskel
