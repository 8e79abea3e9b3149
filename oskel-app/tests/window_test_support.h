#pragma once
// Running the event loop with real windows in tests: a frame double that
// counts its frames, a view with text run by the element runtime, the
// offscreen render of a paint list to compare window captures with, and PNG
// output to look at.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpu/readback.h"
#include "oskel-app/event_loop.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-render/clipboard_snapshot.h"
#include "oskel-render/pass.h"
#include "oskel-render/renderer.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel::test {

// Lines that handlers on the window's thread add and the driving thread reads.
struct LineLog {
  std::mutex lock;
  std::vector<std::string> lines;

  void add(std::string line) {
    std::lock_guard guard(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> copy() {
    std::lock_guard guard(lock);
    return lines;
  }
};

inline void use_software_gpu() {
  kiv::testkit::use_software_gpu();
  setenv("OSKEL_GPU_VALIDATION", "1", 1);
}

// A card with a border and an accent bar, centred: it moves when the window
// is resized. The moving variant slides the bar with the frame time.
inline PaintList probe_layout_at(const FrameLayoutInput& in, double time) {
  PaintList list;
  const float s = in.scale;
  auto box = [](float x, float y, float w, float h, Vec4 fill, float radius) {
    return Instance::rounded_rect({x, y, w, h}, {radius, radius, radius, radius}, fill);
  };
  const float w = 200 * s, h = 120 * s;
  const float x = (in.width * s - w) / 2, y = (in.height * s - h) / 2;
  const float r = 12 * s;
  list.instances.push_back(Instance::rounded_rect(
      {x, y, w, h}, {r, r, r, r}, {0.05f, 0.05f, 0.07f, 1}, {0.5f, 0.5f, 0.6f, 1}, 2 * s));
  const float slide = static_cast<float>(std::fmod(time * 120, 100.0)) * s;
  list.instances.push_back(
      box(x + 20 * s + slide, y + 50 * s, 60 * s, 20 * s, {0, 0.19f, 1, 1}, 4));
  return list;
}

inline PaintList probe_layout(const FrameLayoutInput& in) {
  return probe_layout_at(in, 0);
}
inline PaintList moving_layout(const FrameLayoutInput& in) {
  return probe_layout_at(in, in.time);
}

inline constexpr std::array<float, 4> kProbeClear{0.01f, 0.01f, 0.012f, 1};

// What a probe window saw, read by the test's driving thread.
struct ProbeRecord {
  std::atomic<int> frames = 0;
  // UI thread only until the loop ended.
  std::weak_ptr<kiv::window::Window> window;
  std::optional<bool> visible_at_first_frame;
};

// Counts frames, and notes whether the OS window was mapped at the first.
class CountingFrames final : public WindowFrames {
 public:
  CountingFrames(std::shared_ptr<ProbeRecord> record, bool animating)
      : m_inner(animating ? &moving_layout : &probe_layout, kProbeClear, animating),
        m_record(std::move(record)) {}
  bool window_resized(float scale, float width, float height) override {
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override {
    if (!m_record->visible_at_first_frame) {
      auto window = m_record->window.lock();
      m_record->visible_at_first_frame = window && window->is_visible();
    }
    ++m_record->frames;
    return m_inner.frame_tick(rest, step);
  }
  bool wants_another_frame() const override { return m_inner.wants_another_frame(); }
  void set_frame_instant(Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override { return m_inner.has_pending_work(); }
  const PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  oskel::WindowRequests& pending_requests() override { return m_inner.pending_requests(); }

 private:
  FixedFrames m_inner;
  std::shared_ptr<ProbeRecord> m_record;
};

// A card with two lines of text, centred, drawn by the element runtime.
struct TextCard {
  std::string title;
  std::string line;
};

inline Element text_card_view(Cx&, const TextCard& card, WindowAppearance appearance) {
  const bool light = appearance == WindowAppearance::light;
  return Element()
      .key("root")
      .fill()
      .background(light ? Color{0.9f, 0.9f, 0.92f, 1} : Color{0.08f, 0.08f, 0.1f, 1})
      .centred()
      .child(Element()
                 .key("card")
                 .column()
                 .gap(6)
                 .padding(16)
                 .radius(10)
                 .background(Color{0.16f, 0.17f, 0.2f, 1})
                 .border(Color{0.3f, 0.32f, 0.38f, 1}, 1)
                 .align_items(AlignKeyword::center)
                 .child(text_element(card.title)
                            .key("title")
                            .font_size(24)
                            .weight(700)
                            .color(Color{0.95f, 0.95f, 0.97f, 1}))
                 .child(text_element(card.line).key("line").color(Color{0.6f, 0.62f, 0.68f, 1})));
}

inline std::unique_ptr<RuntimeFrames<TextCard>> text_card_frames() {
  return make_runtime_frames<TextCard>("Inter", TextCard{"Kiv", "real text, 1.0"}, &text_card_view);
}

struct ProbeWindow {
  std::string key;
  std::string title;
  LogicalSize size{320, 240};
  WindowOptions options{.min_size = LogicalSize{100, 100}};
  bool fixed_size = false;
  bool fit_to_content = false;
  bool animating = false;
  std::shared_ptr<ProbeRecord> record = std::make_shared<ProbeRecord>();
  std::shared_ptr<WindowAppHandle> app = std::make_shared<WindowAppHandle>();
  std::shared_ptr<WindowHandle> handle = std::make_shared<WindowHandle>();
  // Frames other than the counting double's.
  std::function<std::unique_ptr<WindowFrames>()> make_frames = {};
  bool show_at_start = true;
  bool traffic_lights = false;
  bool hide_on_close = false;
  bool release_on_hide = false;
  std::function<void(WindowFrames&, WindowRequests&)> on_close = {};
  std::function<bool(WindowFrames&, WindowRequests&, bool)> reopen = {};
  std::function<void(const std::shared_ptr<kiv::window::Window>&, bool)> first_frame = {};
  std::function<std::vector<std::unique_ptr<ExtraHost>>()> extra_hosts = {};
  std::shared_ptr<ShortcutService> shortcuts = {};
  std::shared_ptr<DesktopHook> desktop_hook = {};
};

inline std::unique_ptr<WindowSpawner> probe_spawner(const ProbeWindow& probe) {
  WindowSlot slot;
  slot.key = probe.key;
  slot.spec.title = probe.title;
  slot.spec.default_size = probe.size;
  slot.spec.fixed_size = probe.fixed_size;
  slot.spec.fit_to_content = probe.fit_to_content;
  slot.options = probe.options;
  slot.spec.app = probe.app;
  slot.handle = probe.handle;
  slot.on_created = [record = probe.record](const std::shared_ptr<kiv::window::Window>& window) {
    record->window = window;
  };
  slot.spec.make_frames = probe.make_frames;
  slot.spec.show_at_start = probe.show_at_start;
  slot.spec.traffic_lights = probe.traffic_lights;
  slot.spec.hide_on_close = probe.hide_on_close;
  slot.spec.release_on_hide = probe.release_on_hide;
  // A window that only hides does not keep the program running.
  slot.named_options_only = probe.hide_on_close;
  slot.spec.on_close = probe.on_close;
  slot.spec.reopen = probe.reopen;
  slot.spec.first_frame = probe.first_frame;
  if (probe.extra_hosts) slot.spec.extra_hosts = probe.extra_hosts();
  slot.spec.shortcuts = probe.shortcuts;
  slot.spec.desktop_hook = probe.desktop_hook;
  if (!slot.spec.make_frames) {
    slot.spec.make_frames = [record = probe.record, animating = probe.animating] {
      return std::make_unique<CountingFrames>(record, animating);
    };
  }
  return make_spawner(std::move(slot));
}

inline AppSetup probe_setup(std::vector<ProbeWindow> probes) {
  // (the probes' records and handles stay shared with the test)
  return [probes = std::move(probes)](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    for (const auto& probe : probes) spawners.push_back(probe_spawner(probe));
    return spawners;
  };
}

struct Rgba {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
};

// A paint list rendered offscreen into the window surface's format (BGRA,
// sRGB unless told), as RGBA bytes.
inline Rgba render_offscreen(
    const PaintList& list, const std::vector<GlyphPageUpload>& pages, std::array<float, 4> clear,
    std::uint32_t width, std::uint32_t height,
    kiv::gpu::TextureFormat format = kiv::gpu::TextureFormat::Bgra8UnormSrgb) {
  auto instance = kiv::gpu::Instance::create({.validation = true});
  EXPECT_TRUE(instance);
  auto adapter = (*instance)->request_adapter(kiv::gpu::PowerPreference::LowPower);
  EXPECT_TRUE(adapter);
  auto device = *(*adapter)->request_device({"offscreen", {}, {}});
  auto renderer = Renderer::create(device, format, false);
  auto target = device->create_texture(
      {"target", width, height, 1, format,
       kiv::gpu::TextureUsage::RenderAttachment | kiv::gpu::TextureUsage::CopySrc});
  renderer->render_layers(pages, list.instances, width, height);
  auto encoder = device->create_command_encoder("frame");
  renderer->render_frame(*encoder, target->create_view(), clear);
  renderer->submit_frame(std::move(encoder));
  const auto bgra = kiv::gpu::read_texture(*device, target);
  Rgba image{width, height, std::vector<std::uint8_t>(bgra.size())};
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    image.bytes[i] = static_cast<std::uint8_t>(bgra[i + 2]);
    image.bytes[i + 1] = static_cast<std::uint8_t>(bgra[i + 1]);
    image.bytes[i + 2] = static_cast<std::uint8_t>(bgra[i]);
    image.bytes[i + 3] = static_cast<std::uint8_t>(bgra[i + 3]);
  }
  EXPECT_EQ((*instance)->validation_messages(), 0u);
  return image;
}

// The paint list of `probe_layout`, rendered offscreen.
inline Rgba render_offscreen(std::uint32_t width, std::uint32_t height, float scale = 1) {
  const PaintList list = probe_layout({width / scale, height / scale, scale, 0});
  return render_offscreen(list, {}, kProbeClear, width, height);
}

// One frame of fresh runtime frames at this size, rendered offscreen.
inline Rgba render_frames_offscreen(
    WindowFrames& frames, std::uint32_t width, std::uint32_t height,
    kiv::gpu::TextureFormat format = kiv::gpu::TextureFormat::Bgra8UnormSrgb) {
  frames.window_resized(1, static_cast<float>(width), static_cast<float>(height));
  frames.frame_tick(0, 1.0 / 120);
  return render_offscreen(frames.paint_list(), frames.glyph_pages(), frames.clear_color(), width,
                          height, format);
}

// Writes the pixels as a PNG next to the test binary, to look at.
inline void write_png(const std::string& name, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& rgba) {
  ClipboardPixels image{width, height, rgba};
  auto png = encode_png(image);
  ASSERT_TRUE(png);
  std::ofstream(std::string(KIV_BUILD_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

// Polls `condition` every 20 ms until it holds or 20 s have passed.
template <class F>
bool eventually(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

}  // namespace oskel::test
