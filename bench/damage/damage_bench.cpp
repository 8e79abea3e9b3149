// What a frame costs the whole process on the software driver when it
// redraws the whole 800 x 600 window, against one in which only a caret (a
// 1.5 x 12 pixel bar) appeared or went away. The scene is a grid of 980
// rounded cells, one in five with a line of glyphs, as the frame benchmark's.
// Each frame is drawn through the kept image into a swapchain-like target and
// waited for, so the CPU the driver's rasteriser threads spend is counted:
// the process's CPU from getrusage, beside the calling thread's (the
// benchmark's own "CPU" column).
// - BM_KeptFrame/0: everything redrawn (redraw_all before each frame);
// - BM_KeptFrame/1: the caret toggles, nothing else changes;
// - BM_KeptFrame/2: the host's earlier path, a full frame straight into the
//   target with no kept image;
// - BM_FullAgainstCaret: one of each per iteration, with their ratio.
// Counters: process_ms (process CPU per frame), damaged_px (pixels the frame
// pass rasterised).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "oskel-render/pass.h"
#include "oskel-render/renderer.h"

namespace {

namespace gpu = kiv::gpu;
using namespace oskel;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Scene {
  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  std::unique_ptr<Renderer> renderer;
  std::vector<std::uint8_t> glyph_page;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> glyph_dirty;
  std::vector<GlyphPageUpload> glyphs;
  std::vector<Instance> list;
  std::shared_ptr<gpu::Texture> target;
  bool caret = false;
};

std::vector<Instance> grid() {
  std::vector<Instance> out;
  out.push_back(Instance::rounded_rect({0, 0, kWidth, kHeight}, {}, {0.95f, 0.95f, 0.95f, 1}));
  for (int c = 0; c < 20; ++c) {
    for (int r = 0; r < 49; ++r) {
      const int n = c * 49 + r;
      const float x = static_cast<float>(c * 40);
      const float y = static_cast<float>(r * 12);
      if (n % 5 == 0) {
        for (int g = 0; g < 6; ++g) {
          out.push_back(Instance::glyph({x + 2 + 5.0f * static_cast<float>(g), y + 2, 5, 9},
                                        {0.1f, 0.1f, 0.1f, 1}, 0,
                                        6.0f * static_cast<float>((n + g) % 40), 0));
        }
      } else {
        const float alpha = n % 2 ? 0.5f : 1.0f;
        out.push_back(Instance::rounded_rect({x, y, 38, 12}, {3, 3, 3, 3},
                                             {0.2f * alpha, 0.4f * alpha, 0.6f * alpha, alpha}));
      }
    }
  }
  return out;
}

Scene* scene() {
  static Scene* s = [] {
    auto* s = new Scene();
    auto instance = gpu::Instance::create();
    if (!instance) return s;
    s->instance = *instance;
    auto adapter = s->instance->request_adapter(gpu::PowerPreference::LowPower);
    if (!adapter) return s;
    s->device = *(*adapter)->request_device({"bench", {}, {}});
    s->renderer = Renderer::create(s->device, gpu::TextureFormat::Bgra8UnormSrgb, false);
    s->glyph_page.assign(std::size_t{kGlyphAtlasSide} * kGlyphAtlasSide, 0);
    for (std::uint32_t y = 0; y < 9; ++y) {
      for (std::uint32_t x = 0; x < 240; ++x) {
        s->glyph_page[y * kGlyphAtlasSide + x] = (x + y) % 6 < 4 ? 220 : 0;
      }
    }
    s->glyph_dirty = std::pair{0u, 9u};
    s->glyphs = {{s->glyph_page, &s->glyph_dirty}};
    s->list = grid();
    s->target = s->device->create_texture(
        {"swapchain stand-in", kWidth, kHeight, 1, gpu::TextureFormat::Bgra8UnormSrgb,
         gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopyDst});
    return s;
  }();
  return s;
}

enum class Path { everything, caret, direct };

// One frame, waited for on the GPU. Returns the pixels the frame pass drew.
std::int64_t draw(Scene& s, Path path) {
  if (path == Path::caret) {
    s.caret = !s.caret;
    if (s.caret) {
      s.list.push_back(Instance::rounded_rect({400.25f, 300, 1.5f, 12}, {}, {0, 0, 0, 1}));
    } else {
      s.list.pop_back();
    }
  }
  if (path == Path::everything) s.renderer->redraw_all();
  s.renderer->render_layers(s.glyphs, s.list, kWidth, kHeight);
  auto encoder = s.device->create_command_encoder("frame");
  const std::array<float, 4> clear{1, 1, 1, 1};
  std::int64_t drawn = std::int64_t{kWidth} * kHeight;
  if (path == Path::direct) {
    s.renderer->render_frame(*encoder, s.target->create_view(), clear);
  } else {
    s.renderer->render_frame_damaged(*encoder, s.target, clear);
    drawn = s.renderer->last_damage().area;
  }
  s.renderer->submit_frame(std::move(encoder));
  s.device->poll(true);
  return drawn;
}

void BM_KeptFrame(benchmark::State& state) {
  Scene* s = scene();
  if (!s->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const auto path = static_cast<Path>(state.range(0));
  draw(*s, Path::everything);
  std::int64_t pixels = 0;
  const double cpu_before = process_cpu_ms();
  for (auto _ : state) pixels += draw(*s, path);
  const double frames = static_cast<double>(state.iterations());
  state.counters["process_ms"] = (process_cpu_ms() - cpu_before) / frames;
  state.counters["damaged_px"] = static_cast<double>(pixels) / frames;
}
BENCHMARK(BM_KeptFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

void BM_FullAgainstCaret(benchmark::State& state) {
  Scene* s = scene();
  if (!s->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  draw(*s, Path::everything);
  double full_ms = 0, caret_ms = 0;
  std::int64_t full_px = 0, caret_px = 0;
  for (auto _ : state) {
    double before = process_cpu_ms();
    full_px += draw(*s, Path::everything);
    full_ms += process_cpu_ms() - before;
    before = process_cpu_ms();
    caret_px += draw(*s, Path::caret);
    caret_ms += process_cpu_ms() - before;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["full_ms"] = full_ms / frames;
  state.counters["caret_ms"] = caret_ms / frames;
  state.counters["cpu_ratio"] = caret_ms > 0 ? full_ms / caret_ms : 0;
  state.counters["full_px"] = static_cast<double>(full_px) / frames;
  state.counters["caret_px"] = static_cast<double>(caret_px) / frames;
}
BENCHMARK(BM_FullAgainstCaret)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace
